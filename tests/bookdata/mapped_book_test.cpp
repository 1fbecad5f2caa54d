// A book read in place from its mapping, and the decoded-page cache.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "bookdata/book.h"
#include "bookdata/book_writer.h"
#include "tests/core/index_books.h"

namespace quillon {
namespace {

// Writes i * 7919 + 13 in base 26, lowest digit first, padded with 'a' to three letters. For i = 0
// the value 13 gives "naa", and the capital makes it "Naa"; for i = 1 the value 7932 has digits 2,
// 19, 11 and gives "ctl". Different i give different words, even with case ignored, so a lookup
// has one right answer.
std::vector<std::string> words(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        std::string w;
        for (int v = i * 7919 + 13; w.size() < 3 || v > 0; v /= 26)
            w.push_back(static_cast<char>('a' + v % 26));
        if (i % 5 == 0)
            w[0] = static_cast<char>(w[0] - 0x20);  // a capital letter: a secondary part
        out.push_back(w);
    }
    return out;
}

// Owns a file in the temporary directory for as long as the object lives. The name holds only the
// process id, so two of these alive at once in one process would share a file.
class TempBook {
  public:
    explicit TempBook(const std::vector<std::uint8_t>& bytes)
        : path_((std::filesystem::temp_directory_path() /
                 ("quillon-mapped-" + std::to_string(getpid()) + ".vlx"))
                    .string()) {
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a test opens the path.
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    ~TempBook() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Pages of 256 bytes and blocks of 512 spread even short entries over many of both, so a lookup
// has to go back to the file. If writing fails, the test is marked failed and the result is empty.
std::vector<std::uint8_t> book_of(const std::vector<std::string>& headwords) {
    std::vector<BookEntry> entries;
    for (const std::string& w : headwords)
        entries.push_back({w, "\033A" + w + " is a word of the test book, entry text " + w});
    BookInfo info;
    info.title = "Mapped";
    BookWriterOptions options;
    options.index.pageSize = 256;
    options.text.blockSize = 512;
    auto book = write_book(info, entries, options);
    EXPECT_TRUE(book) << book.status().message();
    return book ? *book : std::vector<std::uint8_t>();
}

// Joins the records of entry n until a negative value ends them; a seek that fails at once gives
// an empty string.
std::string entry_text(EntryReader& text, std::int32_t n) {
    std::string out;
    for (std::int32_t rec = text.seek_entry(n); rec >= 0; rec = text.next_record()) {
        auto bytes = text.record_bytes(rec);
        out.append(bytes.begin(), bytes.end());
    }
    return out;
}

// A book that shrinks on disk while it is open: what is read after is a
// read error, and nothing crashes.
TEST(MappedBook, ABookThatShrinksWhileOpenGivesReadErrors) {
    const std::vector<std::string> all = words(4000);
    TempBook file(book_of(all));
    std::vector<StatusCode> codes;
    auto opened = Book::open(file.path(), [&](StatusCode code) { codes.push_back(code); });
    ASSERT_TRUE(opened) << opened.status().message();
    Book& book = *opened.value();
    const std::int32_t early = book.index().index_find_exact(all[0]);
    ASSERT_GE(early, 0);
    const std::string earlyText = entry_text(book.text(), early);
    EXPECT_NE(earlyText.find(all[0]), std::string::npos);

    // The same open book goes through both cuts, so the second pass starts with whatever the first
    // left behind.
    for (off_t size : {off_t{4096}, off_t{0}}) {
        ASSERT_EQ(truncate(file.path().c_str(), size), 0);
        int found = 0;
        for (std::size_t i = 1; i < all.size(); i += 97) {
            std::int32_t n = book.index().index_find_exact(all[i]);
            found += n >= 0;
            if (n >= 0)
                entry_text(book.text(), n);
        }
        // The loop makes 42 lookups (1, 98, ... 3978) and 4000 / 97 is 41, so at least two must
        // miss. Some may still succeed.
        EXPECT_LT(found, static_cast<int>(all.size() / 97)) << size;
        EXPECT_TRUE(book.index().damaged()) << size;
        EXPECT_NE(std::find(codes.begin(), codes.end(), StatusCode::BadFormat), codes.end())
            << size;
        EXPECT_LT(book.text().seek_entry(static_cast<std::int32_t>(all.size()) - 1), 0) << size;
    }
}

// However small the cache, lookups give what an unbounded one gives, and
// the memory it reports stays within the limit but for the current page.
TEST(IndexPageCache, AnyLimitGivesTheSameAnswers) {
    std::vector<std::string> order;
    auto full = testing::index_of(words(3000), &order, 128);
    auto small = testing::index_of(words(3000), nullptr, 128);
    ASSERT_TRUE(full && small);
    ASSERT_GT(full->page_count(), 50);
    small->set_page_cache_limit(2048);
    std::vector<std::size_t> visit(order.size());
    for (std::size_t i = 0; i < visit.size(); ++i)
        visit[i] = i;
    // The fixed seed makes the order repeatable, while the jumps between distant headwords make
    // the small cache drop pages and decode them again.
    std::shuffle(visit.begin(), visit.end(), std::mt19937(5));
    std::size_t largest = 0;
    for (std::size_t i : visit) {
        const std::int32_t n = full->index_find_exact(order[i]);
        ASSERT_GE(n, 0) << order[i];
        EXPECT_EQ(small->index_find_exact(order[i]), n) << order[i];
        EXPECT_EQ(std::string(*small->index_headword_at(n)), order[i]);
        EXPECT_EQ(small->index_find_prefix(order[i].substr(0, 2)).has_value(),
                  full->index_find_prefix(order[i].substr(0, 2)).has_value());
        largest = std::max(largest, small->page_cache_bytes());
    }
    // With no limit set, the index has kept each page it decoded, and the visits reached them all.
    EXPECT_EQ(full->cached_pages(), full->page_count());
    EXPECT_GT(full->page_cache_bytes(), 0u);
    EXPECT_LE(largest, 2048u + 4096u);
    EXPECT_LT(small->cached_pages(), 10);
    // Stepping through every headword across the evictions.
    std::int32_t n = 0;
    for (auto key = small->index_seek_key(std::nullopt); key; key = small->index_next_key())
        ++n;
    EXPECT_EQ(n, full->index_count());
    // Lowering the limit takes effect at once, without a further lookup.
    small->set_page_cache_limit(0);
    EXPECT_EQ(small->cached_pages(), 1);  // the current page stays
}

}  // namespace
}  // namespace quillon
