// vlx import dsl: the fixture of our own in every encoding a DSL file comes
// in, the headword and markup rules, labels, and damaged input.

#include <gtest/gtest.h>
#include <zlib.h>

#include "bookdata/codepage.h"
#include "tools/vlx/dsl_headword.h"
#include "tools/vlx/dsl_markup.h"
#include "vlx_test_support.h"

namespace quillon {
namespace {

using test::gzipped;
using test::ScratchDir;
using test::utf16;
using test::vlx;

const std::string kFixtures = std::string(QUILLON_SOURCE_DIR) + "/tests/vlx/fixtures/";

// Expects lines that end in a bare newline: "a\nb" becomes "a\r\nb", but text that already has CR
// LF would come out with two carriage returns.
std::string crlf(std::string_view s) {
    std::string out;
    for (char c : s)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// The separator after each entry makes the borders between entries part of the comparison, so a
// line that moved to the next entry is noticed.
std::string all_entries(const std::string& book, bool json = false) {
    return test::printed_entries(book, json, "--\n");
}

TEST(DslImport, FixtureReadsAsTheSourceMeansIt) {
    ScratchDir dir;
    std::string src = dir.write("sample.dsl", test::read_file(kFixtures + "sample.dsl"));
    // The command line below names only sample.dsl; this second file simply lies beside it under
    // the matching name.
    dir.write("sample_abrv.dsl", test::read_file(kFixtures + "sample_abrv.dsl"));
    auto r = vlx({"import", "dsl", src, "-o", dir.file("s.vlx")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("6 headwords"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("; 1 media file left out"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("4 labels for senses"), std::string::npos) << r.out;
    // Headwords sorted as the index gives them; optional parts make two
    // keys, unsorted parts none, several headword lines share the card.
    EXPECT_EQ(all_entries(dir.file("s.vlx")),
              "\tcolor\n\tSee colour.\n--\n"
              "\tcolo(u)r\n\tcolour 'kule\nnoun\tFarbe\n"
              "\t  a bright colour -- eine helle Farbe\nverb\tf\xC3\xA4rben\n"
              "\t  see also hue and tint\n--\n"
              "\tto go, goes\n1)\tgehen intr\n2)\tfahren (mit dem Auto)\n"
              "\t  irregular: went, gone\n\tgo on\n\tweitermachen\n--\n"
              "\tgo on\n\tweitermachen\n--\n"
              "\tgoes\n\tSee go.\n--\n"
              "\thue\nnoun\tFarbton [veraltet] T\xC3\xB6nung\n\t  ? Malerei\n--\n");
    // References are magenta stretches, labels within a line blue ones.
    std::string json = all_entries(dir.file("s.vlx"), true);
    // The numbers are the colours as JSON gives them: 4 for a reference, 2 for a label inside a
    // line and 0 for plain text.
    EXPECT_NE(json.find(R"({"text":"hue","colour":4},{"text":" and ","colour":0},)"
                        R"({"text":"tint","colour":4})"),
              std::string::npos);
    EXPECT_NE(json.find(R"({"text":"intr","colour":2})"), std::string::npos);
    EXPECT_NE(json.find(R"({"text":"go on","colour":4})"), std::string::npos);
    auto info = vlx({"info", dir.file("s.vlx")});
    EXPECT_NE(info.out.find("title: Sample\n"), std::string::npos) << info.out;
}

TEST(DslImport, EveryEncodingGivesTheSameBook) {
    ScratchDir dir;
    const std::string utf8 = test::read_file(kFixtures + "sample.dsl");
    // The reference result comes from the same importer, reading plain UTF-8 with bare newlines.
    // The test therefore shows that the encodings agree with each other, while the fixture test
    // above checks what the entries say.
    const std::string want = [&] {
        vlx({"import", "dsl", dir.write("plain.dsl", utf8), "-o", dir.file("plain.vlx")});
        return all_entries(dir.file("plain.vlx"), true);
    }();
    // The exit code of the reference import is not looked at, so this guards against comparing one
    // empty result with another.
    ASSERT_FALSE(want.empty());
    // The UTF-16 cases cover both byte orders, and "le.dsl" has no byte order mark, so its
    // encoding has to be recognised from the text itself. The last case is compressed on top of
    // UTF-16.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"le-bom-crlf.dsl", "\xFF\xFE" + utf16(crlf(utf8), true)},
        {"le.dsl", utf16(utf8, true)},
        {"be-bom.dsl", "\xFE\xFF" + utf16(utf8, false)},
        {"utf8-bom-crlf.dsl", "\xEF\xBB\xBF" + crlf(utf8)},
        {"dz.dsl.dz", gzipped("\xFF\xFE" + utf16(utf8, true))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string book = dir.file(std::string(c.name) + ".vlx");
        auto r = vlx({"import", "dsl", dir.write(c.name, c.bytes), "-o", book});
        ASSERT_EQ(r.code, 0) << r.err;
        // Compared as JSON, so styles, labels and colours have to agree as well as the words.
        EXPECT_EQ(all_entries(book, true), want);
    }
}

TEST(DslImport, HeadwordsShowAndKeyAsTheFormatSays) {
    // "shown" is the headword as the entry prints it, "keys" the words it is found under. A part
    // in braces is shown but not keyed: "{to }go" shows "to go" and is found under "go". A
    // headword wholly in braces has no key at all.
    struct Case {
        std::string written, shown;
        std::vector<std::string> keys;
    } cases[] = {
        {"colo(u)r", "colo(u)r", {"colour", "color"}},
        {"{to }go", "to go", {"go"}},
        {"go {(}somewhere{)}", "go (somewhere)", {"go somewhere"}},
        {"a(b)c(d)", "a(b)c(d)", {"abcd", "acd", "abc", "ac"}},
        {"\\(not\\) optional \\{x\\}", "(not) optional {x}", {"(not) optional {x}"}},
        {"stress[']e[/']d  twice ", "stressed twice", {"stressed twice"}},
        {"open (paren", "open (paren", {"open (paren"}},
        {"(all)", "(all)", {"all"}},
        {"{only unsorted}", "only unsorted", {}},
    };
    for (const Case& c : cases) {
        DslHeadword h = parse_dsl_headword(c.written);
        EXPECT_EQ(h.shown, c.shown) << c.written;
        // The vectors are compared in order. The key with an optional part comes before the one
        // without it, and the first part changes fastest: "a(b)c(d)" gives abcd, acd, abc, ac.
        // "(all)" gives one key only, since leaving the part out would leave nothing.
        EXPECT_EQ(h.keys, c.keys) << c.written;
    }
}

TEST(DslImport, MarkupReducesToMarginLabelAndRuns) {
    using K = DslRunKind;
    // A [p] label that opens the line becomes the line's label; one that comes after other text
    // stays in the runs as a Label. So "[m1]1) big [p]coll[/p]" has an empty label and two runs.
    struct Case {
        std::string line;
        int margin;
        std::string label;
        std::vector<std::pair<std::string, K>> runs;
        // Cases that leave this out expect no media files.
        std::size_t media = 0;
    } cases[] = {
        {"[m2][p]adj[/p] [b]big[/b]", 2, "adj", {{"big", K::Text}}},
        {"[m1]1) big [p]coll[/p]", 1, "", {{"1) big ", K::Text}, {"coll", K::Label}}},
        {"[m1][c][p]n[/p][/c] x", 1, "n", {{"x", K::Text}}},
        {"see <<hue>> [ref]tint[/ref]",
         0,
         "",
         {{"see ", K::Text}, {"hue", K::Reference}, {" ", K::Text}, {"tint", K::Reference}}},
        {"\\[1\\] \\<\\<no\\>\\> a\\~b", 0, "", {{"[1] <<no>> a~b", K::Text}}},
        {"~s and ^~", 0, "", {{"Gos and go", K::Text}}},
        {"[s]a.wav[/s] [s]b.jpg[/s] said", 0, "", {{"said", K::Text}}, 2},
        {"[b]open [i]never closed", 0, "", {{"open never closed", K::Text}}},
        {"[/i]stray[/b] [c red]red[/c]", 0, "", {{"stray ", K::Text}, {"red", K::Label}}},
        {"{braces} [unknown x=1]kept[/unknown] [", 0, "", {{"(braces) kept [", K::Text}}},
        {"[m1][p]n[/p]", 1, "n", {}},
    };
    for (const Case& c : cases) {
        // "Go" is the headword that replaces a tilde. "^~" also switches the case of its first
        // letter, so "~s and ^~" reads "Gos and go", while an escaped tilde stays as it is.
        DslLine l = parse_dsl_line(c.line, "Go");
        EXPECT_EQ(l.margin, c.margin) << c.line;
        EXPECT_EQ(l.label, c.label) << c.line;
        std::vector<std::pair<std::string, K>> runs;
        // Copied into pairs because these can be compared and printed by the test library as they
        // are.
        for (const DslRun& r : l.runs)
            runs.emplace_back(r.text, r.kind);
        EXPECT_EQ(runs, c.runs) << c.line;
        EXPECT_EQ(l.media, c.media) << c.line;
    }
}

TEST(DslImport, LabelsStayInTheTextWhenTheirSetDoesNotFit) {
    ScratchDir dir;
    std::string src = "#NAME \"Many labels\"\n\n";
    // Sixty cards, each with a label of its own, l0 to l59, are more than the book has room for.
    for (int i = 0; i < 60; ++i)
        src += "word" + std::to_string(i) + "\n\t[m1][p]l" + std::to_string(i) + "[/p] text\n";
    auto r = vlx({"import", "dsl", dir.write("many.dsl", src), "-o", dir.file("m.vlx")});
    ASSERT_EQ(r.code, 0) << r.err;
    // It is all or nothing: when the set does not fit, no label is kept as such, not even the
    // first ones.
    EXPECT_NE(r.out.find("0 labels for senses"), std::string::npos) << r.out;
    // The label "l7" has become a blue run at the head of its line, and the line has the
    // unlabelled style 9.
    auto e = vlx({"entry", dir.file("m.vlx"), "--word", "word7", "--json"});
    EXPECT_NE(e.out.find(R"({"style":9,"label":"","runs":[{"text":"l7","colour":2},)"
                         R"({"text":" text","colour":0}]})"),
              std::string::npos)
        << e.out;
}

TEST(DslImport, DamagedFilesFailAndBadCardsAreSkipped) {
    ScratchDir dir;
    const std::string utf16le = "\xFF\xFE" + utf16("#NAME \"x\"\n\nword\n\ttext\n", true);
    // A truncated UTF-16 file and a damaged dictzip fail naming the offset.
    auto odd = vlx({"import", "dsl", dir.write("odd.dsl", utf16le.substr(0, utf16le.size() - 1)),
                    "-o", dir.file("o.vlx")});
    EXPECT_EQ(odd.code, 3);
    // The whole file is 46 bytes, a 2-byte mark and 22 characters of 2 bytes each. Without its
    // last byte, the final character is a single byte at offset 44.
    EXPECT_NE(odd.err.find("odd.dsl: damaged input at offset 44: the UTF-16 text ends"),
              std::string::npos)
        << odd.err;
    std::string dz = gzipped(utf16le);
    // A gzip file ends with the CRC-32 and the length, 4 bytes each, so the sixth byte from the
    // end lies within the CRC. The compressed data and the length stay intact, and only the
    // checksum can reveal the damage.
    dz[dz.size() - 6] ^= 0x55;  // the CRC-32
    auto crc = vlx({"import", "dsl", dir.write("bad.dsl.dz", dz), "-o", dir.file("c.vlx")});
    EXPECT_EQ(crc.code, 3);
    EXPECT_NE(crc.err.find("bad.dsl.dz: damaged input at offset"), std::string::npos) << crc.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.vlx")) ||
                 std::filesystem::exists(dir.file("c.vlx")));

    // A card with bytes that are not UTF-8, text before any headword and a
    // headword without text are left out with warnings naming their lines.
    const std::string src =
        "#NAME \"x\"\n\tstray text\ngood\n\tfine\n#INCLUDE \"more.dsl\"\nbad\n\tnot \xFF utf-8\n"
        "lonely\n";
    auto r = vlx({"import", "dsl", dir.write("mixed.dsl", src), "-o", dir.file("m.vlx")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("mixed.dsl:2: text before any headword; left out"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("mixed.dsl:7: not text in the file's encoding; the card is left out"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("mixed.dsl:8: a headword without a card; left out"), std::string::npos)
        << r.err;
    // The #INCLUDE line between the cards neither ends the import nor adds text to the card before
    // it.
    EXPECT_EQ(all_entries(dir.file("m.vlx")), "\tgood\n\tfine\n--\n");

    // In UTF-16, half a surrogate pair is no character: its card goes.
    std::string halves = "\xFF\xFE" + utf16("one\n\ttext\ntwo\n\t", true) +
                         std::string("\x00\xD8", 2) + utf16(" lone\nthree\n\tok\n", true);
    auto h = vlx({"import", "dsl", dir.write("halves.dsl", halves), "-o", dir.file("h.vlx")});
    ASSERT_EQ(h.code, 0) << h.err;
    // The two bytes 00 D8 are the high surrogate D800 in little-endian order, followed by a space
    // instead of its other half. They stand on the fourth line, the text of "two".
    EXPECT_NE(h.err.find("halves.dsl:4: not text in the file's encoding"), std::string::npos)
        << h.err;
    // Only the damaged card is dropped; reading goes on at the right place, and "three" after it
    // arrives whole.
    EXPECT_EQ(all_entries(dir.file("h.vlx")), "\tone\n\ttext\n--\n\tthree\n\tok\n--\n");
}

}  // namespace
}  // namespace quillon
