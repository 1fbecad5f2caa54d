/*
 * Checks write_book from both sides: faulty input must be refused with a fitting message and the
 * number of the entry at fault, and good input must give bytes that the readers take back. Some
 * tests look only at the result and its BookStats. Others load the info block from memory, or put
 * the bytes in a temporary file with BookFileOnDisk, open it as a Book and look up headwords and
 * texts.
 */
#include "bookdata/book_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "bookdata/book.h"

namespace quillon {
namespace {

std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// Each case names a part of the message it expects, so a refusal for some other reason also fails
// the test.
TEST(BookWriter, RefusesWhatTheFormatCannotHold) {
    struct Case {
        const char* what;
        BookInfo info;
        std::vector<BookEntry> entries;
        std::string message;  // a part of the error
        // Faults in the info block and an empty entry list belong to no entry, so those cases keep
        // this default. The others give the entry's place in the input, counted from 0.
        std::size_t failedEntry = BookStats::kNoEntry;
    };
    BookInfo ok;
    ok.title = "T";
    auto info_with = [&](auto change) {
        BookInfo info = ok;
        change(info);
        return info;
    };
    const std::vector<BookEntry> one = {{"word", "\033Atext"}};
    // Fills labels 8 to 65 to their limit of 19 bytes. The mark of the double rule is stored
    // inside one of these labels, so with all 58 full it has nowhere to go.
    BookInfo fullLabels = info_with([](BookInfo& i) {
        for (int n = 8; n < 66; ++n)
            i.labels[n] = repeat("x", 19);
        i.doubleRule = true;
    });
    // Each piece is one line with three runs, a, b and c, split by the braces. 3 * 11,000 gives
    // 33,000 runs, above the limit of 32,767, while the line count stays well below its own limit.
    std::string manyRuns = repeat("\033Aa{b}c",
                                  11000);  // 33,000 runs in 11,000 lines
    // In the case one run over, 16,383 lines of two runs make 32,766, and z and y in the last line
    // bring that to 32,768. In the merged case each text of w has 20,000 lines, which would fit
    // alone, but together they have 40,000; the entry named is the first of the two.
    const Case cases[] = {
        {"long title", info_with([](BookInfo& i) { i.title = repeat("t", 20); }), one,
         "title: 20 bytes, at most 19"},
        {"NUL in title", info_with([](BookInfo& i) { i.title = std::string("a\0b", 3); }), one,
         "title: holds a NUL byte"},
        {"long field 1", info_with([](BookInfo& i) { i.fields[0] = repeat("f", 32); }), one,
         "text field 1: 32 bytes, at most 31"},
        {"long field 3", info_with([](BookInfo& i) { i.fields[2] = repeat("f", 80); }), one,
         "text field 3: 80 bytes, at most 79"},
        {"long label", info_with([](BookInfo& i) { i.labels[65] = repeat("l", 20); }), one,
         "label 65: 20 bytes, at most 19"},
        {"no room for the rule", fullLabels, one, "double rule: no label of 8 to 65 has room"},
        {"no entries", ok, {}, "at least one entry"},
        {"control byte", ok, {{"a", ""}, {"b\tc", ""}}, "holds a control byte", 1},
        {"empty headword", ok, {{"", ""}}, "the stored key is empty", 0},
        {"NUL in text", ok, {{"w", std::string("\033Aa\0b", 5)}}, "holds a NUL byte", 0},
        {"long line", ok, {{"w", "\033A" + repeat("x", 32768)}}, "a line of 32768 bytes", 0},
        // Escape pairs before any text only set line 0's style; later ones each end a line.
        {"many lines", ok, {{"w", "\033Ax" + repeat("\033A", 32767)}}, "32768 lines", 0},
        {"many runs", ok, {{"v", ""}, {"w", manyRuns}}, "33000 colour runs", 1},
        {"one run over",
         ok,
         {{"w", repeat("\033Aa{b}", 16383) + "\033Az{y"}},
         "32768 colour runs",
         0},
        // Merged texts are counted together.
        {"many merged lines",
         ok,
         {{"w", repeat("\033Ax", 20000)}, {"v", ""}, {"w", repeat("\033Ax", 20000)}},
         "40000 lines",
         0},
    };
    for (const Case& c : cases) {
        BookStats stats;
        Result<std::vector<std::uint8_t>> book =
            write_book(c.info, c.entries, BookWriterOptions(), &stats);
        ASSERT_FALSE(book) << c.what;
        EXPECT_NE(book.status().message().find(c.message), std::string::npos)
            << c.what << ": " << book.status().message();
        EXPECT_EQ(stats.failedEntry, c.failedEntry) << c.what;
    }
    BookWriterOptions v3;
    v3.index.version = 3;
    EXPECT_FALSE(write_book(ok, one, v3));
}

// Large books are checked in slices on several threads; the entry named is
// still the first that fails, whichever slice finds a fault first.
TEST(BookWriter, NamesTheFirstBadEntryOfALargeBook) {
    BookInfo info;
    info.title = "T";
    std::vector<BookEntry> entries;
    for (int i = 0; i < 40000; ++i) {
        char hw[16];
        // Padding to five digits makes the headwords ascend in input order, from w00000 to w39999,
        // and all differ, so no entries are merged.
        std::snprintf(hw, sizeof hw, "w%05d", i);
        entries.push_back({hw, "\033Atext"});
    }
    struct Case {
        const char* what;
        std::size_t first, later;
        void (*spoil)(BookEntry&);
        const char* message;
    };
    const Case cases[] = {
        {"headword", 15000, 39000, [](BookEntry& e) { e.headword += '\t'; },
         "holds a control byte"},
        {"text", 5000, 30000, [](BookEntry& e) { e.text += '\0'; }, "holds a NUL byte"},
    };
    for (const Case& c : cases) {
        std::vector<BookEntry> spoilt = entries;
        c.spoil(spoilt[c.later]);
        c.spoil(spoilt[c.first]);
        BookStats stats;
        Result<std::vector<std::uint8_t>> book =
            write_book(info, std::move(spoilt), BookWriterOptions(), &stats);
        ASSERT_FALSE(book) << c.what;
        EXPECT_NE(book.status().message().find(c.message), std::string::npos) << c.what;
        EXPECT_EQ(stats.failedEntry, c.first) << c.what;
    }
}

// Every text here has exactly 32,767 bytes, lines or runs, one less than the counts refused at
// 32,768 above, so the two tests hold the limit from both sides. The second text has one line from
// its x and 32,766 from the pairs after it.
TEST(BookWriter, CountsLinesAndRunsLikeTheEntryModel) {
    BookInfo info;
    info.title = "T";
    // Exactly at the limits: the book is written.
    const std::vector<std::string> atLimit = {
        "\033A" + repeat("x", 32767),
        "\033Ax" + repeat("\033A", 32766),
        // An escape pair before any text starts no line: 32,768 pairs, 32,767 lines.
        "\033A" + repeat("\033Ax", 32767),
        // "a{b}" is two runs: the braces belong to none and end nothing after them.
        repeat("\033Aa{b}", 16383) + "\033Az",
        // A code at offset 0 ends no run: "{b}" is one run.
        repeat("\033A{b}", 32767),
    };
    for (const std::string& text : atLimit) {
        Result<std::vector<std::uint8_t>> book = write_book(info, {{"w", text}}, {});
        EXPECT_TRUE(book) << book.status().message();
    }
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

class BookFileOnDisk {
  public:
    explicit BookFileOnDisk(const std::vector<std::uint8_t>& bytes) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillon-book-XXXXXX").string();
        // mkstemp creates the file and writes its real name over the X letters in pattern, so
        // path_ has to be set after this call.
        int fd = mkstemp(pattern.data());
        path_ = pattern;
        if (fd >= 0) {
            if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                path_.clear();
            close(fd);
        }
    }
    ~BookFileOnDisk() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Joins the bytes of the records of entry n in reading order. A negative record number ends the
// walk, so an entry without text gives an empty string.
std::string entry_bytes(EntryReader& reader, std::int32_t n) {
    std::string out;
    for (std::int32_t rec = text_seek_entry(reader, n); rec >= 0; rec = text_next_record(reader)) {
        std::span<const std::uint8_t> bytes = reader.record_bytes(rec);
        out.append(bytes.begin(), bytes.end());
    }
    return out;
}

TEST(BookWriter, WritesABookTheReadersOpen) {
    BookInfo info;
    info.title = "1234567890123456789";
    info.wordA = 0xA1A2;
    info.wordB = 0xB1B2;
    info.fields = {"one", "two", "three"};
    info.labels[0] = "Zero ";  // labels 0 to 7 keep their trailing spaces
    info.labels[8] = "Def.";
    info.labels[9] = "Ex.";
    info.doubleRule = true;
    std::vector<BookEntry> entries = {
        {"zebra", "\033Aan animal"}, {"Lake", "\033Awater"}, {"abbey", ""},
        {"Lake", "\033Bmore water"},  // merged after the first "Lake"
        {"lake", "\033Clower case"},  // a stored key of its own
    };
    for (int version : {1, 2}) {
        BookWriterOptions options;
        options.index.version = version;
        BookStats stats;
        Result<std::vector<std::uint8_t>> bytes = write_book(info, entries, options, &stats);
        ASSERT_TRUE(bytes) << bytes.status().message();
        EXPECT_EQ(stats.entries, 5u);
        // The two Lake entries share one stored key, while lake differs by case and counts for
        // itself, so five entries give four headwords.
        EXPECT_EQ(stats.headwords, 4u);
        EXPECT_EQ(stats.bookBytes, bytes->size());

        // Declared before the Book, so that the Book is destroyed first and its file is deleted
        // after it.
        BookFileOnDisk file(*bytes);
        Result<std::unique_ptr<Book>> book = Book::open(file.path());
        ASSERT_TRUE(book) << book.status().message();
        const BookHeader& h = (*book)->header();
        EXPECT_EQ(h.infoOffset, 16u);
        // The index follows the info block directly: the block starts at 16 and takes 1,512 bytes,
        // which puts the index at 1,528.
        EXPECT_EQ(h.indexOffset, 16u + 1512u);
        EXPECT_EQ(h.wordA, 0xA1A2);
        EXPECT_EQ(h.wordB, 0xB1B2);
        EXPECT_EQ(h.title, info.title);
        const InfoBlock& block = (*book)->info();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.field3.data())), "three");
        EXPECT_EQ(block.labels[0], "Zero ");
        EXPECT_EQ(block.labels[8], "Def.");  // the rule mark was cut off again
        EXPECT_EQ(block.labels[9], "Ex.");
        EXPECT_TRUE(block.doubleRule);

        Index& index = (*book)->index();
        EXPECT_EQ(index.version(), version);
        ASSERT_EQ(index.index_count(), 4);
        std::vector<std::string> headwords;
        for (std::int32_t n = 0; n < 4; ++n)
            headwords.emplace_back(index.index_headword_at(n).value_or("?"));
        std::int32_t lake = index.index_find_exact("Lake");
        // A negative number means not found. The test stops here then, because lake serves below
        // as the number of the text entry.
        ASSERT_GE(lake, 0);
        EXPECT_EQ(entry_bytes((*book)->text(), lake), "\033Awater\033Bmore water") << version;
        EXPECT_EQ(entry_bytes((*book)->text(), index.index_find_exact("lake")), "\033Clower case");
        EXPECT_EQ(entry_bytes((*book)->text(), index.index_find_exact("abbey")), "");
        // Only the two ends are checked, which shows that the unsorted input was put in order but
        // leaves the order of Lake and lake open.
        EXPECT_EQ(headwords.front(), "abbey");
        EXPECT_EQ(headwords.back(), "zebra");
    }
}

// The rule is asked for by the flag or by a mark already in a label. Read back, the mark must set
// the flag and be gone from the label, along with the space before it.
TEST(BookWriter, DoubleRuleMarkGoesWhereThereIsRoom) {
    struct Case {
        bool doubleRule;
        std::string label8;
        std::string label9;
        std::string shown8;
        std::string shown9;
        // The flag as read back. It can differ from doubleRule: a label ending in \xB3 sets it
        // although the rule was not asked for.
        bool flag;
    };
    const Case cases[] = {
        {false, "Def.", "", "Def.", "", false},
        {true, "", "", "", "", true},  // an empty label takes it
        {true, std::string(19, 'x'), "Ex.", std::string(19, 'x'), "Ex.", true},  // 8 is full
        {true, "See \xBA", "Ex.", "See", "Ex.", true},                           // already there
        {false, "See \xB3", "", "See", "", true},  // the label gives it
    };
    for (const Case& c : cases) {
        BookInfo info;
        info.title = "T";
        info.labels[8] = c.label8;
        info.labels[9] = c.label9;
        info.doubleRule = c.doubleRule;
        Result<std::vector<std::uint8_t>> bytes = write_book(info, {{"w", ""}}, {});
        ASSERT_TRUE(bytes) << bytes.status().message();
        MemorySource source(*bytes);
        Result<InfoBlock> block = info_load(source, 16, false);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->labels[8], c.shown8) << c.label8;
        EXPECT_EQ(block->labels[9], c.shown9) << c.label8;
        EXPECT_EQ(block->doubleRule, c.flag) << c.label8;
    }
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

TEST(BookWriter, ChoosesThePageSizeThatTheIndexFits) {
    // Long keys that share no prefix: at 1,024-byte pages their page first
    // keys overflow the 16-bit page-key pool.
    BookInfo info;
    info.title = "T";
    std::vector<BookEntry> entries;
    std::uint32_t x = 12345;
    for (int i = 0; i < 4000; ++i) {
        std::string hw;
        for (int k = 0; k < 200; ++k) {
            // The product wraps at 32 bits, which is well defined for unsigned numbers. The letter
            // comes from the upper bits because the lowest bits of such a generator repeat after a
            // few steps.
            x = x * 1103515245u + 12345u;
            hw.push_back(static_cast<char>('a' + (x >> 16) % 26));
        }
        entries.push_back({hw, "\033Ax"});
    }
    BookWriterOptions fixed;
    fixed.index.pageSize = 1024;
    Result<std::vector<std::uint8_t>> refused = write_book(info, entries, fixed);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.status().message().find("use a larger page size"), std::string::npos)
        << refused.status().message();

    BookWriterOptions chosen;
    // Size 0 leaves the choice to write_book. As 1,024 has just failed for these keys, it must
    // arrive at 2,048, where fewer pages need fewer first keys.
    chosen.index.pageSize = 0;
    BookStats stats;
    Result<std::vector<std::uint8_t>> bytes = write_book(info, entries, chosen, &stats);
    ASSERT_TRUE(bytes) << bytes.status().message();
    EXPECT_EQ(stats.pageSize, 2048);
    BookFileOnDisk file(*bytes);
    Result<std::unique_ptr<Book>> book = Book::open(file.path());
    ASSERT_TRUE(book) << book.status().message();
    EXPECT_EQ((*book)->index().page_size(), 2048);
    EXPECT_EQ((*book)->index().index_find_exact(entries.back().headword) >= 0, true);
}

}  // namespace
}  // namespace quillon
