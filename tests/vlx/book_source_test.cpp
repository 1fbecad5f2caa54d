/*
 * Checks how the text source of a book is parsed into settings, entries and styled text lines, and
 * how those lines become stored text. Each test hands a small source to parse(), which returns
 * either the parsed book or a status whose message starts with file name and line number. Accepted
 * sources are compared field by field, in the bytes the book stores rather than in UTF-8. Refused
 * sources are compared by the start of the message, and lossy parsing and warnings have tests of
 * their own.
 */
#include "tools/vlx/book_source.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

constexpr const char* kHeader = "title: T\n";

// The name src.txt is what the expected messages start with. With lossy left off, a character the
// book cannot store is an error instead of a question mark.
Result<BookSource> parse(const std::string& text, bool lossy = false) {
    return parse_book_source(text, "src.txt", lossy);
}

TEST(BookSource, HeaderSettingsAndEntries) {
    Result<BookSource> r = parse(
        "\xEF\xBB\xBF# comment\n"
        "title: Caf\xC3\xA9 Terms  \n"
        "word-a: 0x1234\n"
        "word-b: 7\n"
        "field-1: one\n"
        "field-3: three\\x20\n"
        "label 0: Zero \n"
        "label 65: Last\n"
        "double-rule: yes\r\n"
        "\n"
        "@ Abb\xC3\xA9  \n"
        "8:  first   \n"
        "   continued\n"
        "\n"
        "9:\n"
        "@ o'clock\n");
    ASSERT_TRUE(r) << r.status().message();
    const BookInfo& info = r->info;
    // Text is stored in single bytes: the two UTF-8 bytes of é become 0x82, its place in code page
    // 437. The blanks at the end of the title line are cut.
    EXPECT_EQ(info.title, "Caf\x82 Terms");
    EXPECT_EQ(info.wordA, 0x1234);
    EXPECT_EQ(info.wordB, 7);
    // Fields are numbered from 1 in the source but from 0 in the array, so field-3 lands in
    // fields[2]; labels keep their number. The blank that ends field 3 survives the trimming
    // because it is written as \x20.
    EXPECT_EQ(info.fields[0], "one");
    EXPECT_EQ(info.fields[2], "three ");
    EXPECT_EQ(info.labels[0], "Zero");
    EXPECT_EQ(info.labels[65], "Last");
    EXPECT_TRUE(info.doubleRule);
    ASSERT_EQ(r->entries.size(), 2u);
    const SourceEntry& e = r->entries[0];
    EXPECT_EQ(e.headword, "Abb\x82");
    EXPECT_EQ(e.lineNumber, 11);
    // The continuation is joined to style 8 with one blank, and the blank line after it does not
    // end the entry. An empty text line is allowed here because it is not the entry's first.
    ASSERT_EQ(e.lines.size(), 2u);
    EXPECT_EQ(e.lines[0].style, 8);
    EXPECT_EQ(e.lines[0].text, "first continued");
    EXPECT_EQ(e.lines[1].style, 9);
    EXPECT_EQ(e.lines[1].text, "");
    // Each line is stored as 0x1B, one style character and the text. The character is '9' plus the
    // style: 8 gives 'A', 9 gives 'B', 65 gives 'z'. The literal is split after \x1B because A and
    // B would be read as further hex digits.
    EXPECT_EQ(stored_entry_text(e.lines),
              "\x1B"
              "Afirst continued\x1B"
              "B");
    EXPECT_TRUE(r->entries[1].lines.empty());
    EXPECT_EQ(stored_entry_text({{0, "x"}, {65, "y"}}),
              "\x1B"
              "9x\x1Bzy");
}

// A backslash and a digit become byte 0x02 and that digit, while braces stay as they are. The
// escapes \( and \) give the same bytes, 0xB1 and 0xB2, as the two shade characters typed
// directly.
TEST(BookSource, MarkupBecomesStoredCodes) {
    struct Case {
        const char* source;
        std::string stored;
    };
    const Case cases[] = {
        {"{magenta}", "{magenta}"},
        {"\\1red\\0 \\2blue\\4m",
         "\x02"
         "1red\x02"
         "0 \x02"
         "2blue\x02"
         "4m"},
        {"\\(blue\\)",
         "\xB1"
         "blue\xB2"},
        {"\xE2\x96\x92shade\xE2\x96\x93",
         "\xB1"
         "shade\xB2"},
        {"a\\\\b", "a\\b"},
        {"\\x02z\\xff", "\x02z\xff"},
        {"\xC3\xA6 \xC3\x9F \xE2\x95\x91", "\x91 \xE1 \xBA"},
    };
    for (const Case& c : cases) {
        Result<BookSource> r = parse(std::string(kHeader) + "@ w\n8: " + c.source + "\n");
        ASSERT_TRUE(r) << c.source << ": " << r.status().message();
        EXPECT_EQ(r->entries[0].lines[0].text, c.stored) << c.source;
    }
}

// Numbers are tried just past their range: 65536 for a word, 66 for a label or a style. A fault
// found only at the end, such as a source without entries, is reported on the line after the last
// one.
TEST(BookSource, ErrorsNameFileAndLine) {
    struct Case {
        std::string source;
        std::string message;  // expected start of the message
    };
    const Case cases[] = {
        {"@ w\n", "src.txt:1: the header has no title"},
        {"title: T\n", "src.txt:2: the source has no entries"},
        {"title: T\ntitle: U\n", "src.txt:2: title is set twice"},
        {"title: 12345678901234567890\n", "src.txt:1: title: 20 bytes"},
        {"title: T\nlabel 66: x\n", "src.txt:2: label 66: the label number"},
        {"title: T\ncolour: red\n", "src.txt:2: unknown header setting 'colour'"},
        {"title: T\nword-a: 65536\n", "src.txt:2: word-a: expected a number"},
        {"title: T\ndouble-rule: maybe\n", "src.txt:2: double-rule: expected yes or no"},
        {"title: T\nno colon\n", "src.txt:2: expected a header setting"},
        {"title: T\n@\n", "src.txt:2: an entry needs a headword"},
        {"title: T\n@ a\\x09b\n", "src.txt:2: a headword cannot hold a byte below 0x20"},
        {"title: T\n@ w\n66: x\n", "src.txt:3: style 66"},
        {"title: T\n@ w\nx: y\n", "src.txt:3: expected a text line"},
        {"title: T\n@ w\n  more\n", "src.txt:3: a continuation line needs"},
        {"title: T\n@ w\n8: \\q\n", "src.txt:3: unknown escape \\q"},
        {"title: T\n@ w\n8: a\\\n", "src.txt:3: a backslash ends the line"},
        {"title: T\n@ w\n8: \\x1b\n", "src.txt:3: \\x1B is the line escape"},
        {"title: T\n@ w\n8: \\x00\n", "src.txt:3: \\x00"},
        {"title: T\n@ w\n8: \\xg0\n", "src.txt:3: \\x needs two"},
        {"title: T\n@ w\n8: tab\there\n", "src.txt:3: control character U+0009"},
        {"title: T\n@ w\n8: \xE2\x98\x83\n", "src.txt:3: character U+2603"},
        {"title: T\n@ w\n8: \xC3\n", "src.txt:3: malformed UTF-8"},
        {"title: T\n@ w\n\n8:\n9: x\n@ v\n",
         "src.txt:4: the first line of an entry cannot be empty"},
        {"title: T\n@ w\n8:\n9: x\n", "src.txt:3: the first line of an entry cannot be empty"},
    };
    for (const Case& c : cases) {
        Result<BookSource> r = parse(c.source);
        ASSERT_FALSE(r) << c.source;
        EXPECT_EQ(r.status().message().substr(0, c.message.size()), c.message)
            << c.source << " gave " << r.status().message();
    }
}

TEST(BookSource, LossyReplacesAndCountsUnknownCharacters) {
    // The snowman in the headword, the one in the text and the dash make three, so the count
    // covers headwords and text together.
    Result<BookSource> r = parse(
        std::string(kHeader) + "@ snow\xE2\x98\x83\n8: \xE2\x98\x83 and \xE2\x80\x94\n", true);
    ASSERT_TRUE(r) << r.status().message();
    EXPECT_EQ(r->entries[0].headword, "snow?");
    EXPECT_EQ(r->entries[0].lines[0].text, "? and ?");
    EXPECT_EQ(r->replacedChars, 3u);
}

TEST(BookSource, WarnsAboutLabelEndingsTheReaderCuts) {
    Result<BookSource> r = parse(
        "title: T\nlabel 7: Seven\xC3\xA9\nlabel 8: Eight\xC3\xA9\nlabel 9: Rule\xE2\x95\x91\n@ "
        "w\n");
    ASSERT_TRUE(r) << r.status().message();
    // Labels 7 and 8 end in the same é, yet only label 8 is warned about, so the label's number
    // matters as well as its last byte. The source still parses.
    ASSERT_EQ(r->warnings.size(), 1u);
    EXPECT_EQ(r->warnings[0].substr(0, 19), "src.txt:3: label 8:");
}

}  // namespace
}  // namespace quillon
