// Books built by `vlx build` from generated sources read back through every
// reading command of vlx as the source wrote them, over books of many shapes.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "bookdata/codepage.h"
#include "bookdata/key_encoding.h"
#include "bookdata/latin_collation.h"
#include "vlx_test_support.h"

namespace quillon {
namespace {

using test::ScratchDir;
using test::vlx;
using test::VlxRun;

// Builds a random but repeatable dictionary source, works out independently what vlx should print
// for it, and compares the two command by command. generate writes the source text and keeps the
// expected code page 850 bytes beside it; expect then sorts and merges those entries by encoded
// key into numbered headwords. The test runs once per shape, building a book and reading it back
// through info, headwords, entry, find, prefix and search. Entry numbers tie the steps together:
// position n in the expected vectors is entry n of the book.
struct Fragment {
    const char* source;  // as written in the source
    const char* stored;  // the code page 850 bytes it becomes
};

// Words and every piece of markup.
const Fragment kFragments[] = {
    {"word", "word"},
    {"letter", "letter"},
    {"caf\xC3\xA9", "caf\x82"},
    {"Stra\xC3\x9F"
     "e",
     "Stra\xE1"
     "e"},
    {"{", "{"},
    {"}", "}"},
    {"\\1",
     "\x02"
     "1"},
    {"\\2",
     "\x02"
     "2"},
    {"\\4",
     "\x02"
     "4"},
    {"\\0",
     "\x02"
     "0"},
    {"\\(", "\xB1"},
    {"\\)", "\xB2"},
    {"\\\\", "\\"},
    {"\\x02z", "\x02z"},
    {"\xE2\x96\x92", "\xB1"},
    {"x-height", "x-height"},
};

struct Line {
    // Must be one of kStyles when generated; the labels expected later depend on it.
    int style = 0;
    // The markup joined with single spaces, before a continuation break may be put in.
    std::string source;
    // Built from the fragment table in step with source, so the expected bytes never pass through
    // vlx's own parser.
    std::string stored;
};

// An entry may have no lines at all, and its headword may repeat an earlier one; both cases matter
// to merging.
struct SourceEntry {
    std::string utf8;    // headword as written
    std::string inBook;  // and in code page 850
    std::vector<Line> lines;
};

struct Generated {
    std::string text;  // the source file
    std::vector<SourceEntry> entries;
};

// A literal such as the one for ñe is split in two because a hex escape takes in all hex digits
// after it, and the e would become part of the number. The count of 20 is repeated as a plain
// number in generate, so a change here needs one there.
const char* const kSyllables[] = {"ab",
                                  "ba",
                                  "can",
                                  "de",
                                  "\xC3\xA9r",
                                  "fi",
                                  "go",
                                  "h\xC3\xBC",
                                  "ing",
                                  "jo",
                                  "ka",
                                  "l\xC3\xA6",
                                  "ma",
                                  "\xC3\xB1"
                                  "e",
                                  "o",
                                  "pre",
                                  "qu",
                                  "\xC3\x9F",
                                  "t",
                                  "ur"};
// Styles 1 and 42 get no label in the generated header, which covers lines whose label reads back
// empty.
const int kStyles[] = {0, 1, 3, 8, 20, 42, 65};

// A book text as vlx prints it: shown in the display code page, in UTF-8.
std::string shown(const std::string& inBook) {
    return display_to_utf8(strdupcnv(inBook));
}

// Makes one byte per code point, so the result can be shorter than the UTF-8: é takes two bytes
// going in and one coming out. next_utf8 moves pos forward, which is why the loop has no step of
// its own.
std::string book_bytes_of(const std::string& s) {
    std::string out;
    for (std::size_t pos = 0; pos < s.size();)
        out.push_back(static_cast<char>(unicode_to_book(next_utf8(s, pos))));
    return out;
}

// The same seed gives the same text on any platform, since the output of mt19937 is fixed by the
// standard. Each draw shifts those after it, so adding or reordering a pick changes the rest of
// the book.
Generated generate(unsigned seed, int count) {
    std::mt19937 rng(seed);
    // Gives 0 to n - 1. A plain remainder is used because the results of the standard
    // distributions differ between libraries; n must not be zero.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Generated g;
    g.text =
        "# generated\n"
        "title: Round Trip\n"
        "label 0: Zero\n"
        "label 3: Three\n"
        "label 8: Def.\n"
        "label 20: Ex.\n"
        "label 65: Last\n"
        "double-rule: yes\n";
    for (int i = 0; i < count; ++i) {
        SourceEntry e;
        // Testing i first keeps pick(i) from dividing by zero on the first entry, when there is
        // nothing to repeat. About one later entry in ten copies an earlier headword and so must
        // be merged by key.
        if (i > 0 && pick(10) == 0) {
            e.utf8 = g.entries[pick(i)].utf8;  // merged with an earlier entry
        } else {
            int syllables = 1 + pick(4);
            for (int s = 0; s < syllables; ++s) {
                // A dash, apostrophe or space goes between two syllables and never at either end,
                // so no headword has outer blanks that the source format might treat differently.
                if (s > 0 && pick(8) == 0)
                    e.utf8 += "-' "[pick(3)];
                e.utf8 += kSyllables[pick(20)];
            }
            // Tests the first byte for an ASCII letter, because changing the lead byte of é or ß
            // would break the UTF-8. There is at least one syllable, so index 0 exists.
            if (pick(4) == 0 && e.utf8[0] >= 'a' && e.utf8[0] <= 'z')
                e.utf8[0] = static_cast<char>(e.utf8[0] - 'a' + 'A');
        }
        e.inBook = book_bytes_of(e.utf8);
        g.text += "\n@ " + e.utf8 + "\n";
        // From 0 to 4 lines; zero gives the entry without text that the test later expects as a
        // single empty line.
        int lines = pick(5);
        for (int l = 0; l < lines; ++l) {
            Line line;
            line.style = kStyles[pick(7)];
            // The first line gets 1 to 6 fragments and later ones 0 to 5, so an empty line can
            // occur, but not as the first of an entry.
            int fragments = (l == 0 ? 1 : 0) + pick(6);
            for (int f = 0; f < fragments; ++f) {
                const Fragment& fr = kFragments[pick(16)];
                // The space goes into both strings to keep them in step. No fragment contains a
                // space itself, so a space always marks a joint between two fragments.
                if (f > 0) {
                    line.source += ' ';
                    line.stored += ' ';
                }
                line.source += fr.source;
                line.stored += fr.stored;
            }
            // The break is made in a copy and replaces the first space. "word letter" is written
            // as "word", a new line, four blanks and "letter", while stored still says "word
            // letter": the reader must join the parts with one space.
            std::string written = line.source;
            // Some long lines go on in continuation lines.
            if (std::size_t space = written.find(' '); space != std::string::npos && pick(3) == 0)
                written = written.substr(0, space) + "\n    " + written.substr(space + 1);
            g.text += std::to_string(line.style) + ": " + written + "\n";
            e.lines.push_back(std::move(line));
        }
        g.entries.push_back(std::move(e));
    }
    return g;
}

// The book as a reader must see it: headwords by stored key, equal keys
// merged in source order.
struct Expected {
    // Sorted and without duplicates; the same index in all three vectors is the entry number vlx
    // uses.
    std::vector<std::string> keys;
    std::vector<std::string> headwords;  // code page 850
    std::vector<std::vector<Line>> lines;
};

// The chosen collation changes the keys, and with them both the order and which entries fall
// together, so it must match the one the book is built with.
Expected expect(const Generated& g, bool latin) {
    std::vector<std::pair<std::string, std::size_t>> order;
    for (std::size_t i = 0; i < g.entries.size(); ++i) {
        const std::string& inBook = g.entries[i].inBook;
        order.emplace_back(latin ? encode_key_v2(latin_collation(), inBook) : encode_key_v1(inBook),
                           i);
    }
    // The sort has to be stable: entries with equal keys must stay in source order, or their
    // merged lines would come out shuffled. Strings compare as unsigned bytes, so key bytes above
    // 0x7F sort after the ASCII ones.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Expected x;
    for (const auto& [key, i] : order) {
        const SourceEntry& e = g.entries[i];
        // Equal keys are neighbours after the sort, so comparing with the last one is enough. The
        // first entry of a group gives the headword its spelling.
        if (x.keys.empty() || x.keys.back() != key) {
            x.keys.push_back(key);
            x.headwords.push_back(e.inBook);
            x.lines.emplace_back();
        }
        x.lines.back().insert(x.lines.back().end(), e.lines.begin(), e.lines.end());
    }
    return x;
}

// Must escape exactly as vlx does, since whole output lines are compared as text. Bytes of
// multi-byte characters pass through unescaped.
std::string json(const std::string& utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The colour runs of an entry, cut from its display text as the entry view
// cuts them; the colour state carries from line to line.
std::string expected_runs_json(const std::vector<std::string>& displayLines,
                               const std::vector<int>& styles) {
    // Repeats the label lines that generate writes into the header; the two must be changed
    // together.
    auto label = [](int style) -> std::string {
        switch (style) {
            case 0:
                return "Zero";
            case 3:
                return "Three";
            case 8:
                return "Def.";
            case 20:
                return "Ex.";
            case 65:
                return "Last";
            default:
                return "";
        }
    };
    std::string out;
    // Holds the colour bits 1, 2 and 4. It is declared outside the loop because a line that ends
    // in a marker hands its state to the next: after "word {" the next line "letter }" gives
    // "letter " colour 4.
    int s = 0;
    for (std::size_t l = 0; l < displayLines.size(); ++l) {
        const std::string& line = displayLines[l];
        std::vector<std::pair<std::string, int>> runs;
        if (line.empty()) {
            runs.emplace_back("", 0);
        } else {
            std::size_t r = 0;
            for (std::size_t i = 0; i < line.size();) {
                auto c = static_cast<std::uint8_t>(line[i]);
                // A run gets its colour from the marker that ends it: colour is for the text
                // before the marker, next is the state after it.
                int colour = 0, next = s;
                std::size_t length = 1;
                if (c == 0x02) {
                    length = 2;
                    // A 0x02 at the very end of a line has no code byte; it reads as zero and acts
                    // like code 0, which clears the state.
                    char code = i + 1 < line.size() ? line[i + 1] : '\0';
                    int bit = code == '1' ? 1 : code == '2' ? 2 : code == '4' ? 4 : 0;
                    // The bit being switched on is masked out of the text before it. With state 3,
                    // code 1 gives the preceding run colour 2 and leaves the state at 3.
                    colour = bit ? s & ~bit : 0;
                    next = bit ? s | bit : 0;
                } else if (c == '{') {
                    colour = s & ~4, next = s | 4;
                } else if (c == '}') {
                    // In "{word}" the opening brace sets the state to 4, so the closing one gives
                    // "word" colour 4 and then clears all bits, not just its own.
                    colour = s | 4, next = 0;
                } else if (c == 0x82) {
                    // Tested on display text, after strdupcnv; in the stored code page this same
                    // byte is é. The new state is 2 alone, so bits 1 and 4 are dropped.
                    colour = s & ~2, next = 2;
                } else if (c == 0x83) {
                    colour = s & 7, next = 0;
                } else {
                    ++i;
                    continue;
                }
                // A marker at the start of a line closes no run but still changes the state. Two
                // markers side by side further on give a run with empty text.
                if (i > 0)
                    runs.emplace_back(line.substr(r, i - r), colour);
                s = next;
                i += length;
                r = i;
            }
            // Text after the last marker has colour 0 and clears the state, so colours reach the
            // next line just when a line ends in a marker.
            if (r < line.size()) {
                runs.emplace_back(line.substr(r), 0);
                s = 0;
            }
        }
        out += std::string(l ? "," : "") + "{\"style\":" + std::to_string(styles[l]) +
               ",\"label\":" + json(label(styles[l])) + ",\"runs\":[";
        for (std::size_t k = 0; k < runs.size(); ++k)
            out += std::string(k ? "," : "") + "{\"text\":" + json(display_to_utf8(runs[k].first)) +
                   ",\"colour\":" + std::to_string(runs[k].second) + "}";
        out += "]}";
    }
    return out;
}

// Matches bytes, and so works on code page 850 text, where a byte is a whole character. Case
// counts. A star either matches nothing or takes one byte and tries again: "can" fits "c?n*" with
// the star left empty.
bool glob(std::string_view text, std::string_view pattern) {
    if (pattern.empty())
        return text.empty();
    if (pattern[0] == '*')
        return glob(text, pattern.substr(1)) || (!text.empty() && glob(text.substr(1), pattern));
    if (text.empty())
        return false;
    return (pattern[0] == '?' || pattern[0] == text[0]) && glob(text.substr(1), pattern.substr(1));
}

struct Shape {
    // Becomes part of the test name, so it must be unique and hold just letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> options;
};

class RoundTrip : public testing::TestWithParam<Shape> {};

TEST_P(RoundTrip, EveryCommandReadsTheSourceBack) {
    const Shape& shape = GetParam();
    // Options and their values are separate strings, so the bare value can be looked for in the
    // list.
    bool latin =
        std::find(shape.options.begin(), shape.options.end(), "latin") != shape.options.end();
    bool swapped =
        std::find(shape.options.begin(), shape.options.end(), "swapped") != shape.options.end();
    // All shapes read the same 300 entries, so a failure in one shape alone points to its layout
    // or key options.
    Generated g = generate(7, 300);
    Expected x = expect(g, latin);
    ScratchDir dir;
    std::string source = dir.write("book.src", g.text);
    std::string book = dir.file("book.vlx");

    std::vector<std::string> args = {"build", source, "-o", book};
    args.insert(args.end(), shape.options.begin(), shape.options.end());
    VlxRun built = vlx(args);
    ASSERT_EQ(built.code, 0) << built.err;
    // The blank before 300 keeps a longer number such as 1300 from matching. The headword count is
    // that of the merged keys.
    EXPECT_NE(built.out.find(" 300 entries, " + std::to_string(x.keys.size()) + " headwords, "),
              std::string::npos)
        << built.out;

    VlxRun info = vlx({"info", book});
    ASSERT_EQ(info.code, 0) << info.err;
    // Each line is looked for on its own, so info may print others too. The line end stops "1"
    // from matching "10", and "yes" in the source reads back as 1.
    for (const std::string& line : std::vector<std::string>{
             "title: Round Trip\n", "headwords: " + std::to_string(x.keys.size()) + "\n",
             std::string("index-version: ") + (latin ? "2\n" : "1\n"),
             std::string("index-byte-order: ") + (swapped ? "swapped\n" : "native\n"),
             std::string("double-rule: 1\n"), std::string("label 0: Zero\n"),
             std::string("label 8: Def.\n"), std::string("label 65: Last\n")})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << info.out;

    std::string listing;
    for (std::size_t n = 0; n < x.headwords.size(); ++n)
        listing += std::to_string(n) + "\t" + shown(x.headwords[n]) + "\n";
    VlxRun headwords = vlx({"headwords", book});
    ASSERT_EQ(headwords.code, 0) << headwords.err;
    EXPECT_EQ(headwords.out, listing);
    // Reading a window from the middle needs at least 20 headwords, or the expected text would
    // index past the vector.
    VlxRun middle = vlx({"headwords", book, "--start", "17", "--count", "3"});
    EXPECT_EQ(middle.out, "17\t" + shown(x.headwords[17]) + "\n18\t" + shown(x.headwords[18]) +
                              "\n19\t" + shown(x.headwords[19]) + "\n");

    // Every entry's lines, styles, labels and runs.
    for (std::size_t n = 0; n < x.headwords.size(); ++n) {
        std::vector<std::string> display;
        std::vector<int> styles;
        // Lines are converted one by one, because the markers are looked for in display bytes.
        for (const Line& line : x.lines[n]) {
            display.push_back(strdupcnv(line.stored));
            styles.push_back(line.style);
        }
        if (display.empty()) {  // no text reads as one empty line of style 0
            display.push_back("");
            styles.push_back(0);
        }
        std::string expected = "{\"entry\":" + std::to_string(n) +
                               ",\"headword\":" + json(shown(x.headwords[n])) + ",\"lines\":[" +
                               expected_runs_json(display, styles) + "]}\n";
        VlxRun entry = vlx({"entry", book, std::to_string(n), "--json"});
        ASSERT_EQ(entry.code, 0) << n << entry.err;
        // Stops at the first wrong entry, as one fault could otherwise be reported for hundreds of
        // entries.
        ASSERT_EQ(entry.out, expected) << n;
    }

    // Every headword is found exactly, in one batch.
    std::string words, found;
    for (std::size_t n = 0; n < x.headwords.size(); ++n) {
        words += shown(x.headwords[n]) + "\n";
        found += "exact\t" + std::to_string(n) + "\t" + shown(x.headwords[n]) + "\n";
    }
    VlxRun batch = vlx({"find", book, "--batch", dir.write("words.txt", words)});
    EXPECT_EQ(batch.code, 0) << batch.err;
    EXPECT_EQ(batch.out, found);

    for (std::string prefix : {"ab", "De", "t", "\xC3\xA9r", "qu"}) {
        // A prefix matches when a headword's key begins with the primary part of the prefix's key,
        // so the comparison follows the collation and not the spelling.
        std::string primary(
            primary_part(latin ? encode_key_v2(latin_collation(), book_bytes_of(prefix))
                               : encode_key_v1(book_bytes_of(prefix))));
        std::string expected;
        int listed = 0;
        // With no count given, the command is expected to stop after 20 matches, in book order.
        for (std::size_t n = 0; n < x.keys.size() && listed < 20; ++n)
            if (x.keys[n].starts_with(primary))
                expected += std::to_string(n) + "\t" + shown(x.headwords[n]) + "\n", ++listed;
        VlxRun r = vlx({"prefix", book, prefix});
        // Finding nothing is reported by exit code 1 with no output; the search command below
        // follows the same rule.
        EXPECT_EQ(r.code, expected.empty() ? 1 : 0) << prefix;
        EXPECT_EQ(r.out, expected) << prefix;
    }

    for (std::string pattern : {"*a*", "?e*", "ab*", "*'*", "*-*", "*\xC3\x9F?", "c?n*"}) {
        // In book bytes ß is a single byte and the question mark after it stands for one whole
        // character, even an accented one.
        std::string bookPattern = book_bytes_of(pattern);
        std::string expected;
        for (std::size_t n = 0; n < x.headwords.size(); ++n)
            if (glob(x.headwords[n], bookPattern))
                expected += std::to_string(n) + "\t" + shown(x.headwords[n]) + "\n";
        VlxRun r = vlx({"search", book, pattern});
        EXPECT_EQ(r.out, expected) << pattern;
        EXPECT_EQ(r.code, expected.empty() ? 1 : 0) << pattern;
    }
}

// Small pages, blocks and groups spread the same 300 entries over many more boundaries than the
// defaults. The options change how the book is stored; among them, just the latin collation alters
// the expected order and prefix matches.
const Shape kShapes[] = {
    {"defaults", {}},
    {"latin_swapped", {"--collation", "latin", "--byte-order", "swapped"}},
    {"small_pages_and_blocks",
     {"--page-size", "128", "--block-size", "64", "--group-size", "1", "--element-width", "1"}},
    {"few_keys_per_page", {"--page-size", "100", "--entries-per-page", "3", "--group-size", "5"}},
    {"latin_small",
     {"--collation", "latin", "--page-size", "200", "--block-size", "128", "--group-size", "7"}},
    {"no_separator", {"--no-separator", "--group-size", "4", "--block-size", "512"}},
    {"wide_keys", {"--max-key-length", "200", "--byte-order", "swapped"}},
};

INSTANTIATE_TEST_SUITE_P(Shapes, RoundTrip, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<Shape>& row) { return row.param.name; });

}  // namespace
}  // namespace quillon
