// The importers on Debian's real dictionaries (dict-gcide, dict-freedict-*,
// installed by tools/setup/install-deps.sh); each test is skipped when its
// dictionary is not installed. One import per test, as each test runs in a
// process of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "book_reading.h"
#include "tools/vlx/cli.h"
#include "tools/vlx/dict_data.h"
#include "tools/vlx/gcide_escapes.h"
#include "tools/vlx/import_dictd.h"
#include "tools/vlx/output_file.h"
#include "tools/vlx/transliterate.h"
#include "vlx_test_support.h"

namespace quillon {
namespace {

using test::read_book;
using test::ScratchDir;
using test::vlx;

const std::string kDictd = "/usr/share/dictd/";

bool installed(const std::string& name) {
    return std::filesystem::exists(kDictd + name + ".index") &&
           std::filesystem::exists(kDictd + name + ".dict.dz");
}

std::string fold(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The entry lines of a book's entry as text: each line's text after its
// escape pair.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = text.find('\x1B'); at != std::string::npos;) {
        std::size_t next = text.find('\x1B', at + 2);
        lines.push_back(text.substr(at + 2, next == std::string::npos ? next : next - at - 2));
        at = next;
    }
    return lines;
}

// For each key of a dictd index, folded, the headwords its texts begin
// with (their first line up to GCIDE's "\pro*nun*ci*a*tion\"), in code
// page 850: what dict shows for the word.
std::map<std::string, std::set<std::string>> texts_by_key(const std::string& name) {
    std::map<std::string, std::set<std::string>> out;
    Result<std::string> index = read_text_file(kDictd + name + ".index");
    auto data = open_dict_data(kDictd + name + ".dict.dz");
    if (!index || !data)
        return out;
    std::string_view rest = *index;
    while (!rest.empty()) {
        std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        std::size_t t1 = line.find('\t'), t2 = line.rfind('\t');
        std::uint64_t offset = 0, length = 0;
        if (t1 == t2 || !decode_dictd_number(line.substr(t1 + 1, t2 - t1 - 1), offset) ||
            !decode_dictd_number(line.substr(t2 + 1), length))
            continue;
        std::string_view text;
        if (!(*data)->view(offset, length, text))
            continue;
        std::string_view head = text.substr(0, text.find('\n'));
        head = head.substr(0, head.find(" \\"));
        TextChanges ignored;
        out[fold(std::string(line.substr(0, t1)))].insert(
            utf8_to_book(decode_gcide_escapes(head), ignored));
    }
    return out;
}

TEST(RealDictionaries, GcideOpensEachWordsOwnDefinition) {
    if (!installed("gcide"))
        GTEST_SKIP() << "dict-gcide is not installed";
    ScratchDir dir;
    const std::string book = dir.file("gcide.vlx");
    auto run =
        vlx({"import", "dictd", kDictd + "gcide.index", kDictd + "gcide.dict.dz", "-o", book});
    ASSERT_EQ(run.code, 0) << run.err;
    auto b = read_book(book);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->header.title, "Collaborative");

    // No database information among the headwords, no bracket escape of
    // GCIDE's set left in any entry.
    const std::int32_t count = b->index->index_count();
    EXPECT_GT(count, 170000);
    std::size_t escaped = 0;
    std::string example;
    for (std::int32_t n = 0; n < count; ++n) {
        std::string headword(b->index->index_headword_at(n).value_or(""));
        EXPECT_NE(headword.substr(0, 3), "00-") << headword;
        std::string text = b->entry_text(n);
        if (decode_gcide_escapes(text) != text && escaped++ == 0)
            example = headword;
    }
    EXPECT_EQ(escaped, 0u) << "first in " << example;
    // Accented headwords as the entries spell them, not the index's ASCII.
    for (const char* hw : {"Caf\x82", "Abb\x82",
                           "Cr\x8A"
                           "che",
                           "Fa\x87"
                           "ade"})
        EXPECT_TRUE(b->entry_of(hw)) << hw;
    EXPECT_FALSE(b->entry_of("Caf'e"));

    // Enter on a word opens its own definition: the entry it finds is
    // spelt as the word (case aside) and holds more than "See {...}" lines.
    // "head" and "ship" open "Head" and "Ship", not the suffixes "-head"
    // and "-ship" that sort first.
    const char* words[] = {
        "dog",    "book",  "light", "mountain", "run",    "table", "computer", "house", "water",
        "time",   "year",  "day",   "man",      "woman",  "child", "world",    "life",  "hand",
        "eye",    "place", "work",  "week",     "case",   "point", "number",   "group", "problem",
        "fact",   "money", "story", "night",    "school", "hill",  "word",     "side",  "kind",
        "friend", "door",  "city",  "music",    "fire",   "tree",  "bird",     "horse", "river",
        "stone",  "bread", "king",  "boat",     "letter", "heart", "black",    "green", "cold",
        "make",   "go",    "see",   "head",     "ship"};
    auto shown = texts_by_key("gcide");
    for (const char* word : words) {
        auto found = vlx({"find", book, word});
        ASSERT_EQ(found.code, 0) << word;
        std::string kind = found.out.substr(0, found.out.find('\t'));
        std::string headword = found.out.substr(found.out.rfind('\t') + 1);
        headword.pop_back();  // the line feed
        EXPECT_TRUE(kind == "exact" || kind == "primary") << word << ": " << found.out;
        EXPECT_EQ(fold(headword), word) << word;
        std::string text = *b->entry_of(argument_to_book(headword));
        std::vector<std::string> lines = lines_of(text);
        bool own = false;
        for (std::size_t i = 1; i < lines.size(); ++i)
            own = own || (!lines[i].empty() && lines[i].substr(0, 5) != "See {");
        EXPECT_TRUE(own) << word << " opens only references:\n" << text;
        // Every text that dict shows for the word is this entry's or one
        // it refers to.
        for (const std::string& head : shown[word]) {
            bool reached = false;
            for (const std::string& line : lines)
                reached = reached ||
                          line.find(
                              "\x02"
                              "1" +
                              head + "}") == 0 ||
                          line == "See {" + head + "}.";
            EXPECT_TRUE(reached || fold(head) == fold(headword))
                << word << ": '" << head << "' is not reached from\n"
                << text;
        }
    }
}

TEST(RealDictionaries, FreedictHeadwordsAsTheEntriesWriteThem) {
    if (!installed("freedict-fra-eng"))
        GTEST_SKIP() << "dict-freedict-fra-eng is not installed";
    ScratchDir dir;
    const std::string book = dir.file("fra.vlx");
    auto run = vlx({"import", "dictd", kDictd + "freedict-fra-eng.index",
                    kDictd + "freedict-fra-eng.dict.dz", "-o", book});
    ASSERT_EQ(run.code, 0) << run.err;
    auto b = read_book(book);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->header.title, "French-English");
    for (const char* hw : {"aujourd'hui",
                           "\x82"
                           "cole d'agriculture",
                           "abaisser"})
        EXPECT_TRUE(b->entry_of(hw)) << hw;
    EXPECT_FALSE(b->entry_of("aujourdhui"));
}

TEST(RealDictionaries, FreedictGermanEnglishImportsAndReadsBack) {
    if (!installed("freedict-deu-eng"))
        GTEST_SKIP() << "dict-freedict-deu-eng is not installed";
    ScratchDir dir;
    const std::string book = dir.file("deu.vlx");
    auto run = vlx({"import", "dictd", kDictd + "freedict-deu-eng.index",
                    kDictd + "freedict-deu-eng.dict.dz", "-o", book});
    ASSERT_EQ(run.code, 0) << run.err;
    auto info = vlx({"info", book});
    EXPECT_NE(info.out.find("title: German - English"), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("page-size: 1024"), std::string::npos) << info.out;
    auto found = vlx({"find", book, "Haus"});
    EXPECT_EQ(found.out.substr(0, found.out.find('\t')), "exact") << found.out;
    auto entry = vlx({"entry", book, "--word", "Haus", "--no-color"});
    EXPECT_EQ(entry.code, 0);
    EXPECT_NE(entry.out.find("house"), std::string::npos) << entry.out;
    for (const char* word : {"drucken",
                             "dr\xC3\xBC"
                             "cken"}) {
        found = vlx({"find", book, word});
        EXPECT_EQ(found.out.substr(0, found.out.find('\t')), "exact") << word << found.out;
    }
}

}  // namespace
}  // namespace quillon
