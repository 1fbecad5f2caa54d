// vlx export: dictd, StarDict and JSON lines written from a book and read
// back by vlx import, and the colour codes that give runs back their
// colours.

#include <gtest/gtest.h>

#include <filesystem>

#include "vlx_test_support.h"

namespace quillon {
namespace {

using test::read_file;
using test::ScratchDir;
using test::vlx;

const std::string kFixtures = std::string(QUILLON_SOURCE_DIR) + "/tests/vlx/fixtures/";

// The DSL fixture as a book: labels, senses, references and blue labels.
std::string fixture_book(const ScratchDir& dir) {
    dir.write("sample.dsl", read_file(kFixtures + "sample.dsl"));
    dir.write("sample_abrv.dsl", read_file(kFixtures + "sample_abrv.dsl"));
    auto r = vlx({"import", "dsl", dir.file("sample.dsl"), "-o", dir.file("sample.vlx")});
    EXPECT_EQ(r.code, 0) << r.err;
    return dir.file("sample.vlx");
}

TEST(Export, JsonLinesRoundTripKeepsStylesLabelsAndColours) {
    ScratchDir dir;
    const std::string book = fixture_book(dir);
    auto first = vlx({"export", "jsonl", book, "-o", dir.file("a.jsonl")});
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out, dir.file("a.jsonl") + ": 6 entries\n");
    EXPECT_EQ(read_file(dir.file("a.jsonl")), test::printed_entries(book, true));
    auto back = vlx({"import", "jsonl", dir.file("a.jsonl"), "-o", dir.file("b.vlx")});
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_NE(back.out.find("4 labels for senses"), std::string::npos) << back.out;
    auto again = vlx({"export", "jsonl", dir.file("b.vlx"), "-o", "-"});
    EXPECT_EQ(again.out, read_file(dir.file("a.jsonl")));
    auto labels = [](const std::string& info) { return info.substr(info.find("label ")); };
    EXPECT_EQ(labels(vlx({"info", dir.file("b.vlx")}).out), labels(vlx({"info", book}).out));
}

TEST(Export, ColourRunsComeBackWithTheirColours) {
    // Codes the importers never write but a book may hold: every colour,
    // runs that only codes can end, empty runs between codes, lines of
    // codes only that carry their colour to the next, an empty line, and a
    // line ending in a coloured run.
    const std::string source =
        "title: Codes\nlabel 12: x\n"
        "@ w\n8: \\1w}\n9: \\1\\2{a}b\\(c\\)\\0d\\1\n9: {\n9: e}f\\2\\4\n"
        "9: g\\0\\0h\n9:\n12: \\(\\1i\\)j{k\n0: \\4\\4\\2l}\n"
        "@ v\n9: {only one stretch}\n";
    ScratchDir dir;
    auto built = vlx({"build", dir.write("c.src", source), "-o", dir.file("c.vlx")});
    ASSERT_EQ(built.code, 0) << built.err;
    auto a = vlx({"export", "jsonl", dir.file("c.vlx"), "-o", "-"});
    auto r = vlx({"import", "jsonl", dir.write("c.jsonl", a.out), "-o", dir.file("d.vlx")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(vlx({"export", "jsonl", dir.file("d.vlx"), "-o", "-"}).out, a.out);
    EXPECT_NE(a.out.find(R"({"text":"a","colour":7})"), std::string::npos) << a.out;

    // Runs no codes can give (a first run of all three colours) are shown
    // in the nearest colours, with a warning.
    const std::string seven =
        R"({"headword":"z","lines":[{"style":9,"label":"","runs":[{"text":"a","colour":7}]}]})";
    auto w = vlx({"import", "jsonl", dir.write("z.jsonl", seven), "-o", dir.file("z.vlx")});
    ASSERT_EQ(w.code, 0) << w.err;
    EXPECT_NE(w.err.find("z.jsonl:1: 1 colour runs cannot be given their colours"),
              std::string::npos)
        << w.err;
}

TEST(Export, ForeignEntryObjectsAreReadSafely) {
    ScratchDir dir;
    // A style given two labels keeps the first, with a warning; a colour
    // out of range is an error naming the line.
    const std::string two =
        R"({"headword":"a","lines":[{"style":11,"label":"n","runs":[{"text":"x","colour":0}]}]})"
        "\n"
        R"({"headword":"b","lines":[{"style":11,"label":"v","runs":[{"text":"{y}","colour":0}]}]})"
        "\n";
    auto r = vlx({"import", "jsonl", dir.write("two.jsonl", two), "-o", dir.file("t.vlx")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("two.jsonl:2: style 11 is labelled 'v' here and otherwise before"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(vlx({"entry", dir.file("t.vlx"), "1"}).out, "n\t(y)\n");
    auto bad = vlx({"import", "jsonl",
                    dir.write("bad.jsonl", R"({"headword":"a","lines":[{"style":9,"runs":)"
                                           R"([{"text":"x","colour":9}]}]})"
                                           "\n"),
                    "-o", dir.file("x.vlx")});
    EXPECT_EQ(bad.code, 3);
    EXPECT_NE(bad.err.find("bad.jsonl:1: column "), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find(": a number out of range 0 to 7"), std::string::npos) << bad.err;

    // Styles beyond the labels, as an escape pair can give them, stay; the
    // one whose code byte would be a NUL cannot be stored.
    const std::string odd =
        R"({"entry":0,"headword":"w","lines":[{"style":70,"label":"","runs":[{"text":"a",)"
        R"("colour":0}]},{"style":-185,"label":"","runs":[{"text":"b","colour":4}]}]})"
        "\n";
    auto o = vlx({"import", "jsonl", dir.write("odd.jsonl", odd), "-o", dir.file("o.vlx")});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(vlx({"entry", dir.file("o.vlx"), "0", "--json"}).out, odd);
    auto nul = vlx({"import", "jsonl",
                    dir.write("nul.jsonl", R"({"headword":"a","lines":[{"style":-57}]})"), "-o",
                    dir.file("n.vlx")});
    EXPECT_EQ(nul.code, 3);
    EXPECT_NE(nul.err.find("style -57 cannot be stored"), std::string::npos) << nul.err;
}

TEST(Export, DictdAndStardictReadBackWithTheSameHeadwordsAndTexts) {
    ScratchDir dir;
    const std::string book = fixture_book(dir);
    auto d = vlx({"export", "dictd", book, "-o", dir.file("d")});
    ASSERT_EQ(d.code, 0) << d.err;
    EXPECT_EQ(d.out, dir.file("d") + ".index, " + dir.file("d") + ".dict.dz: 6 entries\n");
    // Keys as dictd looks them up, the database's entries among them.
    std::string keys;
    const std::string indexFile = read_file(dir.file("d.index"));
    for (std::string_view index = indexFile; !index.empty();) {
        keys += std::string(index.substr(0, index.find('\t'))) + "|";
        index.remove_prefix(std::min(index.size(), index.find('\n') + 1));
    }
    EXPECT_EQ(keys,
              "00databaseinfo|00databaseshort|00databaseurl|00databaseutf8|color|colour|go|"
              "go on|goes|hue|");
    auto s = vlx({"export", "stardict", book, "-o", dir.file("sd/s.ifo")});
    EXPECT_EQ(s.code, 1);  // no such folder
    std::filesystem::create_directory(dir.file("sd"));
    s = vlx({"export", "stardict", book, "-o", dir.file("sd/s.ifo")});
    ASSERT_EQ(s.code, 0) << s.err;
    EXPECT_NE(read_file(dir.file("sd/s.ifo"))
                  .find("version=2.4.2\nwordcount=6\nidxfilesize=79\nbookname=Sample\n"),
              std::string::npos);

    // Read back, each has the book's headwords and, line for line, its
    // text; from dictd's lower-case keys the headword is taken as the text
    // writes it.
    auto back1 = vlx(
        {"import", "dictd", dir.file("d.index"), dir.file("d.dict.dz"), "-o", dir.file("d.vlx")});
    ASSERT_EQ(back1.code, 0) << back1.err;
    auto back2 = vlx({"import", "stardict", dir.file("sd/s.ifo"), "-o", dir.file("s.vlx")});
    ASSERT_EQ(back2.code, 0) << back2.err;
    EXPECT_EQ(vlx({"headwords", dir.file("s.vlx")}).out, vlx({"headwords", book}).out);
    EXPECT_EQ(vlx({"headwords", dir.file("d.vlx")}).out,
              "0\tcolor\n1\tcolo(u)r\n2\tgo\n3\tgo on\n4\tgoes\n5\thue\n");
    const std::string text =
        "\tcolour 'kule\n\tnoun Farbe\n\ta bright colour -- eine helle Farbe\n"
        "\tverb f\xC3\xA4rben\n\tsee also hue and tint\n";
    EXPECT_EQ(vlx({"entry", dir.file("d.vlx"), "1"}).out, "\tcolo(u)r\n" + text);
    EXPECT_EQ(vlx({"entry", dir.file("s.vlx"), "1"}).out, "\tcolour\n\tcolo(u)r\n" + text);

    // StarDict holds words of less than 256 bytes; a longer headword is
    // left out, and counted.
    const std::string longWord(260, 'x');
    vlx({"import", "jsonl",
         dir.write("long.jsonl", "{\"headword\":\"" + longWord +
                                     "\",\"text\":\"t\"}\n"
                                     "{\"headword\":\"y\",\"text\":\"t\"}\n"),
         "-o", dir.file("long.vlx")});
    auto l = vlx({"export", "stardict", dir.file("long.vlx"), "-o", dir.file("sd/long")});
    EXPECT_NE(l.out.find(": 1 entries; 1 headwords of 256 bytes or more"), std::string::npos)
        << l.out;
}

TEST(Export, ErrorsNameTheirCause) {
    ScratchDir dir;
    const std::string book = fixture_book(dir);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{"export"}, 2, "expected dictd, stardict or jsonl"},
        {{"export", "tei", book}, 2, "unknown kind 'tei'"},
        {{"export", "dictd"}, 2, "dictd expects one BOOK"},
        {{"export", "jsonl", dir.write("not.vlx", "not a book")}, 3, "not.vlx"},
        {{"export", "jsonl", book, "-o", dir.file("none/x.jsonl")}, 1, "cannot write"},
    };
    for (const Case& c : cases) {
        auto r = vlx(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace quillon
