// vlx import at the edges: dictionaries too large for the default index
// layout, and single entries that no book can hold whole.

#include <gtest/gtest.h>

#include "book_reading.h"
#include "tools/vlx/import_book.h"
#include "vlx_test_support.h"

namespace quillon {
namespace {

using test::dictd_number;
using test::read_book;
using test::ScratchDir;
using test::vlx;

// Both strings go into the JSON unescaped, so callers must pass text that is already valid inside
// a JSON string. Line breaks are therefore written below as a double backslash and an n in C++:
// the file holds a backslash and an n, which the JSON reader turns into a line feed.
std::string json_line(const std::string& headword, const std::string& text) {
    return "{\"headword\": \"" + headword + "\", \"text\": \"" + text + "\"}\n";
}

TEST(ImportLayout, TakesTheLayoutOptionsOfBuild) {
    ScratchDir dir;
    std::string lines;
    for (int i = 0; i < 300; ++i)
        lines += json_line("word" + std::to_string(i), "text " + std::to_string(i));
    const std::string jsonl = dir.write("w.jsonl", lines);
    auto run = vlx({"import", "jsonl", jsonl, "-o", dir.file("auto.vlx")});
    ASSERT_EQ(run.code, 0) << run.err;
    auto book = read_book(dir.file("auto.vlx"));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->index->page_size(), 1024);  // the smallest that fits

    // The same words again, now with the layout given. 8192 differs from the page size picked
    // above, so an option that was parsed but not passed on would show.
    run = vlx({"import", "jsonl", jsonl, "-o", dir.file("big.vlx"), "--page-size", "8192",
               "--collation", "latin", "--block-size", "8192", "--byte-order", "swapped"});
    ASSERT_EQ(run.code, 0) << run.err;
    book = read_book(dir.file("big.vlx"));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->index->page_size(), 8192);
    EXPECT_EQ(book->index->version(), 2);
    EXPECT_TRUE(book->entry_of("word299"));

    // A value outside the allowed set is a usage error with exit code 2, and the message names the
    // option and its choices.
    run = vlx({"import", "jsonl", jsonl, "-o", dir.file("x.vlx"), "--collation", "other"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("--collation must be fold or latin"), std::string::npos) << run.err;
}

// Each record is one line of the file, so the line number in a warning is the record's position: 2
// is the long text, 3 the long headword, 4 the braces. One of the five is left out and two are
// cut, which leaves four index entries.
TEST(ImportLimits, OneOversizedEntryDoesNotLoseTheDictionary) {
    ScratchDir dir;
    std::string lines, braces;
    for (int i = 0; i < 40000; ++i)
        lines += "line " + std::to_string(i) + "\\n";
    // 160,000 bytes without a single line break, so this entry is too long in another way than the
    // one above. The check below matches just the start of its warning.
    for (int i = 0; i < 40000; ++i)
        braces += "{a} ";
    const std::string jsonl =
        dir.write("d.jsonl", json_line("first", "fine") + json_line("lines", lines) +
                                 json_line(std::string(5000, 'x'), "a long headword") +
                                 json_line("braces", braces) + json_line("last", "fine too"));
    auto run = vlx({"import", "jsonl", jsonl, "-o", dir.file("d.vlx")});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find(jsonl + ":2: entry 'lines' is longer than 30,000 lines"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(jsonl + ":3: a headword of 5,000 bytes, more than 300; left out"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(jsonl + ":4: entry 'braces'"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("1 headword left out; 2 entries cut short"), std::string::npos)
        << run.out;
    auto book = read_book(dir.file("d.vlx"));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->index->index_count(), 4);
    for (const char* hw : {"first", "lines", "braces", "last"})
        EXPECT_TRUE(book->entry_of(hw)) << hw;
    std::string cut = *book->entry_of("lines");
    // Every stored line starts with an escape byte, so counting those bytes counts the lines, the
    // headword line included.
    const auto cutLines = static_cast<std::size_t>(std::count(cut.begin(), cut.end(), '\x1B'));
    EXPECT_LE(cutLines, kMaxImportedLines);
    // The lower bound catches a cut that throws away far more than it must.
    EXPECT_GE(cutLines, kMaxImportedLines - 10);
}

// dictd texts are shaped ahead on several threads; the caps hold the same,
// for one long text and for two texts of one headword that only together
// pass them.
TEST(ImportLimits, DictdEntriesAreCutAtTheLineCap) {
    ScratchDir dir;
    std::string index, dict;
    // The offset is the size of the data before the text is appended, so the index line has to be
    // written first.
    auto add = [&](const std::string& hw, const std::string& text) {
        index += hw + "\t" + dictd_number(dict.size()) + "\t" + dictd_number(text.size()) + "\n";
        dict += text;
    };
    auto paragraphs = [](const std::string& hw, int count) {
        std::string text = hw + "\n";
        for (int i = 0; i < count; ++i)
            text += "   line " + std::to_string(i) + "\n\n";  // two entry lines
        return text;
    };
    add("first", "first\n   fine\n");
    // 20,000 paragraphs of two lines make 40,000, past the cap of 30,000 in one text. Each "twice"
    // text has about 16,000 and passes alone; together they come to about 32,000.
    add("lines", paragraphs("lines", 20000));
    add("twice", paragraphs("twice", 8000));
    add("twice", paragraphs("twice", 8000));
    add("last", "last\n   fine too\n");
    const std::string indexPath = dir.write("d.index", index);
    auto run =
        vlx({"import", "dictd", indexPath, dir.write("d.dict", dict), "-o", dir.file("d.vlx")});
    ASSERT_EQ(run.code, 0) << run.err;
    for (const char* line : {":2: entry 'lines'", ":3: entry 'twice'"})
        EXPECT_NE(run.err.find(indexPath + line + " is longer than 30,000 lines"),
                  std::string::npos)
            << run.err;
    EXPECT_NE(run.out.find("2 entries cut short"), std::string::npos) << run.out;
    auto book = read_book(dir.file("d.vlx"));
    ASSERT_TRUE(book);
    for (const char* hw : {"lines", "twice"}) {
        std::string text = *book->entry_of(hw);
        const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\x1B'));
        EXPECT_LE(lines, kMaxImportedLines) << hw;
        EXPECT_GE(lines, kMaxImportedLines - 10) << hw;
    }
    // The entry after the cut ones must still be whole, so a cut may not disturb what follows it.
    EXPECT_NE(book->entry_of("last")->find("fine too"), std::string::npos);
}

}  // namespace
}  // namespace quillon
