// The book source parser of vlx build, and the writer behind it: a source
// that parses and builds gives a book that opens cleanly, holds every
// headword and gives each entry's text back.

#include <memory>
#include <string>
#include <string_view>

#include "bookdata/book_file.h"
#include "bookdata/book_writer.h"
#include "bookdata/byte_source.h"
#include "bookdata/index.h"
#include "bookdata/text_section.h"
#include "fuzz/book_walk.h"
#include "fuzz/fuzz_target.h"
#include "tools/vlx/book_source.h"

using namespace quillon;
using quillon::fuzz::fail_check;

namespace {

// The first byte of the input chooses the build's shape.
BookWriterOptions options_from(std::uint8_t shape) {
    BookWriterOptions o;
    // Each option hangs on its own bit, so one byte reaches every combination. Shape 0x25 (32 + 4
    // + 1) gives version 2, no other byte order, the small sizes, a separator symbol and elements
    // of width 2; its bit 32 is read by the entry point, not here.
    o.index.version = shape & 1 ? 2 : 1;
    o.index.otherByteOrder = (shape & 2) != 0;
    // Tiny pages, blocks and groups let even a short source spill over several of them.
    if (shape & 4) {
        o.index.pageSize = 64;
        o.text.blockSize = 32;
        o.text.groupSize = 3;
    }
    o.text.separatorSymbol = (shape & 8) == 0;
    o.text.elementWidth = shape & 16 ? 1 : 2;
    return o;
}

// Joins the records of entry n until the reader returns a negative number, whether for the end or
// for no entry at all. An entry that cannot be read thus gives an empty string, which the caller's
// search reports as missing text.
std::string entry_text(EntryReader& text, std::int32_t n) {
    std::string out;
    for (std::int32_t rec = text_seek_entry(text, n); rec >= 0; rec = text_next_record(text)) {
        std::span<const std::uint8_t> b = text.record_bytes(rec);
        out.append(b.begin(), b.end());
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t shape = data[0];
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    Result<BookSource> source = parse_book_source(text, "fuzz.src", (shape & 32) != 0);
    if (!source) {
        // Refusing a source is a normal outcome; only the message is held to a rule. With position
        // 0, rfind matches at the very start and nowhere else.
        if (source.status().message().rfind("fuzz.src:", 0) != 0)
            fail_check("a parse error does not name the file: " + source.status().message());
        return 0;
    }
    std::vector<BookEntry> entries;
    for (const SourceEntry& e : source->entries)
        entries.push_back(BookEntry{e.headword, stored_entry_text(e.lines)});
    BookStats stats;
    Result<std::vector<std::uint8_t>> book =
        write_book(source->info, entries, options_from(shape), &stats);
    if (!book)
        return 0;

    fuzz::WalkLimits limits;
    // The limit must lie above the number of headwords built: a walk cut short would count fewer
    // than the writer and fail the comparison below.
    limits.maxEntries = 1 << 20;
    limits.lookups = 16;
    limits.sequentialMatchesSeek = true;
    fuzz::WalkReport r = fuzz::walk_book(*book, limits);
    if (!r.broken.empty())
        fail_check("built book: " + r.broken);
    // Damage that the walk tolerates in arbitrary bytes is a failure here, because the writer has
    // just made these bytes.
    if (r.stage != fuzz::WalkStage::Opened || r.indexError || r.textDamaged)
        fail_check("a built book does not read cleanly: stage " +
                   std::to_string(static_cast<int>(r.stage)) + " code " +
                   std::to_string(code_number(r.openCode)) + (r.indexError ? " index error" : "") +
                   (r.textDamaged ? " text damaged" : ""));
    if (r.headwords != static_cast<std::int32_t>(stats.headwords) || r.entries != r.headwords)
        fail_check("a built book holds " + std::to_string(r.headwords) + " headwords and " +
                   std::to_string(r.entries) + " entries, the writer wrote " +
                   std::to_string(stats.headwords));

    // The source is gone at the end of this statement, so nothing kept in the header may point
    // into it. The walk has already read a header from the same bytes.
    Result<BookHeader> header = read_book_header(*std::make_unique<MemorySource>(*book));
    std::unique_ptr<Index> index =
        index_open(std::make_unique<MemorySource>(*book), header->indexOffset);
    Result<std::unique_ptr<EntryReader>> reader =
        text_open(std::make_shared<MemorySource>(*book), header->textOffset, header->swapped);
    if (!index || !reader)
        fail_check("a built book does not open a second time");
    if (header->title != source->info.title)
        fail_check("the title does not read back");
    for (std::size_t i = 0; i < entries.size() && i < 256; ++i) {
        // A headword's position in the index is also its entry's number in the text section, so n
        // serves for both.
        std::int32_t n = index->index_find_exact(entries[i].headword);
        if (n < 0)
            fail_check("headword " + std::to_string(i) + " is not found in the built book");
        // A search, not an equality test: the entry may hold more than this one source text.
        if (entry_text(*reader.value(), n).find(entries[i].text) == std::string::npos)
            fail_check("the text of entry " + std::to_string(i) + " does not read back");
    }
    return 0;
}
