/*
 * Imports small dictionaries built in memory in the dictd, StarDict and JSON-lines formats and
 * compares the stored entries line by line. The steps an importer relies on are tested by
 * themselves as well: turning UTF-8 into the book's code page, joining wrapped lines, shaping text
 * into styled lines and moving sense numbers into labels. For a whole import, a fixture builds
 * index and data bytes that agree, open_dict_data wraps the data, the importer fills an
 * ImportCollector, and take_entries hands over the result, which lines_of splits for comparison.
 * Damaged input must end in an error that names the place. Random data comes from fixed seeds, so
 * a failure can be repeated.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "bookdata/byte_writer.h"
#include "bookdata/codepage.h"
#include "tools/vlx/dict_data.h"
#include "tools/vlx/import_book.h"
#include "tools/vlx/import_dictd.h"
#include "tools/vlx/import_jsonl.h"
#include "tools/vlx/import_stardict.h"
#include "tools/vlx/paragraphs.h"
#include "tools/vlx/sense_labels.h"
#include "tools/vlx/transliterate.h"
#include "vlx_test_support.h"

namespace quillon {
namespace {

// One line of a stored entry. Style is the number after '9' has been taken off, so it compares
// directly with constants such as kTextStyle.
struct Line {
    int style;
    std::string text;
    bool operator==(const Line&) const = default;
};

// Lets gtest print a readable line such as 0:'text' when a comparison fails. It has to stay in the
// namespace of Line to be found there.
std::ostream& operator<<(std::ostream& os, const Line& l) {
    return os << l.style << ":'" << l.text << "'";
}

// Splits stored entry text at its escape pairs.
std::vector<Line> lines_of(const std::string& stored) {
    std::vector<Line> lines;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // An escape pair is the byte 0x1B and a style byte, '9' plus the style. An escape byte at
        // the very end has no partner and is kept as text, so the look ahead stays inside the
        // string.
        if (stored[i] == 0x1B && i + 1 < stored.size()) {
            lines.push_back({stored[i + 1] - '9', ""});
            // Skips the style byte, which would otherwise become the first character of the line.
            ++i;
        } else if (!lines.empty()) {
            // Bytes before the first escape pair belong to no line and are dropped.
            lines.back().text.push_back(stored[i]);
        }
    }
    return lines;
}

// Starts the coloured run of a headword; the closing brace in the expected strings ends it. The
// literal is split because "\x021" in one piece would read the 1 as part of the hex number.
const std::string kRed =
    "\x02"
    "1";

// ---- Transliteration --------------------------------------------------------

TEST(Transliterate, CloseFormsAndLosses) {
    // A letter that code page 850 has counts as no change: the é becomes 0x82 with both counters
    // at 0. A character replaced by a close form counts once however long the result is, so two
    // quotes and a dash make 3. One with no form at all becomes '?' and counts as lost.
    struct Case {
        const char* in;
        const char* out;
        std::size_t transliterated, lost;
    } cases[] = {
        {"caf\xC3\xA9 na\xC3\xAFve", "caf\x82 na\x8Bve", 0, 0},
        {"\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 dash", "\"quoted\" -- dash", 3, 0},
        {"\xEF\xAC\x81ne \xC5\x93uvre", "fine oeuvre", 2, 0},
        {"\xC5\x81\xC3\xB3\x64\xC5\xBA",
         "L\xA2"
         "dz",
         2, 0},
        {"Erd\xC5\x91s", "Erd\x94s", 1, 0},         // double acute as diaeresis
        {"e\xCC\x81t\xC3\xA9", "\x82t\x82", 1, 0},  // combining acute composed
        {"q\xCC\x81", "q", 1, 0},                   // no such letter: mark dropped
        {"\xE4\xB8\xAD\xE6\x96\x87", "??", 0, 2},
        {"caf\xE9", "caf\x82", 0, 0},  // not UTF-8: Latin-1
        {"a\x1B"
         "b\x02"
         "c\x7F",
         "abc", 0, 0},  // controls never reach the book
        {"one\r\ntwo\rthree\tfour", "one\ntwo\nthree four", 0, 0},
        {"\xE2\x96\x92x\xE2\x96\x93", "#x#", 2, 0},  // shading is a colour code in books
        {"{ref}", "{ref}", 0, 0},
        {"\xC3\x97 \xC4\xB1", "x i", 2, 0},  // in 850 but not displayable
    };
    for (const Case& c : cases) {
        // Fresh counters for each case, since utf8_to_book is given them to update and the totals
        // would otherwise run on.
        TextChanges changes;
        EXPECT_EQ(utf8_to_book(c.in, changes), c.out) << c.in;
        EXPECT_EQ(changes.transliterated, c.transliterated) << c.in;
        EXPECT_EQ(changes.lost, c.lost) << c.in;
    }
}

// Whatever comes in, only bytes the book shows as text come out: printable
// ASCII, line feeds, and code page 850 letters and signs with a display form
// (never the shading bytes that entry text reads as colour codes).
TEST(Transliterate, EveryCodePointGivesShowableBytes) {
    std::size_t closeForms = 0, lost = 0;
    for (char32_t c = 1; c < 0x30000; ++c) {
        // Surrogates are halves of a UTF-16 pair and have no valid UTF-8 form, so they are
        // skipped.
        if (c >= 0xD800 && c < 0xE000)
            continue;
        // The leading letter gives a combining mark something to attach to; alone, a mark would
        // test a different path.
        std::string utf8 = "a";
        append_utf8(utf8, c);
        TextChanges changes;
        std::string out = utf8_to_book(utf8, changes);
        for (char ch : out) {
            auto b = static_cast<unsigned char>(ch);
            // The bytes 0xB1 and 0xB2 are the shading signs, which entry text reads as colour
            // codes. A display form of 0x80 means the byte has none, except for byte 0x80 itself,
            // whose own form that is.
            bool ok = (b >= 0x20 && b < 0x7F) || b == '\n' ||
                      (b >= 0x80 && b != 0xB1 && b != 0xB2 &&
                       (book_high_to_display(b) != 0x80 || b == 0x80));
            ASSERT_TRUE(ok) << "U+" << std::hex << static_cast<std::uint32_t>(c) << " gave byte "
                            << int(b);
        }
        closeForms += changes.transliterated;
        lost += changes.lost;
    }
    // Guards against a conversion that passes the byte check by dropping characters without
    // counting them. The bounds are deliberately loose, so that a new close form does not break
    // the test.
    EXPECT_GT(closeForms, 1000u);
    EXPECT_GT(lost, 1000u);
}

// ---- Shaping dictd text -----------------------------------------------------

TEST(ShapeText, WrappedDictdTextBecomesParagraphs) {
    const std::string text =
        "Apple \\Ap\"ple\\, n. [OE. appel, eppel, AS. [ae]ppel, akin to Fris.\n"
        "   appel.]\n"
        "   1. The fleshy pome or fruit of a rosaceous tree (Pyrus malus)\n"
        "      cultivated in numberless varieties in the temperate zones.\n"
        "      [1913 Webster]\n"
        "   2. (Bot.) Any tree of the genus Pyrus.\n"
        "\n"
        "   Note: See {Pome}.\n";
    std::string stored;
    // The headword is passed in lower case while the text starts with "Apple". The match ignores
    // case, and the headword line keeps the spelling of the text.
    append_shaped_text(stored, "apple", text, TextShape::Wrapped);
    // A sense number starts a new line even without a blank line before it, while "[1913 Webster]"
    // joins the sense above it. The blank line before the note is kept as an empty text line.
    EXPECT_EQ(lines_of(stored),
              (std::vector<Line>{
                  {kHeadwordStyle, kRed + "Apple} \\Ap\"ple\\, n. [OE. appel, eppel, AS. "
                                          "[ae]ppel, akin to Fris. appel.]"},
                  {kSenseStyle,
                   "1. The fleshy pome or fruit of a rosaceous tree (Pyrus malus) "
                   "cultivated in numberless varieties in the temperate zones. "
                   "[1913 Webster]"},
                  {kSenseStyle, "2. (Bot.) Any tree of the genus Pyrus."},
                  {kTextStyle, ""},
                  {kTextStyle, "Note: See {Pome}."},
              }));
}

TEST(ShapeText, WordNetSensesShortLinesAndMissingHeadwordLine) {
    const std::string wordnet =
        "apple\n"
        "     n 1: fruit with red or yellow or green skin and sweet to tart\n"
        "          crisp whitish flesh\n"
        "     2: native Eurasian tree [syn: {orchard apple tree}]\n";
    std::string stored;
    append_shaped_text(stored, "apple", wordnet, TextShape::Wrapped);
    // Both "n 1:" and a bare "2:" count as the start of a sense. The deeper indent under the first
    // one marks the rest of its sentence.
    EXPECT_EQ(lines_of(stored),
              (std::vector<Line>{
                  {kHeadwordStyle, kRed + "apple}"},
                  {kSenseStyle,
                   "n 1: fruit with red or yellow or green skin and sweet to tart crisp "
                   "whitish flesh"},
                  {kSenseStyle, "2: native Eurasian tree [syn: {orchard apple tree}]"},
              }));

    // Short lines stay lines; text that does not start with the headword
    // gets a headword line of its own.
    stored.clear();
    // The text is appended to what is there, which is why the string is cleared first.
    append_shaped_text(stored, "Haus", "house\nbuilding\n", TextShape::Wrapped);
    EXPECT_EQ(lines_of(stored), (std::vector<Line>{{kHeadwordStyle, kRed + "Haus}"},
                                                   {kTextStyle, "house"},
                                                   {kTextStyle, "building"}}));
}

TEST(ShapeText, LongParagraphsAreCutAtSpaces) {
    std::string word = "abcdefghi ";  // 10 bytes
    std::string text;
    // 1,000 words of 10 bytes give 10,000 bytes on one line, which the limit splits into three.
    for (int i = 0; i < 1000; ++i)
        text += word;
    std::string stored;
    append_entry_line(stored, kTextStyle, text);
    std::vector<Line> lines = lines_of(stored);
    ASSERT_EQ(lines.size(), 3u);
    std::string joined;
    for (const Line& l : lines) {
        EXPECT_LE(l.text.size(), kMaxImportedLine);
        // The space at each cut is dropped, so one is put back between the pieces before
        // comparing.
        joined += l.text + " ";
    }
    // The text ends in a space that need not survive, so the comparison leaves out the last byte.
    EXPECT_EQ(joined.substr(0, text.size() - 1), text.substr(0, text.size() - 1));
}

// ---- dictd -------------------------------------------------------------------

TEST(Dictd, Base64Numbers) {
    // The digits run from A = 0 to / = 63 with the highest first, so "BA" is 1 * 64 + 0 = 64. An
    // empty string, '=' padding and a number of eleven digits are refused.
    struct Case {
        const char* digits;
        bool ok;
        std::uint64_t value;
    } cases[] = {{"A", true, 0},  {"B", true, 1},   {"BA", true, 64},
                 {"/", true, 63}, {"+", true, 62},  {"9", true, 61},
                 {"", false, 0},  {"A=", false, 0}, {"BAAAAAAAAAA", false, 0}};
    for (const Case& c : cases) {
        // No case expects 99, so a decoder that reports success without storing a value is caught.
        std::uint64_t v = 99;
        EXPECT_EQ(decode_dictd_number(c.digits, v), c.ok) << c.digits;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.digits;
        }
    }
}

// A dictd index line for the text at [offset, offset + length).
std::string b64(std::uint64_t v) {
    return test::dictd_number(v);
}

// Builds an index and its data together. The offset is the size of the data before the text is
// added, so the index line must come first. A test can also append an index line by hand that
// points at text already there.
struct DictdFixture {
    std::string index, dict;
    void add(const std::string& headword, const std::string& text) {
        index += headword + "\t" + b64(dict.size()) + "\t" + b64(text.size()) + "\n";
        dict += text;
    }
};

TEST(Dictd, ImportMergesHeadwordsAndReadsTheShortName) {
    DictdFixture f;
    f.add("00-database-short", "00-database-short\n     Tiny Test Dictionary\n");
    f.add("apple", "Apple\n   A fruit.\n");
    f.add("caf\xC3\xA9", "Caf\xC3\xA9\n   A place for coffee \xE2\x80\x93 and cake.\n");
    f.add("apple", "Apple\n   The tree.\n");
    auto data = open_dict_data(std::vector<std::uint8_t>(f.dict.begin(), f.dict.end()), "t.dict");
    ASSERT_TRUE(data);
    ImportCollector collector;
    std::string shortName;
    // The double star first takes the opened data out of its result and then follows the pointer
    // it holds.
    Status s = import_dictd(f.index, "t.index", **data, collector, shortName);
    ASSERT_TRUE(s) << s.message();
    // The name is the second line of the database entry, without its indent. That entry does not
    // count as a source entry below.
    EXPECT_EQ(shortName, "Tiny Test Dictionary");
    std::vector<BookEntry> entries = collector.take_entries();
    ASSERT_EQ(entries.size(), 2u);
    // Lower-case keys without punctuation are a stripped index: the
    // headword is taken as the entry writes it.
    EXPECT_EQ(entries[0].headword, "Apple");
    EXPECT_EQ(lines_of(entries[0].text), (std::vector<Line>{{kHeadwordStyle, kRed + "Apple}"},
                                                            {kTextStyle, "A fruit."},
                                                            {kHeadwordStyle, kRed + "Apple}"},
                                                            {kTextStyle, "The tree."}}));
    EXPECT_EQ(entries[1].headword, "Caf\x82");
    EXPECT_EQ(collector.summary().sourceEntries, 3u);
    // The dash in the coffee text is the one character replaced. The headword's é is in the code
    // page, so it is the text that makes this headword count as affected.
    EXPECT_EQ(collector.summary().changes.transliterated, 1u);
    EXPECT_EQ(collector.summary().headwordsAffected, 1u);
}

// The headwords and texts of an import, for the tests below.
std::vector<std::pair<std::string, std::vector<Line>>> imported(const DictdFixture& f,
                                                                std::string* shortName = nullptr) {
    auto data = open_dict_data(std::vector<std::uint8_t>(f.dict.begin(), f.dict.end()), "t.dict");
    EXPECT_TRUE(data);
    ImportCollector collector;
    std::string name;
    Status s = import_dictd(f.index, "t.index", **data, collector, name);
    EXPECT_TRUE(s) << s.message();
    if (shortName)
        *shortName = name;
    std::vector<std::pair<std::string, std::vector<Line>>> out;
    for (BookEntry& e : collector.take_entries())
        out.emplace_back(e.headword, lines_of(e.text));
    // Sorts by unsigned bytes, so capitals come before small letters and code page letters such as
    // 0x82 after both. The tests below pick entries by their place in this order.
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

TEST(Dictd, GcideReadsAsItsMakersMeant) {
    DictdFixture f;
    // Database information, in dictd's and GCIDE's own keys, is not imported.
    f.add("00-database-short",
          "00-database-short\n   The Collaborative International "
          "Dictionary of English v.0.48\n");
    f.add("00-gcide-short",
          "00-database-short\n   The Collaborative International "
          "Dictionary of English v.0.48\n");
    f.add("00-web1913-info", "00-web1913-info\n   About the 1913 Webster.\n");
    f.add("Dog", "Dog \\Dog\\ (d[o^]g), n. [AS. docga.]\n   1. A quadruped. [1913 Webster]\n");
    // "dog" is a word of the compound, so its line points at the compound's
    // text: a stub that joins its twin "Dog".
    const std::string sundog = "Sundog \\Sun\"dog`\\, n.\n   A small rainbow. [1913 Webster]\n";
    f.add("Sundog", sundog);
    // The offset is counted back from the end of the data, so this line must directly follow the
    // one that adds "Sundog".
    f.index += "dog\t" + b64(f.dict.size() - sundog.size()) + "\t" + b64(sundog.size()) + "\n";
    f.add("Abb'e",
          "Abb'e \\Ab\"b['e]`\\ ([.a]b\"b[asl]`), n. [F. abb['e].] [sect] 5, "
          "10[deg], [root]2, [ae]on, [oe], [=a], [\"i], [~e]r, [Obs.]\n");
    // Twins that each have a text, and keys that differ by accents, stay.
    f.add("Mass", "Mass \\Mass\\, n.\n   The service.\n");
    f.add("mass", "mass \\mass\\, n.\n   A quantity.\n");
    f.add("P[^a]te", "P[^a]te, n.\n   Paste.\n");
    f.add("P[^a]t['e]", "P[^a]t['e], n.\n   Pie.\n");
    std::string shortName;
    auto entries = imported(f, &shortName);
    EXPECT_EQ(shortName, "The Collaborative International Dictionary of English v.0.48");
    std::vector<std::string> headwords;
    for (const auto& e : entries)
        headwords.push_back(e.first);
    // The index's ASCII "Abb'e" is spelt as the entry spells it.
    EXPECT_EQ(headwords, (std::vector<std::string>{"Abb\x82", "Dog", "Mass", "P\x83te",
                                                   "P\x83t\x82", "Sundog", "mass"}));
    // The stub leaves a reference to the compound in place of a second copy of its text. In the
    // headword line the pronunciation "d[o^]g" loses its mark, as code page 850 has no such
    // letter.
    EXPECT_EQ(entries[1].second,
              (std::vector<Line>{{kHeadwordStyle, kRed + "Dog} \\Dog\\ (dog), n. [AS. docga.]"},
                                 {kSenseStyle, "1. A quadruped. [1913 Webster]"},
                                 {kTextStyle, "See {Sundog}."}}));
    // é, ï, æ, § and ° stay; what code page 850 lacks gets its close form.
    EXPECT_EQ(entries[0].second[0].text,
              kRed +
                  "Abb\x82} \\Ab\"b\x82`\\ (ab\"ba`), n. [F. abb\x82.] \xF5 5, 10\xF8, ?2, "
                  "\x91on, oe, a, \x8B, er, [Obs.]");
}

TEST(Dictd, StrippedIndexKeysTakeTheHeadwordAsTheEntryWritesIt) {
    DictdFixture f;
    // In a stripped index the database key has lost its hyphens too, and must still be recognised,
    // or it would appear below as a headword.
    f.add("00databaseshort",
          "00-database-short\n   French-English FreeDict Dictionary ver. "
          "0.4.1\n");
    // The key has lost its apostrophe. The importer takes as much of the entry's start as matches
    // the key, here "aujourd'hui", and stops before the pronunciation.
    f.add("aujourdhui",
          "aujourd'hui /o\xCA\x92u\xCA\x80"
          "d\xC9\xA5i/ <adv>\ntoday\n");
    f.add(
        "\xC3\xA9"
        "cole dagriculture",
        "\xC3\xA9"
        "cole d'agriculture /ek/ <n, fem>\n"
        "agricultural school\n");
    // "drucken" and "drücken" differ by a letter and not by punctuation, so they must not merge.
    f.add("drucken", "drucken /dr\xCA\x8Ak\xC9\x99n/ <v>\nto print\n");
    f.add(
        "dr\xC3\xBC"
        "cken",
        "dr\xC3\xBC"
        "cken /dr\xCA\x8Fk\xC9\x99n/ <v>\nto press\n");
    // When the entry does not begin with any form of the key, the key itself remains the headword.
    f.add("oddity", "Something else entirely\nno form of the key\n");
    auto entries = imported(f);
    std::vector<std::string> headwords;
    for (const auto& e : entries)
        headwords.push_back(e.first);
    EXPECT_EQ(headwords, (std::vector<std::string>{"aujourd'hui", "drucken",
                                                   "dr\x81"
                                                   "cken",
                                                   "oddity",
                                                   "\x82"
                                                   "cole d'agriculture"}));
}

TEST(Paragraphs, WrappedProseJoinsAndVerseKeepsItsLines) {
    // Passages as GCIDE (wrapped at 64 columns) and WordNet (68) write them.
    struct Case {
        const char* text;
        // The column at which the source was wrapped, or 0 when it is not known.
        std::size_t width;
        const char* joined;
    } cases[] = {
        // A headword line cut inside its etymology.
        {"Happy \\Hap\"py\\ (h[a^]p\"p[y^]), a. [Compar. {Happier}\n"
         "   (-p[i^]*[~e]r); superl. {Happiest}.] [From {Hap} chance.]\n",
         64,
         "Happy \\Hap\"py\\ (h[a^]p\"p[y^]), a. [Compar. {Happier} (-p[i^]*[~e]r); superl. "
         "{Happiest}.] [From {Hap} chance.]"},
        // Quoted verse keeps its lines; the citation after it joins.
        {"            Bees with smoke and doves with noisome stench\n"
         "            Are from their hives and houses driven away. --Shak.\n"
         "      [1913 Webster]\n",
         64,
         "            Bees with smoke and doves with noisome stench\n"
         "            Are from their hives and houses driven away. --Shak. [1913 Webster]"},
        // A numbered sense wrapped over three lines, then the next sense.
        {"   1. Favored by hap, luck, or fortune; lucky; fortunate;\n"
         "      successful; prosperous; satisfying desire; as, a happy\n"
         "      expedient.\n"
         "   2. Experiencing the effect of favorable fortune.\n",
         64,
         "   1. Favored by hap, luck, or fortune; lucky; fortunate; successful; prosperous; "
         "satisfying desire; as, a happy expedient.\n"
         "   2. Experiencing the effect of favorable fortune."},
        // WordNet's hanging indent, and a word cut at its hyphen.
        {"    n 1: metal supports for logs in a fireplace; \"the andirons were\n"
         "         too hot to touch\" [syn: {andiron}, {firedog}, {dog}, {dog-\n"
         "         iron}]\n"
         "    v 1: go after with the intent to catch\n",
         68,
         "    n 1: metal supports for logs in a fireplace; \"the andirons were too hot to touch\" "
         "[syn: {andiron}, {firedog}, {dog}, {dog-iron}]\n"
         "    v 1: go after with the intent to catch"},
        // Blank lines between paragraphs stay as one.
        {"abbey\n\n\n   A monastery.\n", 64, "abbey\n\n   A monastery."},
        // Without a known width, long lines continue and short ones end.
        {"A line that is long enough to have been wrapped by its writer\n"
         "goes on here.\nShort.\nNext.\n",
         0,
         "A line that is long enough to have been wrapped by its writer goes on here.\n"
         "Short.\nNext."},
    };
    // With a known width, the 64-column cases turn on whether the next word would still have
    // fitted. "   1. Favored by ... fortunate;" has 57 columns and " successful;" would make 69,
    // so the line was wrapped and is joined. The first line of verse also has 57, but " Are" would
    // make just 61, so that break is meant and stays.
    for (const Case& c : cases)
        EXPECT_EQ(join_wrapped_lines(c.text, c.width), c.joined) << c.text;

    std::string gcideLike;
    // Line lengths run from 40 to 64 and each comes up twelve times, so the text has a clear right
    // edge at 64.
    for (int i = 0; i < 300; ++i)
        gcideLike += std::string(static_cast<std::size_t>(40 + i % 25), 'x') + "\n";
    EXPECT_EQ(wrap_width({gcideLike}), 64u);
    // Too few lines to judge gives 0, the unknown width that the last case above passes in.
    EXPECT_EQ(wrap_width({"few\nlines\n"}), 0u);
}

TEST(SenseLabels, MarkersMoveToTheLabelColumnWhileTheyFit) {
    // Writes a line in the style that shaping gives to senses; label_senses looks for markers at
    // the start of such lines.
    auto sense = [](const std::string& text) {
        return std::string("\x1B") + static_cast<char>('9' + kSenseStyle) + text;
    };
    auto line = [](int style, const std::string& text) {
        return std::string("\x1B") + static_cast<char>('9' + style) + text;
    };
    const std::string head = line(kHeadwordStyle,
                                  "\x02"
                                  "1word}");
    // Numbered senses; "1913." is out of sequence and stays text.
    std::vector<BookEntry> entries = {
        {"a", head + sense("1. First.") + sense("2. Second.") + sense("1913. A year.")},
        {"b", head + sense("1. Only.")},
    };
    BookInfo info;
    // "1." and "2." are the two labels. Both entries use the same label for "1.", so a label is
    // stored once for the whole book.
    EXPECT_EQ(label_senses(entries, info), 2u);
    EXPECT_EQ(info.labels[kFirstMarkerStyle], "1.");
    EXPECT_EQ(info.labels[kFirstMarkerStyle + 1], "2.");
    // A marker that moves takes its following space along, and the line gets the style whose label
    // it now is. A marker that stays keeps the sense style.
    EXPECT_EQ(entries[0].text, head + line(kFirstMarkerStyle, "First.") +
                                   line(kFirstMarkerStyle + 1, "Second.") + sense("1913. A year."));
    EXPECT_EQ(entries[1].text, head + line(kFirstMarkerStyle, "Only."));

    // WordNet's markers: too many as a whole, so the part of speech alone.
    std::string wn = head;
    // The markers "n 1:", "v 1:" and "2:" to "60:" make 61 different ones, too many for the label
    // column.
    for (const char* part : {"n", "v"}) {
        wn += sense(std::string(part) + " 1: one");
        for (int k = 2; k <= 60; ++k)
            wn += sense(std::to_string(k) + ": more");
    }
    entries = {{"w", wn}};
    // Starts from an empty BookInfo, so that labels from the step before cannot satisfy the checks
    // below.
    info = BookInfo();
    EXPECT_EQ(label_senses(entries, info), 2u);
    EXPECT_EQ(info.labels[kFirstMarkerStyle], "n");
    EXPECT_EQ(info.labels[kFirstMarkerStyle + 1], "v");
    // Just the "n" moves out. The number stays in front of the text, and lines with a number alone
    // are not changed at all.
    const std::string start = head + line(kFirstMarkerStyle, "1: one") + sense("2: more");
    EXPECT_EQ(entries[0].text.substr(0, start.size()), start);

    // Numbers alone that do not fit stay in the text.
    std::string many = head;
    // Seventy numbers and no part of speech to fall back on, so the entries must come back exactly
    // as they went in.
    for (int k = 1; k <= 70; ++k)
        many += sense(std::to_string(k) + ". sense");
    entries = {{"m", many}};
    info = BookInfo();
    EXPECT_EQ(label_senses(entries, info), 0u);
    EXPECT_EQ(entries[0].text, many);
    EXPECT_EQ(info.labels[kFirstMarkerStyle], "");
}

TEST(Import, TitlesFromTheDictionarysOwnName) {
    // Expected titles for names as dictionaries give them. A leading "The", version notes and
    // general words such as "Dictionary" go, and whole words are dropped from the end when the
    // rest is still long, as in "Oxford Advanced". A word is not cut in the middle: an empty name
    // or one long word gives way to the second argument.
    struct Case {
        const char* name;
        const char* title;
    } cases[] = {
        {"Fixture", "Fixture"},
        {"The Collaborative International Dictionary of English v.0.48", "Collaborative"},
        {"WordNet (r) 3.0 (2006)", "WordNet"},
        {"French-English FreeDict Dictionary ver. 0.4.1", "French-English"},
        {"German - English Ding/FreeDict dictionary ver. 1.9-fd1", "German - English"},
        {"Oxford Advanced Learner's Dictionary 8th", "Oxford Advanced"},
        {"", "stem"},
        {"Averyveryverylongsingleword", "stem"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(import_title(c.name, "stem"), c.title) << c.name;
}

TEST(Dictd, DamagedInputsNameFileAndLine) {
    struct Case {
        std::string index;
        const char* message;
    } cases[] = {
        {"apple\tA\tF\nbroken line\n", "t.index:2: expected headword, offset and length"},
        {"apple\tA\t*\n", "t.index:1: offset or length is not a dictd base64 number"},
        {"apple\tA\tF\npear\tB\tBA\n", "t.index:2: t.dict: entry at offset 1, length 64 runs past"},
    };
    for (const Case& c : cases) {
        // Six bytes of data. Offset A = 0 with length F = 5 fits, while offset B = 1 with length
        // BA = 64 would end at 65.
        std::string dict = "Apple.";
        auto data = open_dict_data(std::vector<std::uint8_t>(dict.begin(), dict.end()), "t.dict");
        ASSERT_TRUE(data);
        ImportCollector collector;
        std::string shortName;
        Status s = import_dictd(c.index, "t.index", **data, collector, shortName);
        ASSERT_FALSE(s) << c.index;
        // A search from the end that may match at position 0 alone tests whether the message
        // starts with the expected text. What follows may vary.
        EXPECT_EQ(s.message().rfind(c.message, 0), 0u) << s.message();
    }
}

// ---- dictzip ---------------------------------------------------------------

// Compresses `text` as dictzip with chunks of `chunkLength` bytes.
std::vector<std::uint8_t> make_dictzip(const std::string& text, std::uint16_t chunkLength) {
    std::vector<std::vector<std::uint8_t>> chunks;
    z_stream z{};
    // Negative window bits ask zlib for raw deflate data without a header of its own, because the
    // gzip header and trailer are written by hand below.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    for (std::size_t at = 0; at < text.size(); at += chunkLength) {
        std::size_t n = std::min<std::size_t>(chunkLength, text.size() - at);
        // The extra bytes leave room for the marker that a flush adds, which the bound for the
        // data itself need not include.
        std::vector<std::uint8_t> out(deflateBound(&z, n) + 16);
        // zlib takes a non-const input pointer, though it does not write through it.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + at));
        z.avail_in = static_cast<uInt>(n);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        bool last = at + n >= text.size();
        // A full flush ends the chunk on a byte boundary and forgets what came before, so each
        // chunk can be unpacked without the earlier ones. The last chunk finishes the stream
        // instead, which makes all chunks together one valid deflate stream.
        EXPECT_NE(deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH), Z_STREAM_ERROR);
        // Cuts the buffer to the bytes written; the size of each chunk goes into the table below.
        out.erase(out.begin() + (z.next_out - out.data()), out.end());
        chunks.push_back(out);
    }
    deflateEnd(&z);
    ByteWriter w;
    w.raw(std::string("\x1F\x8B\x08\x0C", 4));  // FEXTRA and FNAME
    w.u32le(0);
    w.u8(2);
    w.u8(3);
    // The length of the whole extra field: 4 bytes for the subfield's name and length, 6 for
    // version, chunk length and chunk count, then 2 for each chunk. With 16 chunks that is 42, and
    // the subfield's own length below is 38.
    w.u16le(static_cast<std::uint16_t>(10 + 2 * chunks.size()));
    w.raw("RA");
    w.u16le(static_cast<std::uint16_t>(6 + 2 * chunks.size()));
    w.u16le(1);
    w.u16le(chunkLength);
    w.u16le(static_cast<std::uint16_t>(chunks.size()));
    for (const auto& c : chunks)
        w.u16le(static_cast<std::uint16_t>(c.size()));
    // Seven bytes: the six letters of the name and the zero byte that ends it.
    w.raw(std::string("t.dict", 7));
    for (const auto& c : chunks)
        w.raw(c);
    // The gzip trailer holds the checksum and the size of the unpacked text, not of the compressed
    // bytes.
    uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    w.u32le(static_cast<std::uint32_t>(crc));
    w.u32le(static_cast<std::uint32_t>(text.size()));
    return w.bytes();
}

std::string sample_text(std::size_t n) {
    // A fixed seed and a plain remainder give the same text on every platform; the standard
    // distributions would not promise that.
    std::mt19937 rng(7);
    std::string s;
    const char* words[] = {"apple ", "pear ", "quince\n", "medlar ", "sorb, "};
    while (s.size() < n)
        s += words[rng() % 5];
    // The last word may have run over, so the text is cut to exactly n bytes.
    s.resize(n);
    return s;
}

TEST(Dictzip, RandomAccessAcrossChunkBoundaries) {
    const std::string text = sample_text(1000);
    // 1,000 bytes in chunks of 64 make 15 full chunks and a last one of 40, so the short chunk at
    // the end is read as well.
    auto data = open_dict_data(make_dictzip(text, 64), "t.dict.dz");
    ASSERT_TRUE(data) << data.status().message();
    std::mt19937 rng(3);
    for (int i = 0; i < 300; ++i) {
        std::size_t offset = rng() % text.size();
        // The added 1 lets a read end exactly at the end of the text, and also allows a length of
        // 0.
        std::size_t length = rng() % (text.size() - offset + 1);
        std::string got;
        ASSERT_TRUE((*data)->read(offset, length, got)) << offset << "+" << length;
        ASSERT_EQ(got, text.substr(offset, length)) << offset << "+" << length;
    }
    std::string got;
    // 990 + 11 is one byte past the end. The next line starts past the end, which is refused even
    // though it asks for nothing.
    EXPECT_FALSE((*data)->read(990, 11, got));
    EXPECT_FALSE((*data)->read(1001, 0, got));

    // A plain gzip file without a chunk table is read whole.
    std::vector<std::uint8_t> plain = make_dictzip(text, 64);
    // The chunks form one deflate stream, so gunzip can unpack the same bytes from start to end.
    auto whole = gunzip(plain, "t.gz");
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, text);
}

TEST(Dictzip, DamagedFilesFailWithoutCrashing) {
    const std::string text = sample_text(700);
    const std::vector<std::uint8_t> good = make_dictzip(text, 100);
    // False when the file is refused, when the read fails and when the text differs; the
    // truncation check below accepts any of the three.
    auto read_all = [&](std::vector<std::uint8_t> bytes) {
        auto data = open_dict_data(std::move(bytes), "t.dict.dz");
        if (!data)
            return false;
        std::string got;
        return (*data)->read(0, text.size(), got) && got == text;
    };
    // Without this, a read_all that failed on everything would let the loop below pass.
    ASSERT_TRUE(read_all(good));
    // Every shorter file that lacks more than the eight bytes of the trailer, down to an empty
    // one.
    for (std::size_t n = 0; n + 8 < good.size(); ++n)
        EXPECT_FALSE(read_all(std::vector<std::uint8_t>(good.begin(), good.begin() + n))) << n;
    // Every flipped bit is refused as damage, naming the file and offset, or
    // lies where it changes nothing read (the time stamp, the file name).
    std::size_t refused = 0;
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<std::uint8_t> bad = good;
            bad[at] ^= static_cast<std::uint8_t>(1 << bit);
            auto data = open_dict_data(bad, "t.dict.dz");
            if (!data) {
                ++refused;
                EXPECT_NE(data.status().message().find("t.dict.dz: damaged input at offset "),
                          std::string::npos)
                    << data.status().message();
                continue;
            }
            std::string got;
            // A flip that is accepted must not have touched the text. Reading back something
            // different without an error is the outcome this loop looks for.
            EXPECT_TRUE((*data)->read(0, text.size(), got) && got == text)
                << "flip at " << at << " bit " << bit << " read back changed text";
        }
    }
    // There are eight flips to a byte, so this asks that more than seven eighths of them be
    // refused.
    EXPECT_GT(refused, good.size() * 7);
    // Bytes after the trailer are refused as well.
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(open_dict_data(longer, "t.dict.dz"));
    // A chunk table that promises more than the file holds.
    std::vector<std::uint8_t> lying = good;
    // The first entry of the chunk table: 10 bytes of fixed header, 2 for the extra length, 4 of
    // subfield header and 6 for version, chunk length and count put it at byte 22. The two bytes,
    // low one first, make 0x7FFF, a chunk of 32,767 bytes.
    lying[10 + 2 + 4 + 6] = 0xFF;
    lying[10 + 2 + 4 + 7] = 0x7F;
    auto opened = open_dict_data(lying, "t.dict.dz");
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.status().message().find("runs past the end of the file"), std::string::npos);
}

TEST(Dictzip, DamagedDataFailsTheImportNamingFileAndOffset) {
    test::ScratchDir dir;
    const std::string text = "apple\n   A fruit.\n" + sample_text(2000);
    std::vector<std::uint8_t> dz = make_dictzip(text, 512);
    dz[dz.size() / 2] ^= 0x10;
    // S is 18 in dictd's base64, the length of the apple text. The entry needs only the first 18
    // bytes, but damage in the middle of the file must still fail the import.
    const std::string index = dir.write("d.index", "apple\tA\tS\n");
    const std::string dict = dir.file("d.dict.dz");
    dir.write("d.dict.dz", std::string(dz.begin(), dz.end()));
    auto run = test::vlx({"import", "dictd", index, dict, "-o", dir.file("d.vlx")});
    // Run through the command itself, to check that the error reaches the user with the full path,
    // that the exit code is 3 and that no book is left behind.
    EXPECT_EQ(run.code, 3);
    EXPECT_NE(run.err.find(dict + ": damaged input at offset "), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("d.vlx")));
}

// ---- StarDict --------------------------------------------------------------

TEST(Stardict, HtmlReducedToText) {
    // Line breaks, paragraphs and list items become line feeds, and runs of spaces shrink to one.
    // The contents of style, script and comments vanish with their tags, while an unknown entity
    // or a bare '&' stays as written. A tag that is never closed swallows the rest.
    struct Case {
        const char* html;
        const char* text;
    } cases[] = {
        {"<b>bold</b> text", "bold text"},
        {"one<br>two<BR/>three", "one\ntwo\nthree"},
        {"<p>para one</p><p>para   two</p>", "para one\npara two"},
        {"a &amp; b &lt;c&gt; &eacute;&#233;&#x00E9; &bogus; &",
         "a & b <c> \xC3\xA9\xC3\xA9\xC3\xA9 &bogus; &"},
        {"<style>p{}</style><script>x<y</script>kept<!-- gone -->", "kept"},
        {"unclosed <tag", "unclosed"},
        {"<ul><li>first</li><li>second</li></ul>", "first\nsecond"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(html_to_text(c.html), c.text) << c.html;
}

// Builds the .idx and the data together. An index record is the word, a zero byte, the offset and
// the size, both with the high byte first. Set `wide` before the first add and put
// idxoffsetbits=64 in the .ifo, or the reader will split the records in the wrong places.
struct StardictFixture {
    std::string ifo;
    std::vector<std::uint8_t> idx;
    std::string dict;
    bool wide = false;
    void add(const std::string& word, const std::string& data) {
        idx.insert(idx.end(), word.begin(), word.end());
        idx.push_back(0);
        ByteWriter w;
        // A 64-bit offset is written as a high half of zero and the low half below. The size stays
        // at 32 bits.
        if (wide)
            w.u32be(0);
        w.u32be(static_cast<std::uint32_t>(dict.size()));
        w.u32be(static_cast<std::uint32_t>(data.size()));
        idx.insert(idx.end(), w.bytes().begin(), w.bytes().end());
        dict += data;
    }
};

TEST(Stardict, TypedFieldsAndSameTypeSequence) {
    // Without sametypesequence: each field led by its type; a binary field
    // (upper case) with its size is skipped.
    StardictFixture f;
    f.wide = true;
    f.ifo =
        "StarDict's dict ifo file\nversion=3.0.0\nbookname=Fruit\nwordcount=2\n"
        "idxoffsetbits=64\n";
    // The strings hold zero bytes, so their lengths are given. The 't' field is the pronunciation,
    // shown in square brackets. 'W' is followed by a 4-byte size of 3 and its three bytes, which
    // must be skipped by that size, as binary data has no end mark.
    f.add("pear", std::string("tpe\xC9\x99r\0", 7) + std::string("W\0\0\0\3abc", 8) +
                      std::string("h<i>A</i> fruit.<br>Sweet.\0", 27));
    f.add("Pear", std::string("mAnother sense.\0", 16));
    auto info = parse_stardict_ifo(f.ifo, "t.ifo");
    ASSERT_TRUE(info) << info.status().message();
    EXPECT_EQ(info->bookname, "Fruit");
    auto data = open_dict_data(std::vector<std::uint8_t>(f.dict.begin(), f.dict.end()), "t.dict");
    ASSERT_TRUE(data);
    ImportCollector collector;
    Status s = import_stardict(*info, f.idx, "t.idx", **data, collector);
    ASSERT_TRUE(s) << s.message();
    std::vector<BookEntry> entries = collector.take_entries();
    // "pear" and "Pear" differ in case and stay two entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(lines_of(entries[0].text), (std::vector<Line>{{kHeadwordStyle, kRed + "pear}"},
                                                            {kTextStyle, "[peer]"},
                                                            {kTextStyle, "A fruit."},
                                                            {kTextStyle, "Sweet."}}));
    // The schwa in the pronunciation became a plain e, which is why the line reads "[peer]".
    EXPECT_EQ(collector.summary().changes.transliterated, 1u);

    // With sametypesequence=m the last field runs to the end of the entry;
    // the same headword twice is one entry with one headword line.
    StardictFixture g;
    g.ifo = "StarDict's dict ifo file\nbookname=Plain\nsametypesequence=m\n";
    // The type is given once in the .ifo, so the data has neither a type letter nor a closing zero
    // byte.
    g.add("fig", "A soft fruit.");
    g.add("fig", "A small tree.");
    info = parse_stardict_ifo(g.ifo, "t.ifo");
    ASSERT_TRUE(info);
    data = open_dict_data(std::vector<std::uint8_t>(g.dict.begin(), g.dict.end()), "t.dict");
    ImportCollector plain;
    ASSERT_TRUE(import_stardict(*info, g.idx, "t.idx", **data, plain));
    entries = plain.take_entries();
    ASSERT_EQ(entries.size(), 1u);
    // An empty line separates the two texts, and the second gets no headword line of its own.
    EXPECT_EQ(lines_of(entries[0].text), (std::vector<Line>{{kHeadwordStyle, kRed + "fig}"},
                                                            {kTextStyle, "A soft fruit."},
                                                            {kTextStyle, ""},
                                                            {kTextStyle, "A small tree."}}));
}

TEST(Stardict, DamagedFilesNameTheOffset) {
    auto info =
        parse_stardict_ifo("StarDict's dict ifo file\nwordcount=1\nsametypesequence=m\n", "t.ifo");
    ASSERT_TRUE(info);
    StardictFixture f;
    f.add("fig", "A fruit.");
    std::string dict = f.dict;
    struct Case {
        std::vector<std::uint8_t> idx;
        const char* message;
    } cases[] = {
        {std::vector<std::uint8_t>(f.idx.begin(), f.idx.end() - 1),
         "t.idx: entry at offset 0 runs past the end of the file"},
        {[&] {
             auto v = f.idx;
             // The last byte is the lowest one of the size, so the size goes from 8 to 127, far
             // past the 8 bytes of data.
             v.back() = 0x7F;
             return v;
         }(),
         "t.idx: entry at offset 0: t.dict: entry at offset 0, length 127 runs past"},
        {[&] {
             auto v = f.idx;
             // The same record twice, each of them valid, so it is just the count that disagrees
             // with wordcount=1.
             v.insert(v.end(), f.idx.begin(), f.idx.end());
             return v;
         }(),
         "t.idx: holds 2 entries, the .ifo says 1"},
    };
    for (const Case& c : cases) {
        auto data = open_dict_data(std::vector<std::uint8_t>(dict.begin(), dict.end()), "t.dict");
        ImportCollector collector;
        Status s = import_stardict(*info, c.idx, "t.idx", **data, collector);
        ASSERT_FALSE(s) << c.message;
        EXPECT_EQ(s.message().rfind(c.message, 0), 0u) << s.message();
    }
    EXPECT_FALSE(parse_stardict_ifo("not an ifo\n", "t.ifo"));
    // An offset width of 48 is refused when the .ifo is read, before any index record could be
    // split by it.
    EXPECT_FALSE(parse_stardict_ifo("StarDict's dict ifo file\nidxoffsetbits=48\n", "t.ifo"));
}

// ---- JSON lines -------------------------------------------------------------

TEST(Jsonl, RecordsMergeAndKeepTheirLines) {
    // An escaped é and one written as UTF-8 are the same headword, so the two records merge. The
    // blank line is skipped, as are unknown keys with whatever they hold, and "text" may come
    // before "headword". The last record has an empty text, which is allowed.
    const std::string file =
        "{\"headword\": \"caf\\u00e9\", \"text\": \"A small restaurant.\\nSee also bistro.\"}\n"
        "\n"
        "{\"id\": 7, \"tags\": [\"x\", {\"y\": null}], \"text\": \"Coffee.\", "
        "\"headword\": \"caf\xC3\xA9\"}\n"
        "{\"headword\": \"smile \\ud83d\\ude00\", \"text\": \"\"}\n";
    ImportCollector collector;
    Status s = import_jsonl(file, "t.jsonl", collector);
    ASSERT_TRUE(s) << s.message();
    std::vector<BookEntry> entries = collector.take_entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].headword, "caf\x82");
    EXPECT_EQ(lines_of(entries[0].text), (std::vector<Line>{{kHeadwordStyle, kRed + "caf\x82}"},
                                                            {kTextStyle, "A small restaurant."},
                                                            {kTextStyle, "See also bistro."},
                                                            {kTextStyle, ""},
                                                            {kTextStyle, "Coffee."}}));
    // The two escapes form a surrogate pair and so a single character: one '?' and one loss, not
    // two.
    EXPECT_EQ(entries[1].headword, "smile ?");
    EXPECT_EQ(collector.summary().changes.lost, 1u);
    EXPECT_EQ(collector.summary().headwordsAffected, 1u);
}

TEST(Jsonl, ParseErrorsNameLineAndColumn) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"[1]", "t.jsonl:2: column 1: expected '{'"},
        {"{\"headword\": \"a\"}", "t.jsonl:2: no \"text\""},
        {"{\"text\": \"a\"}", "t.jsonl:2: no \"headword\""},
        {"{\"headword\": 5, \"text\": \"a\"}",
         "t.jsonl:2: column 14: \"headword\" must be a string"},
        {"{\"headword\": \"a\" \"text\": \"b\"}", "t.jsonl:2: column 18: expected ',' or '}'"},
        {"{\"headword\": \"a\\q\", \"text\": \"b\"}", "t.jsonl:2: column 17: unknown escape \\q"},
        {"{\"headword\": \"a\\ud800\", \"text\": \"b\"}",
         "t.jsonl:2: column 22: unpaired surrogate"},
        {"{\"headword\": \"unclosed", "t.jsonl:2: column 23: string is not closed"},
        {"{\"headword\": \"a\", \"text\": \"b\"} x", "t.jsonl:2: column 32: more after the object"},
        {"{\"headword\": \"a\", \"text\": \"b\", \"n\": tru}",
         "t.jsonl:2: column 37: expected a value"},
    };
    for (const Case& c : cases) {
        std::string file = "{\"headword\": \"ok\", \"text\": \"fine\"}\n" + std::string(c.line);
        ImportCollector collector;
        Status s = import_jsonl(file, "t.jsonl", collector);
        ASSERT_FALSE(s) << c.line;
        EXPECT_EQ(s.message().rfind(c.message, 0), 0u) << s.message();
    }
    // Deep nesting is refused, not recursed into without end.
    std::string deep = "{\"headword\": \"a\", \"text\": \"b\", \"n\": " + std::string(10000, '[');
    ImportCollector collector;
    EXPECT_FALSE(import_jsonl(deep, "t.jsonl", collector));
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// Random damage to every input of every importer ends in an error or in
// some book entries, never in a crash or a read outside the input.
TEST(ImportDamage, MutatedInputsFailSoftly) {
    // A fixed seed makes the damage the same in every run, so a crash can be reproduced.
    std::mt19937 rng(2024);
    // Takes the string by value, so each round starts again from the undamaged input. Between one
    // and four edits are made.
    auto mutate = [&](std::string s) {
        int edits = 1 + static_cast<int>(rng() % 4);
        // An earlier edit may have emptied the string, and a remainder by a size of 0 would be
        // undefined.
        for (int e = 0; e < edits && !s.empty(); ++e) {
            std::size_t at = rng() % s.size();
            switch (rng() % 3) {
                case 0:
                    s[at] = static_cast<char>(rng());
                    break;
                case 1:
                    // Removes up to eight bytes; erase stops by itself at the end of the string.
                    s.erase(at, 1 + rng() % 8);
                    break;
                default:
                    // Cuts the input off at a random place, which may be its very start.
                    s.resize(at);
            }
        }
        return s;
    };

    DictdFixture d;
    d.add("apple", "Apple\n   1. A fruit.\n");
    d.add("pear", "Pear\n   A fruit \xE2\x80\x94 sweet.\n");
    StardictFixture sd;
    // Two typed fields, as the .ifo below has no sametypesequence. Damage can thus hit the type
    // letters and the closing zero bytes as well as the text.
    sd.add("fig", std::string("mA fruit.\0", 10) + std::string("h<b>Soft</b>\0", 13));
    const std::string ifo = "StarDict's dict ifo file\nbookname=F\nwordcount=1\n";
    const std::string jsonl =
        "{\"headword\": \"a\\u00e9\", \"text\": \"b\\nc\", \"x\": [1, {\"y\": null}]}\n";
    for (int round = 0; round < 500; ++round) {
        {
            std::string dict = mutate(d.dict);
            auto data =
                open_dict_data(std::vector<std::uint8_t>(dict.begin(), dict.end()), "t.dict");
            // Plain dictionary data has no structure of its own to check, so opening it must
            // succeed here. Damage shows later, when an index line asks for a range that the data
            // does not have.
            ASSERT_TRUE(data);
            ImportCollector c;
            std::string name;
            (void)import_dictd(mutate(d.index), "t.index", **data, c, name);
            (void)c.take_entries();
        }
        {
            auto info = parse_stardict_ifo(mutate(ifo), "t.ifo");
            // The edits work on strings, so the index bytes are copied into one and back into a
            // vector for the import.
            std::string idx(sd.idx.begin(), sd.idx.end());
            idx = mutate(idx);
            std::string dict = mutate(sd.dict);
            auto data =
                open_dict_data(std::vector<std::uint8_t>(dict.begin(), dict.end()), "t.dict");
            ImportCollector c;
            // A damaged .ifo may be refused, and then there is nothing to import in this round.
            // The results are discarded throughout: an error and a set of entries are both
            // acceptable, and what counts is that the call returns.
            if (info && data)
                (void)import_stardict(*info, std::vector<std::uint8_t>(idx.begin(), idx.end()),
                                      "t.idx", **data, c);
        }
        {
            ImportCollector c;
            (void)import_jsonl(mutate(jsonl), "t.jsonl", c);
        }
    }
}

}  // namespace
}  // namespace quillon
