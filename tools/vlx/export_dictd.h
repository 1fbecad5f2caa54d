#pragma once
// vlx export dictd: a book as a dictd database, NAME.index and
// NAME.dict.dz (dictzip), which dictd serves and vlx import dictd reads
// back.
//
// Index lines are "KEY TAB OFFSET TAB LENGTH" in dictd's base64, sorted
// by their bytes. The database is UTF-8 (00-database-utf8), and dictd
// compares the keys of such a database as they stand, so each key is the
// headword as dictd looks it up: its letters and digits in lower case and
// its spaces ("Aujourd'hui" gives "aujourdhui"), as dictfmt --utf8 writes
// them; the text keeps the headword as the book has it, and vlx import
// dictd takes it from there. dictd serves the database in a UTF-8 locale
// (--locale C.UTF-8). The text of each entry is entry_plain_text; the
// database's own entries (00-database-short, -info, -url, -utf8) come
// first in the data.

#include <string>
#include <string_view>

#include "bookdata/status.h"

namespace quillon {

class Book;

// dictd's base64 digits of `n`.
std::string encode_dictd_number(std::uint64_t n);

// Writes NAME.index and NAME.dict.dz; `entries` gets the entries written.
Status export_dictd(Book& book, const std::string& name, std::size_t& entries);

}  // namespace quillon
