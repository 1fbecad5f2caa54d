// The vlx commands' answers, messages and exit codes on small books.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "bookdata/book_file.h"
#include "bookdata/book_writer.h"
#include "bookdata/text_section_writer.h"
#include "vlx_test_support.h"

namespace quillon {
namespace {

using test::ScratchDir;
using test::vlx;
using test::VlxRun;

// The book sorts these headwords whatever their order here: house 0, Housé 1, houseboat 2, lake 3,
// zebra 4. The tests name entries by those numbers, so a headword that sorts before zebra would
// shift them. The text of lake has three kinds of colour markup, house ends with an empty line
// under label 2, and Housé has no text.
const char* const kSmallSource =
    "title: Small\n"
    "label 1: Pron.\n"
    "label 2: Caf\xC3\xA9\n"
    "label 8: Def.\n"
    "label 10: R\xC3\xA9sum\xC3\xA9.\n"
    "@ lake\n"
    "1: LAYK\n"
    "8: A body of {water}, \\1deep} and \\(still\\).\n"
    "@ house\n"
    "8: A building.\n"
    "2:\n"
    "@ houseboat\n"
    "10: A boat.\n"
    "@ Hous\xC3\xA9\n"
    "@ zebra\n"
    "8: An animal.\n";

class VlxCommands : public testing::Test {
  protected:
    // The book is built afresh for each test, since dir_ and book_ are members of the fixture
    // object. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        VlxRun built = vlx({"build", dir_.write("small.src", kSmallSource), "-o", book_});
        ASSERT_EQ(built.code, 0) << built.err;
    }
    // Every truncation and a sweep of byte changes of the book `good`: each
    // command either answers or fails with exit code 3.
    void sweep_damage(const std::string& good);

    // Must stay before book_, whose initializer calls it: members are initialised in the order
    // they are declared.
    ScratchDir dir_;
    std::string book_ = dir_.file("small.vlx");
};

TEST_F(VlxCommands, FindTriesExactPrimaryFormsThenShorterPrefixes) {
    struct Case {
        std::vector<std::string> args;  // after BOOK
        const char* out;
        int code;
    };
    // An answer is the kind of match, the entry number and the headword, parted by tabs. "lakes"
    // shows the order of the attempts: it is a hit through the form lake, but with --no-forms it
    // falls through to the prefix "lake" and exits with 1.
    const Case cases[] = {
        {{"lake"}, "exact\t3\tlake\n", 0},
        {{"Lake"}, "primary\t3\tlake\n", 0},
        {{"LAKE"}, "primary\t3\tlake\n", 0},
        {{"Hous\xC3\xA9"}, "exact\t1\tHous\xC3\xA9\n", 0},
        {{"lakes"}, "form\t3\tlake\n", 0},
        {{"Zebras"}, "form\t4\tzebra\n", 0},
        {{"houseboats"}, "form\t2\thouseboat\n", 0},
        // A prefix match is printed but is a miss; --exact does not print it.
        {{"houze"}, "prefix\t0\thouse\n", 1},  // 'houz' begins nothing, 'hou' does
        {{"houze", "--exact"}, "none\n", 1},
        {{"-e", "houze"}, "none\n", 1},
        {{"lakes", "--no-forms"}, "prefix\t3\tlake\n", 1},
        {{"qqq"}, "none\n", 1},
        // A word with a leading hyphen is a word, not an option.
        {{"-house"}, "primary\t0\thouse\n", 0},
        {{"--", "-e"}, "prefix\t0\thouse\n", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"find", book_};
        args.insert(args.end(), c.args.begin(), c.args.end());
        VlxRun r = vlx(args);
        EXPECT_EQ(r.out, c.out) << c.args[0];
        EXPECT_EQ(r.code, c.code) << c.args[0];
        // A prefix match leaves stderr empty although it exits with 1; the message goes with
        // "none" alone. The std::string makes this a comparison of text, not of pointers.
        EXPECT_EQ(r.err, c.out == std::string("none\n") ? "Nothing found\n" : "") << c.args[0];
    }
    // Blank lines are skipped; a prefix match makes the batch a miss.
    VlxRun batch = vlx({"find", book_, "--batch", dir_.write("w", "Lake\r\nqqq\n\n  \nzebra\n")});
    // Three words give three lines in order, "none" holding the place of qqq, and the carriage
    // return after Lake is not taken as part of the word.
    EXPECT_EQ(batch.out, "primary\t3\tlake\nnone\nexact\t4\tzebra\n");
    EXPECT_EQ(batch.code, 1);
    VlxRun hits = vlx({"find", book_, "--batch", dir_.write("h", "\nlakes\nzebra\n\n")});
    EXPECT_EQ(hits.out, "form\t3\tlake\nexact\t4\tzebra\n");
    EXPECT_EQ(hits.code, 0);
    VlxRun near = vlx({"find", book_, "--batch", dir_.write("n", "houze\n")});
    EXPECT_EQ(near.out, "prefix\t0\thouse\n");
    EXPECT_EQ(near.code, 1);
}

TEST_F(VlxCommands, EntryOfAWordPrintsOnlyAHitUnlessAskedForTheNearest) {
    VlxRun form = vlx({"entry", book_, "--word", "zebras"});
    EXPECT_EQ(form.code, 0) << form.err;
    EXPECT_EQ(form.out, "Def.\tAn animal.\n");

    VlxRun miss = vlx({"entry", book_, "--word", "zebroid"});
    EXPECT_EQ(miss.code, 1);
    EXPECT_EQ(miss.out, "");
    // zebroid shares "zebr" with zebra, which is named on stderr while stdout stays empty.
    EXPECT_EQ(miss.err, "no entry for zebroid (nearest: zebra)\n");

    VlxRun nearest = vlx({"entry", book_, "--word", "zebroid", "--nearest"});
    // --nearest changes what is printed, not the verdict: the exit code is still that of a miss.
    EXPECT_EQ(nearest.code, 1);
    EXPECT_EQ(nearest.out, "Def.\tAn animal.\n");
    EXPECT_EQ(nearest.err, "");

    VlxRun none = vlx({"entry", book_, "--word", "qqq", "--nearest"});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "Nothing found\n");
}

TEST_F(VlxCommands, EntryPrintsLabelsTextAndColours) {
    VlxRun plain = vlx({"entry", book_, "3"});
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.out, "Pron.\tLAYK\nDef.\tA body of water, deep and still.\n");

    // Braces give colour 35, \1 up to the closing brace gives 31 and the \( \) pair gives 34; each
    // coloured run ends with a reset to 0.
    VlxRun coloured = vlx({"entry", book_, "--word", "Lake", "--color"});
    EXPECT_EQ(coloured.out,
              "Pron.\tLAYK\nDef.\tA body of \x1b[35mwater\x1b[0m, \x1b[31mdeep\x1b[0m and "
              "\x1b[34mstill\x1b[0m.\n");
    // Not a terminal: no colours unless asked for.
    EXPECT_EQ(vlx({"entry", book_, "3", "--no-color"}).out, plain.out);

    // Label 2 of 0..7 is shown as stored, label 10 converted; the empty line
    // keeps its one empty run.
    VlxRun json = vlx({"entry", book_, "0", "--json"});
    // The é of label 2 is stored as the code page 850 byte 0x82. Shown unconverted, that byte is
    // the low quotation mark U+201A of Windows-1252, hence the UTF-8 bytes E2 80 9A.
    EXPECT_EQ(
        json.out,
        "{\"entry\":0,\"headword\":\"house\",\"lines\":["
        "{\"style\":8,\"label\":\"Def.\",\"runs\":[{\"text\":\"A building.\",\"colour\":0}]},"
        "{\"style\":2,\"label\":\"Caf\xE2\x80\x9A\",\"runs\":[{\"text\":\"\",\"colour\":0}]}]}"
        "\n");
    EXPECT_EQ(vlx({"entry", book_, "2"}).out, "R\xC3\xA9sum\xC3\xA9.\tA boat.\n");
    // An entry without text is one empty line of style 0.
    EXPECT_EQ(vlx({"entry", book_, "1", "--json"}).out,
              "{\"entry\":1,\"headword\":\"Hous\xC3\xA9\",\"lines\":[{\"style\":0,\"label\":\"\","
              "\"runs\":[{\"text\":\"\",\"colour\":0}]}]}\n");

    // Entries run from 0 to 4, so 5 is the first number past the end; that is a miss, not a usage
    // error.
    VlxRun missing = vlx({"entry", book_, "5"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(vlx({"entry", book_, "--word", "qqq"}).code, 1);
}

TEST(VlxEntry, AnEntryPastTheLimitsIsPrintedAsFarAsItFitsAndSaysSo) {
    // A book whose one entry has 40,001 lines: more than the writer allows,
    // so its text section is put in after the writing.
    BookInfo info;
    info.title = "Many";
    // This small book supplies a valid header and an index with one entry; its text is exchanged
    // below.
    auto bytes = write_book(info, {{"many", "x"}}, BookWriterOptions{});
    ASSERT_TRUE(bytes);
    std::vector<std::uint8_t> book = bytes.value();
    std::string many;
    for (int i = 0; i < 40001; ++i)
        many += "\x1b:line " + std::to_string(i);
    auto text = write_text_section({many}, TextWriterOptions{});
    ASSERT_TRUE(text);
    ScratchDir dir;
    const std::string path = dir.file("many.vlx");
    // Written once so that read_book_header can tell where the text section begins. The stream is
    // a temporary, closed at the end of the statement and so before the file is read.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(book.data()),
               static_cast<std::streamsize>(book.size()));
    Result<BookHeader> header = read_book_header(path);
    ASSERT_TRUE(header);
    // Cutting at textOffset and appending there keeps the header's offset right. It relies on the
    // text section being the last in the file.
    book.resize(header.value().textOffset);
    book.insert(book.end(), text.value().begin(), text.value().end());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(book.data()),
               static_cast<std::streamsize>(book.size()));

    VlxRun r = vlx({"entry", path, "0"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("longer than an entry window can hold"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 32766);
    EXPECT_TRUE(r.out.ends_with("line 32765\n"));
}

TEST_F(VlxCommands, PrefixAndSearchLists) {
    // The prefix command ignores case and the search below does not: HOUS lists Housé here, while
    // hous* leaves it out for its capital H.
    EXPECT_EQ(vlx({"prefix", book_, "HOUS"}).out, "0\thouse\n1\tHous\xC3\xA9\n2\thouseboat\n");
    EXPECT_EQ(vlx({"prefix", book_, "hous", "--count", "1"}).out, "0\thouse\n");
    VlxRun none = vlx({"prefix", book_, "q"});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.out, "");

    EXPECT_EQ(vlx({"search", book_, "hous*"}).out, "0\thouse\n2\thouseboat\n");
    // A ? takes one character, so houseboat is too long, and é counts as one though it is two
    // bytes in UTF-8.
    EXPECT_EQ(vlx({"search", book_, "?ous?"}).out, "0\thouse\n1\tHous\xC3\xA9\n");
    EXPECT_EQ(vlx({"search", book_, "HOUS?"}).code, 1);
    EXPECT_EQ(vlx({"search", book_, "HOUS?", "-i"}).out, "0\thouse\n1\tHous\xC3\xA9\n");
    EXPECT_EQ(vlx({"search", book_, "--ignore-case", "?OUS*"}).out,
              "0\thouse\n1\tHous\xC3\xA9\n2\thouseboat\n");
    VlxRun nothing = vlx({"search", book_, "q*z"});
    EXPECT_EQ(nothing.code, 1);
    EXPECT_EQ(nothing.err, "No words matched the pattern\n");
}

TEST_F(VlxCommands, SimilarListsCloseHeadwordsClosestFirst) {
    VlxRun r = vlx({"similar", book_, "hosue"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "0\thouse\n1\tHous\xC3\xA9\n");
    EXPECT_EQ(vlx({"similar", book_, "zebras"}).out, "4\tzebra\n");
    // Swapping two neighbouring letters counts as one edit: lkae to lake is 1, where two
    // replacements would be 2.
    EXPECT_EQ(vlx({"similar", book_, "lkae", "--json"}).out,
              "[{\"entry\":3,\"headword\":\"lake\",\"edits\":1}]\n");
    VlxRun none = vlx({"similar", book_, "qqqqqq", "--json"});
    EXPECT_EQ(none.code, 1);
    // With --json a miss still prints a valid, empty list; the exit code and stderr tell that
    // nothing was found.
    EXPECT_EQ(none.out, "[]\n");
    EXPECT_EQ(none.err, "Nothing found\n");
    EXPECT_EQ(vlx({"similar", book_}).code, 2);
}

TEST(VlxTypedText, CharactersOutsideTheCodePageTakeTheirCloseForm) {
    ScratchDir dir;
    std::string book = dir.file("fr.vlx");
    ASSERT_EQ(
        vlx({"build", dir.write("fr.src", "title: Fr\n@ coeur\n@ oeuf\n@ phoenix\n"), "-o", book})
            .code,
        0);
    // As an importer writes "phœnix".
    EXPECT_EQ(vlx({"find", book, "\xC5\x93uf"}).out, "exact\t1\toeuf\n");
    // The ligature becomes the two letters OE before the lookup, so the word is sought as "COEUR"
    // and differs from coeur in case alone.
    EXPECT_EQ(vlx({"find", book, "C\xC5\x92UR"}).out, "primary\t0\tcoeur\n");
    EXPECT_EQ(vlx({"find", book, "ph\xC5\x93nix"}).out, "exact\t2\tphoenix\n");
    // A character without a close form is no wildcard.
    VlxRun snow = vlx({"search", book, "\xE2\x98\x83*"});
    // Had the snowman become '?', the pattern "?*" would match the three headwords.
    EXPECT_EQ(snow.code, 1);
    EXPECT_EQ(snow.out, "");
}

TEST(VlxSearch, HitLimitIsReportedAfterTheList) {
    std::string source = "title: Many\n";
    for (int i = 0; i < 5100; ++i)
        source += "@ w" + std::to_string(10000 + i) + "\n";
    ScratchDir dir;
    std::string book = dir.file("many.vlx");
    ASSERT_EQ(vlx({"build", dir.write("many.src", source), "-o", book}).code, 0);
    VlxRun r = vlx({"search", book, "w*"});
    EXPECT_EQ(r.code, 0);
    // The list stops at 5002 of the 5100 words; being cut short is no failure, so the exit code
    // stays 0.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5002);
    EXPECT_EQ(r.err,
              "There are more then =5000 items matching the wild card pattern.\n"
              "Please try to be more specific.\n");
    VlxRun all = vlx({"search", book, "w*", "--all"});
    EXPECT_EQ(all.code, 0);
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 5100);
    EXPECT_EQ(all.err, "");
}

TEST(VlxUsage, HelpAndUsageErrors) {
    VlxRun help = vlx({"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* command :
         {"build", "info", "headwords", "find", "prefix", "search", "similar", "entry"}) {
        EXPECT_NE(help.out.find(std::string("  ") + command + " "), std::string::npos) << command;
        VlxRun own = vlx({command, "--help"});
        EXPECT_EQ(own.code, 0) << command;
        // rfind with position 0 looks at the start alone, so this asks whether the output begins
        // with the usage line.
        EXPECT_EQ(own.out.rfind(std::string("usage: vlx ") + command, 0), 0u) << command;
        EXPECT_EQ(vlx({command}).code, 2) << command;
        EXPECT_EQ(vlx({command, "--bogus", "x"}).code, 2) << command;
    }
    EXPECT_EQ(vlx({}).code, 2);
    EXPECT_EQ(vlx({"frobnicate"}).code, 2);
    // b.vlx and s.src need not exist: a missing book would give 3 and a missing source 1, so code
    // 2 shows that the arguments are checked before the files.
    EXPECT_EQ(vlx({"headwords", "b.vlx", "--count", "-1"}).code, 2);
    EXPECT_EQ(vlx({"entry", "b.vlx", "x1"}).code, 2);
    EXPECT_EQ(vlx({"build", "s.src", "-o", "b.vlx", "--element-width", "3"}).code, 2);
    EXPECT_EQ(vlx({"build", "s.src", "-o", "b.vlx", "--collation", "klingon"}).code, 2);
}

TEST(VlxBuild, ErrorsNameTheSourceLine) {
    ScratchDir dir;
    std::string longLine(32768, 'x');
    std::string source =
        dir.write("bad.src", "title: T\n@ fine\n8: ok\n@ long\n8: " + longLine + "\n");
    VlxRun r = vlx({"build", source, "-o", dir.file("bad.vlx")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "vlx build: " + source + ":4: entry 'long': a line of 32768 bytes, at most 32767\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.vlx")));

    VlxRun parse = vlx(
        {"build", dir.write("p.src", "title: T\n@ w\n8: \xE2\x98\x83\n"), "-o", dir.file("p.vlx")});
    EXPECT_EQ(parse.code, 1);
    EXPECT_NE(parse.err.find("p.src:3: character U+2603"), std::string::npos) << parse.err;

    // Uses p.src as written above, so the two runs differ in --lossy alone: the character that
    // stopped the first build is now replaced and counted.
    VlxRun lossy = vlx({"build", dir.file("p.src"), "-o", dir.file("p.vlx"), "--lossy"});
    EXPECT_EQ(lossy.code, 0) << lossy.err;
    EXPECT_NE(lossy.out.find(", 1 characters replaced by '?'"), std::string::npos) << lossy.out;
    EXPECT_EQ(vlx({"build", dir.file("missing.src"), "-o", dir.file("m.vlx")}).code, 1);
}

// Every truncation and a sweep of byte flips of a small book: each command
// either answers or fails with exit code 3, never crashes or hangs.
TEST_F(VlxCommands, DamagedBooksFailWithExitCodeThree) {
    // The book as built, and one of several index pages and text blocks.
    std::string paged = dir_.file("paged.vlx");
    ASSERT_EQ(vlx({"build", dir_.file("small.src"), "-o", paged, "--page-size", "16",
                   "--block-size", "16", "--group-size", "1", "--element-width", "1"})
                  .code,
              0);
    // Makes sure that these settings still split the five headwords over two pages; otherwise the
    // second sweep would no longer reach a book of several pages.
    ASSERT_NE(vlx({"info", paged}).out.find("pages: 2\n"), std::string::npos);
    for (const std::string& source : {book_, paged})
        sweep_damage(test::read_file(source));

    std::string bad = dir_.file("bad.vlx");
    std::ofstream(bad, std::ios::binary) << std::string(40, 'x');
    VlxRun notBook = vlx({"info", bad});
    EXPECT_EQ(notBook.code, 3);
    // Forty bytes are enough for the 16-byte header, so its fields are read: four bytes of 'x',
    // 0x78787878, are the offset 2021161080.
    EXPECT_EQ(notBook.err, "vlx info: " + bad + ": " + kNotABookMessage +
                               " (header: the index section at offset 2021161080 runs past the "
                               "end of the file (40 bytes))\n");
    VlxRun missing = vlx({"headwords", dir_.file("nothing.vlx")});
    EXPECT_EQ(missing.code, 3);
    EXPECT_EQ(missing.err,
              "vlx headwords: " + dir_.file("nothing.vlx") + ": Could not open file\n");
}

// What is damaged stays in the message, after the sentence the user is shown.
TEST_F(VlxCommands, DamagedBooksSayWhatIsDamaged) {
    const std::string good = test::read_file(book_);
    std::string badMagic = good;
    // The index section begins at 1528 in this book. Its magic is stored low byte first, so FC in
    // the first byte makes it read 0x0FFC.
    badMagic[1528] = '\xFC';
    std::string noPages = good;
    noPages[1528 + 4] = 0;
    noPages[1528 + 5] = 0;
    // The cuts fall into successive parts: 10 is inside the 16-byte header, 1000 lies before the
    // index section at 1528, 1540 is twelve bytes into that section's header, and 1560 is past
    // that header, in the tables.
    const struct Case {
        const char* name;
        std::string bytes;
        std::string detail;
    } cases[] = {
        {"cut at 10", good.substr(0, 10),
         "header: the file has 10 bytes, fewer than the 16 of a header"},
        {"cut at 1000", good.substr(0, 1000),
         "header: the index section at offset 1528 runs past the end of the file (1000 bytes)"},
        {"bad magic", badMagic, "index section at offset 1528: bad magic 0x0FFC"},
        {"no pages", noPages, "index: page count 0 is not positive"},
        {"cut in the index", good.substr(0, 1540), "index: section header runs past the file"},
        {"cut in its tables", good.substr(0, 1560), "index: index tables runs past the file"},
    };
    const std::string bad = dir_.file("damaged.vlx");
    for (const Case& c : cases) {
        std::ofstream(bad, std::ios::binary) << c.bytes;
        VlxRun r = vlx({"info", bad});
        EXPECT_EQ(r.code, 3) << c.name;
        EXPECT_EQ(r.err, "vlx info: " + bad + ": " + kNotABookMessage + " (" + c.detail + ")\n")
            << c.name;
    }
}

void VlxCommands::sweep_damage(const std::string& good) {
    ASSERT_GT(good.size(), 1600u);
    std::string bad = dir_.file("bad.vlx");
    int damaged = 0, answered = 0;
    // Runs the reading commands on the copy now in bad; what names the damage when a check fails.
    // Code 2 would mean that the arguments were wrong, so it is not accepted.
    auto check_all = [&](const std::string& what) {
        for (std::vector<std::string> args : {std::vector<std::string>{"info", bad},
                                              {"headwords", bad},
                                              {"find", bad, "houze"},
                                              {"prefix", bad, "h"},
                                              {"search", bad, "*e*"},
                                              {"entry", bad, "2", "--json"},
                                              {"entry", bad, "0"}}) {
            VlxRun r = vlx(args);
            EXPECT_TRUE(r.code == 0 || r.code == 1 || r.code == 3)
                << what << " " << args[0] << " " << r.code;
            if (r.code == 3) {
                EXPECT_FALSE(r.err.empty()) << what;
                ++damaged;
            } else {
                ++answered;
            }
        }
    };
    // The steps are primes, so the cuts fall at varying alignments; size 0 tries the empty file
    // first.
    for (std::size_t size = 0; size < good.size(); size += (size < 1600 ? 97 : 89)) {
        std::ofstream(bad, std::ios::binary) << good.substr(0, size);
        check_all("truncated to " + std::to_string(size));
    }
    for (std::size_t pos = 1500; pos < good.size(); pos += 61) {
        // A new copy of the good book for each position, so that one byte differs at a time; XOR
        // with a nonzero value is sure to change it.
        std::string flipped = good;
        flipped[pos] = static_cast<char>(flipped[pos] ^ 0x5A);
        std::ofstream(bad, std::ios::binary) << flipped;
        check_all("flipped at " + std::to_string(pos));
    }

    // Both outcomes must occur: a sweep in which nothing failed, or nothing was answered, would
    // have tested too little.
    EXPECT_GT(damaged, 0);
    EXPECT_GT(answered, 0);
}

}  // namespace
}  // namespace quillon
