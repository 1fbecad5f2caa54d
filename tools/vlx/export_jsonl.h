#pragma once
// vlx export jsonl: a book as JSON lines, each entry the object that
// `vlx entry --json` prints (entry_output.h), in index order. vlx import
// jsonl reads these objects back with their styles, labels and colours.

#include <iosfwd>

#include "bookdata/status.h"

namespace quillon {

class Book;

// Writes every entry to `out`; `entries` gets the entries written.
Status export_jsonl(Book& book, std::ostream& out, std::size_t& entries);

}  // namespace quillon
