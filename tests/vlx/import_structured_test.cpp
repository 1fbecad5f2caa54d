// vlx import xdxf, tei and wiktionary: our fixtures (tests/vlx/fixtures/)
// imported end to end and read back as the entry window shows them, the
// damaged and hostile inputs they refuse, and the explicit sense markers
// these importers hand to the label column.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <fstream>
#include <thread>

#include "bookdata/codepage.h"
#include "tools/vlx/cli.h"
#include "tools/vlx/import_book.h"
#include "tools/vlx/sense_labels.h"
#include "vlx_test_support.h"

namespace quillon {
namespace {

using test::gzipped;
using test::ScratchDir;
using test::utf16;
using test::vlx;

// The path starts from the source directory set at build time, so the tests do not depend on the
// directory they are run from.
std::string fixture(const std::string& name) {
    return std::string(QUILLON_SOURCE_DIR) + "/tests/vlx/fixtures/" + name;
}

// One expected lookup. SummaryAndWarningsNameTheFileAndLine uses the same struct differently:
// there `word` holds the warning to look for and `shown` stays empty.
struct EntryCase {
    const char* kind;
    const char* file;
    const char* word;
    const char* shown;  // vlx entry's lines: label, tab, text
};

// The expected strings are the complete output of vlx entry, so a stray blank line or a label on
// the wrong line fails too. A line without a label starts with the tab.
TEST(ImportStructured, FixturesReadAsTheSourceMeansThem) {
    const EntryCase cases[] = {
        // XDXF's visual form: the source's lines, the keys' line the
        // headword line; several keys, optional parts (colo(u)r), Windows-1252
        // and CRLF; sense numbers in the label column.
        {"xdxf", "fruit-visual.xdxf", "apple",
         "\tapple [\xC3\xA6pl]\n\tn\n1)\tpomme; see also pear\n2)\tpommier\n\tan apple a day\n"},
        {"xdxf", "fruit-visual.xdxf", "colour",
         "\tcolour, color, hue\n\tcouleur -- teinte (vive)\n"},
        {"xdxf", "fruit-visual.xdxf", "color", "\tcolor\n\tSee colour.\n"},
        {"xdxf", "fruit-visual.xdxf", "hue", "\thue\n\tSee colour.\n"},
        {"xdxf", "fruit-visual.xdxf", "caf\xC3\xA9", "\tcaf\xC3\xA9 caf\xC3\xA9 noir fort2\n"},
        // The logical form, with a byte-order mark: grammar to the label
        // column, numbered senses, examples, relations, etymology, nested
        // senses lettered.
        {"xdxf", "fruit-logical.xdxf", "pomme",
         "\tpomme [pom]\nn 1.\tapple\n\tune pomme rouge -- a red apple\n2.\thead (slang)\n"
         "\tSynonym: t\xC3\xAAte\nv\tto pommel\n"},
        {"xdxf", "fruit-logical.xdxf", "poire",
         "\tpoire, poires\n\tpear, see pomme\n\tEtymology: from Latin pirum\n"},
        {"xdxf", "fruit-logical.xdxf", "oeuf", "\toeuf\n\tegg\n\ta) hen's egg\n\tb) fish roe\n"},
        // FreeDict TEI (P5, namespaced, CRLF, entities of an unread DTD).
        {"tei", "fruit.tei", "Apfel",
         "\tApfel ['apfl] masc\nn 1.\tapple, apple tree\n"
         "\tDer Apfel f\xC3\xA4llt nicht weit vom Stamm. -- The apple never falls far from the "
         "tree.\n2.\t(slang) head\n\tSynonym: Kopf\n"},
        {"tei", "fruit.tei", "Birne", "\tBirne, Birnen ['biRne]\nn\tpear, light bulb\n"},
        {"tei", "fruit.tei", "Birnen", "\tBirnen\n\tSee Birne.\n"},
        {"tei", "fruit.tei", "essen", "\tessen\nv\tto eat\n\ta) to dine\n"},
        {"tei", "fruit.tei", "Obst", "\tObst\n\tfruit\n"},
        // Homographs, each with its grammar.
        {"tei", "fruit.tei", "Kiefer", "\tKiefer\nn\tfem pine\nn 1.\tmasc jaw\n2.\tjawbone\n"},
        // Wiktionary: one word's parts of speech merged, IPA on the
        // headword line, etymology, forms, tags, examples; a redirect.
        {"wiktionary", "fruit-wiktionary.jsonl", "apple",
         "\tapple /'\xC3\xA6p.el/\n\tEtymology: From Middle English appel, from Old English "
         "\xC3\xA6ppel.\n\tForms: apples (plural)\nnoun 1.\t(countable) A common, round fruit.\n"
         "\tShe ate an apple.\n2.\tThe tree of that fruit.\n\t\nverb\t(intransitive, rare) To "
         "pick apples.\n"},
        {"wiktionary", "fruit-wiktionary.jsonl", "Apfel",
         "\tApfel\nnoun\tapple\n\tEin Apfel am Tag. -- An apple a day.\n"},
        {"wiktionary", "fruit-wiktionary.jsonl", "Apples", "\tApples\n\tSee apple.\n"},
        {"wiktionary", "fruit-wiktionary.jsonl", "prep", "\tprep\nprep phrase\tin (braces)\n"},
        // References: the word a form is of, synonyms and antonyms.
        {"wiktionary", "fruit-wiktionary.jsonl", "apples",
         "\tapples\nnoun\t(plural) plural of apple\n"},
        {"wiktionary", "fruit-wiktionary.jsonl", "pome",
         "\tpome\nnoun\tA fruit such as an apple.\n\tSynonym: apple, pear\n\tAntonym: drupe\n"},
    };
    ScratchDir dir;
    // Name of the fixture imported last. Cases of one file stand together in the table, so each
    // fixture is imported once and then looked up several times; a case placed out of its group
    // would still work but import again.
    std::string imported;
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.word);
        const std::string book = dir.file(std::string(c.file) + ".vlx");
        if (imported != c.file) {
            test::VlxRun run = vlx({"import", c.kind, fixture(c.file), "-o", book});
            // A failed import ends the whole test, since the lookups after it would have no book
            // to read. The lookups themselves use EXPECT, so one wrong entry does not hide the
            // others.
            ASSERT_EQ(run.code, 0) << run.err;
            imported = c.file;
        }
        test::VlxRun shown = vlx({"entry", book, "--word", c.word, "--no-forms"});
        EXPECT_EQ(shown.code, 0) << shown.err;
        EXPECT_EQ(shown.out, c.shown);
    }
}

TEST(ImportStructured, StylesAndColoursOfTheLines) {
    ScratchDir dir;
    const std::string book = dir.file("tei.vlx");
    ASSERT_EQ(vlx({"import", "tei", fixture("fruit.tei"), "-o", book}).code, 0);
    // The plain output leaves out style and colour, so these checks read the JSON form. They
    // search for fragments, which ties them to the order of the keys and to the spacing of that
    // output.
    test::VlxRun json = vlx({"entry", book, "--word", "Apfel", "--json"});
    // The headword red, the example a line of its own style in blue, the
    // cross-reference magenta.
    EXPECT_NE(json.out.find(R"({"style":8,"label":"","runs":[{"text":"Apfel","colour":5})"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find(R"({"style":7,"label":"","runs":[{"text":"Der Apfel)"),
              std::string::npos);
    EXPECT_NE(json.out.find(R"("colour":2}]})"), std::string::npos);
    EXPECT_NE(json.out.find(R"({"text":"Kopf","colour":4})"), std::string::npos);

    // Writes over the book of the first half, so an existing output file must not stop an import.
    ASSERT_EQ(vlx({"import", "wiktionary", fixture("fruit-wiktionary.jsonl"), "-o", book}).code, 0);
    json = vlx({"entry", book, "--word", "apples", "--json"});
    // The word that the form belongs to is a run of its own in the cross-reference colour, while
    // the words before it keep colour 0.
    EXPECT_NE(
        json.out.find(R"({"text":"(plural) plural of ","colour":0},{"text":"apple","colour":4})"),
        std::string::npos)
        << json.out;
}

TEST(ImportStructured, SummaryAndWarningsNameTheFileAndLine) {
    ScratchDir dir;
    const EntryCase cases[] = {
        {"xdxf", "fruit-visual.xdxf", "fruit-visual.xdxf:16: an article without a key; left out",
         ""},
        {"tei", "fruit.tei", "fruit.tei:44: an entry without a headword", ""},
        {"wiktionary", "fruit-wiktionary.jsonl",
         "fruit-wiktionary.jsonl:4: column 27: expected a value; left out", ""},
    };
    // A bad record in a good file costs just that record: the exit code stays 0, the warning goes
    // to the error stream, and the summary still goes to standard output.
    for (const EntryCase& c : cases) {
        test::VlxRun run = vlx({"import", c.kind, fixture(c.file), "-o", dir.file("b.vlx")});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.err.find(c.word), std::string::npos) << run.err;
        EXPECT_NE(run.out.find("labels for senses"), std::string::npos) << run.out;
    }
    // The title from the dictionary's own name.
    ASSERT_EQ(vlx({"import", "xdxf", fixture("fruit-logical.xdxf"), "-o", dir.file("l.vlx")}).code,
              0);
    EXPECT_NE(vlx({"info", dir.file("l.vlx")}).out.find("Fruits FR-EN"), std::string::npos);
    ASSERT_EQ(vlx({"import", "tei", fixture("fruit.tei"), "-o", dir.file("t.vlx")}).code, 0);
    EXPECT_NE(vlx({"info", dir.file("t.vlx")}).out.find("German-English"), std::string::npos);
}

TEST(ImportStructured, OtherEncodingsGzipAndPipesGiveTheSameBook) {
    ScratchDir dir;
    // The fixture starts with a UTF-8 byte-order mark of three bytes. It is dropped here so that
    // the copies made below start at the XML declaration.
    const std::string utf8 = test::read_file(fixture("fruit-logical.xdxf")).substr(3);
    std::string declared = utf8;
    // The declaration has to agree with the bytes, so the copy that is turned into UTF-16 must say
    // so. The gzip copy keeps the UTF-8 declaration.
    declared.replace(declared.find("UTF-8"), 5, "UTF-16");
    ASSERT_EQ(vlx({"import", "xdxf", fixture("fruit-logical.xdxf"), "-o", dir.file("a.vlx")}).code,
              0);
    const std::string expected = vlx({"entry", dir.file("a.vlx"), "--word", "pomme"}).out;
    // Without this check, two failed lookups would both give empty output and compare as equal.
    ASSERT_FALSE(expected.empty());

    // FF FE is the little-endian byte-order mark, so the text after it must have its low bytes
    // first.
    const std::string wide = dir.write("u16.xdxf", "\xFF\xFE" + utf16(declared, true));
    const std::string gz = dir.write("a.xdxf.gz", gzipped(utf8));
    for (const std::string& input : {wide, gz}) {
        SCOPED_TRACE(input);
        test::VlxRun run = vlx({"import", "xdxf", input, "-o", dir.file("b.vlx")});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(vlx({"entry", dir.file("b.vlx"), "--word", "pomme"}).out, expected);
    }

    // A Wiktionary extract through a pipe.
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string extract = test::read_file(fixture("fruit-wiktionary.jsonl"));
    // Opening a pipe for writing blocks until someone opens it for reading, so the writer needs
    // its own thread while vlx reads in this one. The join comes after the import has taken the
    // data.
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << extract; });
    test::VlxRun run = vlx({"import", "wiktionary", fifo, "-o", dir.file("w.vlx")});
    writer.join();
    EXPECT_EQ(run.code, 0) << run.err;
    // A pipe has no size to ask for, so the byte count must come from what was read. Seven entries
    // give six headwords because the noun and the verb of "apple" share one.
    EXPECT_NE(run.out.find(" 7 entries, 6 headwords, " + with_commas(extract.size()) + " bytes in"),
              std::string::npos)
        << run.out;
}

// All of these end with exit code 3 and no output file. The last case is a file whose sole line is
// bad: a bad line is normally skipped with a warning, but here nothing remains to make a book
// from.
TEST(ImportStructured, DamagedAndHostileInputsAreRefused) {
    ScratchDir dir;
    const std::string head = "<?xml version=\"1.0\"?>\n<xdxf format=\"visual\">\n";
    struct Case {
        const char* kind;
        // A std::string and not a char pointer, because the gzip case holds zero bytes and needs
        // its length given. In the entity case each name stands for sixteen of the one before, so
        // &g; would unfold to 16^6 = 16,777,216 copies of &a;.
        std::string contents;
        int code;
        std::string message;
    } cases[] = {
        {"xdxf", head + "<ar><k>a</k>text</b></ar>\n</xdxf>\n", 3,
         "bad.in:3: not well-formed XML: mismatched tag"},
        {"xdxf", head + "<ar><k>a</k>text</ar>\n<ar><k>b", 3, "bad.in:4: not well-formed XML"},
        {"xdxf", "<?xml version=\"1.0\"?>\n<TEI><entry/></TEI>\n", 3,
         "bad.in:2: not an XDXF dictionary"},
        {"tei", "<?xml version=\"1.0\"?>\n<xdxf/>\n", 3, "bad.in:2: not a TEI document"},
        {"xdxf", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>\n<xdxf/>\n", 3,
         "bad.in:1: not well-formed XML"},
        // Entity expansion without bound ("billion laughs").
        {"xdxf",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE xdxf [\n<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
         "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
         "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
         "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n"
         "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n]>\n"
         "<xdxf format=\"visual\"><ar><k>a</k>&g;</ar></xdxf>\n",
         3, "not well-formed XML: limit on input amplification factor"},
        {"wiktionary", std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10) + "garbage", 3,
         "bad.in: damaged gzip data"},
        {"wiktionary", "not json\n", 3, "bad.in:1: column 1: expected a value; left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string in = dir.write("bad.in", c.contents);
        test::VlxRun run = vlx({"import", c.kind, in, "-o", dir.file("bad.vlx")});
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A refused import must not leave a partial or empty book behind.
        EXPECT_FALSE(std::filesystem::exists(dir.file("bad.vlx")));
    }

    // An external entity is never read: its text is not in the book.
    const std::string secret = dir.write("secret.txt", "SECRET");
    const std::string in = dir.write(
        "ext.xdxf", "<?xml version=\"1.0\"?>\n<!DOCTYPE xdxf [\n<!ENTITY s SYSTEM \"" + secret +
                        "\">\n]>\n<xdxf format=\"visual\"><ar><k>a</k>x &s; y"
                        "</ar></xdxf>\n");
    ASSERT_EQ(vlx({"import", "xdxf", in, "-o", dir.file("ext.vlx")}).code, 0);
    // The entry is fetched by number here. The reference leaves nothing in its place, and the
    // spaces on both sides of it close up to one.
    EXPECT_EQ(vlx({"entry", dir.file("ext.vlx"), "0"}).out, "\ta x y\n");
}

// The whole error output is compared, so the hint must be the one message and not follow a list of
// parse errors. The exit code is 2, as for a wrong command, and not 3 as for damaged data.
TEST(ImportStructured, JsonlPointsAWiktionaryExtractToItsImporter) {
    ScratchDir dir;
    test::VlxRun run =
        vlx({"import", "jsonl", fixture("fruit-wiktionary.jsonl"), "-o", dir.file("j.vlx")});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err,
              "vlx import jsonl: this looks like a Wiktionary extract: use vlx import "
              "wiktionary\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("j.vlx")));
}

TEST(SenseLabels, ExplicitMarkersTakeTheLabelColumnOrStayInTheText) {
    // Builds a stored line: the escape byte, then one byte that is the character '9' plus the
    // style number, then the text.
    auto line = [](int style, const std::string& text) {
        return std::string("\x1B") + static_cast<char>('9' + style) + text;
    };
    const std::string head = line(kHeadwordStyle,
                                  "\x02"
                                  "1word}");
    // An explicit marker sits between the escape pair and kMarkerEnd. An importer that knows a
    // sense's label passes it this way, so it need not be recognised from the text.
    auto sense = [&](const std::string& marker, const std::string& text) {
        return line(kSenseStyle, marker + kMarkerEnd + text);
    };
    // Out of sequence and with any part of speech, they are taken as given.
    std::vector<BookEntry> entries = {
        {"a", head + sense("noun 1.", "one") + sense("2.", "two") + sense("prep phrase", "p")},
        {"b", head + sense("noun 1.", "again") + sense("5.", "five")},
    };
    BookInfo info;
    // Four distinct markers: "noun 1.", "2.", "prep phrase" and "5."; the "noun 1." of both
    // entries takes one label. The slots do not follow first use: "5." comes last in the entries
    // but gets the second slot, before "prep phrase".
    EXPECT_EQ(label_senses(entries, info), 4u);
    EXPECT_EQ(entries[0].text.find('\t'), std::string::npos);
    EXPECT_EQ(info.labels[kFirstMarkerStyle + 1], "5.");
    EXPECT_EQ(info.labels[kFirstMarkerStyle + 3], "prep phrase");

    // Too many numbers: the parts of speech alone, numbers back in the text.
    std::string many = head;
    // Seventy different markers, from "verb 1." to "70.", which is more than the label column
    // takes.
    for (int k = 1; k <= 70; ++k)
        many += sense(k == 1 ? "verb 1." : std::to_string(k) + ".", "s");
    entries = {{"m", many}};
    info = BookInfo();
    EXPECT_EQ(label_senses(entries, info), 1u);
    EXPECT_EQ(info.labels[kFirstMarkerStyle], "verb");
    // With just "verb" as a label, the first line takes the marker style and gets its number back
    // as "1. s". The others return to the sense style with their numbers in front, so no number is
    // lost.
    const std::string start = head + line(kFirstMarkerStyle, "1. s") + line(kSenseStyle, "2. s") +
                              line(kSenseStyle, "3. s");
    // Comparing the first lines is enough, as the remaining senses are built the same way.
    EXPECT_EQ(entries[0].text.substr(0, start.size()), start);
}

}  // namespace
}  // namespace quillon
