/*
 * Streams each entry as one JSON line while the book is read; a failed stream ends the walk with
 * an error.
 */
#include "tools/vlx/export_jsonl.h"

#include <ostream>

#include "tools/vlx/export_book.h"

namespace quillon {

Status export_jsonl(Book& book, std::ostream& out, std::size_t& entries) {
    entries = 0;
    return for_each_entry(book, [&](const PrintedEntry& e) {
        print_entry_json(out, e);
        ++entries;
        return out ? Status::ok() : Status::error("the output cannot be written");
    });
}

}  // namespace quillon
