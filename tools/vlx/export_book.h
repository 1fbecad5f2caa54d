#pragma once
// What the exporters of vlx share: reading every entry of a book in index
// order, and an entry as plain UTF-8 text for the formats that hold text
// only (dictd, StarDict).

#include <functional>
#include <string>

#include "bookdata/status.h"
#include "tools/vlx/entry_output.h"

namespace quillon {

class Book;

// Calls `f` with each entry of `book` in index order, its headword and its
// lines filled as `vlx entry` reads them. Stops at the first failure of `f`
// or of the book, which names the entry.
Status for_each_entry(Book& book, const std::function<Status(const PrintedEntry&)>& f);

// The entry as text: each line its label, a space and its text, the
// magenta stretches (cross-references) in braces as dictd writes them;
// lines end in line feeds.
std::string entry_plain_text(const PrintedEntry& entry);

// The headword as UTF-8.
std::string entry_headword(const PrintedEntry& entry);

}  // namespace quillon
