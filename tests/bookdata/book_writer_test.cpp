#include "bookdata/book_writer.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(BookWriter, RefusesWhatTheFormatCannotHold) {
    struct Case {
        const char* what;
        BookInfo info;
        std::vector<BookEntry> entries;
        std::string message;  // a part of the error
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
    BookInfo fullLabels = info_with([](BookInfo& i) {
        for (int n = 8; n < 66; ++n)
            i.labels[n] = repeat("x", 19);
        i.doubleRule = true;
    });
    std::string manyRuns = repeat("\033Aa{b}c",
                                  11000);  // 33,000 runs in 11,000 lines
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

TEST(BookWriter, CountsLinesAndRunsLikeTheEntryModel) {
    BookInfo info;
    info.title = "T";
    // Exactly at the limits: accepted as far as the entry checks go, so any
    // failure is the section writers' and names their section.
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
        if (!book) {
            EXPECT_TRUE(book.status().message().starts_with("index section") ||
                        book.status().message().starts_with("text section") ||
                        book.status().message().find("not built") != std::string::npos)
                << book.status().message();
        }
    }
}

}  // namespace
}  // namespace quillon
