// The index of a whole book, found through the book header.
#include <gtest/gtest.h>

#include "bookdata/book_file.h"
#include "bookdata/book_writer.h"
#include "bookdata/index.h"

namespace quillon {
namespace {

// Runs one chain for each index version: write_book builds a book in memory, read_book_header
// gives the offset of its index, and index_open starts from that offset. The entries go in
// unsorted and with one headword twice, so the order and the count of four have to come from the
// writer.
TEST(IndexInBook, WrittenBooksOpenThroughTheirHeaderInBothVersions) {
    for (int version : {1, 2}) {
        BookInfo info;
        info.title = "Glossary";
        std::vector<BookEntry> entries = {{"serif", "a stroke"},
                                          {"Kerning", "spacing"},
                                          {"ligature", "joined letters"},
                                          {"em-dash", "a dash"},
                                          {"Kerning", "(again)"}};
        BookWriterOptions opts;
        opts.index.version = version;
        auto book = write_book(info, entries, opts);
        ASSERT_TRUE(book) << book.status().message();
        MemorySource source(*book);
        auto header = read_book_header(source);
        ASSERT_TRUE(header) << header.status().message();
        auto ix = index_open(std::make_unique<MemorySource>(*book), header->indexOffset);
        ASSERT_TRUE(ix);
        EXPECT_EQ(ix->version(), version);
        ASSERT_EQ(ix->index_count(), 4);  // the two "Kerning" entries are one headword
        std::vector<std::string> words;
        for (auto w = ix->index_headword_at(0); w; w = ix->index_next_match())
            words.emplace_back(*w);
        // Plain byte order would put "Kerning" first, as 'K' is below 'e'; collation order ignores
        // that difference.
        EXPECT_EQ(words, (std::vector<std::string>{"em-dash", "Kerning", "ligature", "serif"}));
        EXPECT_EQ(ix->index_find_exact("serif"), 3);
        // A prefix lookup compares primary parts, where case does not count, so "KERN" finds
        // "Kerning".
        EXPECT_EQ(ix->index_find_prefix("KERN"), "Kerning");
    }
}

}  // namespace
}  // namespace quillon
