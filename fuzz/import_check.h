#pragma once
// What every importer fuzz target checks once an import has succeeded: the
// collected entries make a book (the importers only collect what a book can
// store), and that book reads back cleanly with every headword in it.

#include <string>
#include <string_view>
#include <vector>

#include "bookdata/book_writer.h"
#include "fuzz/book_walk.h"
#include "tools/vlx/import_book.h"
#include "tools/vlx/line_labels.h"

namespace quillon::fuzz {

// Splits `input` at each `marker` into at most `parts` pieces.
inline std::vector<std::string_view> split_input(std::string_view input, std::string_view marker,
                                                 std::size_t parts) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < parts) {
        std::size_t at = input.find(marker);
        if (at == std::string_view::npos)
            break;
        out.push_back(input.substr(0, at));
        input.remove_prefix(at + marker.size());
    }
    out.push_back(input);
    out.resize(parts);
    return out;
}

inline void check_imported_book(ImportCollector& collector) {
    std::vector<BookEntry> entries = collector.take_entries();
    if (entries.empty())
        return;
    BookInfo info;
    info.title = "Imported";
    place_line_labels(entries, info);
    BookStats stats;
    Result<std::vector<std::uint8_t>> book = write_book(info, entries, {}, &stats);
    if (!book)
        fail_check("imported entries do not make a book: " + book.status().message());
    WalkLimits limits;
    limits.maxEntries = 1 << 20;
    limits.lookups = 16;
    limits.sequentialMatchesSeek = true;
    WalkReport r = walk_book(*book, limits);
    if (!r.broken.empty())
        fail_check("imported book: " + r.broken);
    if (r.stage != WalkStage::Opened || r.indexError || r.textDamaged ||
        r.headwords != static_cast<std::int32_t>(stats.headwords) || r.entries != r.headwords)
        fail_check("an imported book does not read back cleanly");
}

}  // namespace quillon::fuzz
