// vlx import and the bundled books, end to end: the files are written, the
// command runs in-process, and the book it writes is read back.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <set>
#include <thread>

#include "book_reading.h"
#include "entryview/core/text_model.h"
#include "help/core/help_file.h"
#include "tools/vlx/import_book.h"
#include "tools/vlx/sense_labels.h"
#include "vlx_test_support.h"

namespace quillon {
namespace {

using test::read_book;
using test::ScratchDir;
using test::vlx;

// A line in a stored entry starts with ESC and one style byte, with no line break between lines.
// The expected entries below are therefore built by joining style() and text.
const std::string kEsc = "\x1B";
// The style byte counts up from '9', so style 0 is '9' (57) and style 9 is 'B' (66).
std::string style(int s) {
    return kEsc + static_cast<char>('9' + s);
}
// Byte 0x02 followed by the digit 1. The literal is split because a hex escape takes in every hex
// digit after it: "\x021" would be the single byte 0x21.
const std::string kRed =
    "\x02"
    "1";

std::string b64(std::uint64_t v) {
    return test::dictd_number(v);
}

TEST(ImportCommand, DictdBookReadsBackEntryForEntry) {
    ScratchDir dir;
    std::string index, dict;
    // The index line has to be written before the text is appended, since dict.size() is the
    // text's offset only until then.
    auto add = [&](const std::string& hw, const std::string& text) {
        index += hw + "\t" + b64(dict.size()) + "\t" + b64(text.size()) + "\n";
        dict += text;
    };
    add("00-database-short", "00-database-short\n     Fixture\n");
    add("Colour", "Colour \\Col\"our\\, n.\n   1. A hue.\n   2. Paint.\n");
    const std::string shared = "Grey \\Grey\\, a.\n   Between black and white.\n";
    add("Gray", "");
    // Adding Gray with an empty text wrote offset 78 and length 0, "BO", a tab, "A" and a newline,
    // which are the five characters cut here. Offset 78 and the 44 bytes of the shared text
    // replace them, and Grey is then added at the same offset. A change to the texts above that
    // alters the number of offset digits also changes how much must be cut.
    index.resize(index.size() - 5);  // Gray points at the text of Grey
    index += b64(dict.size()) + "\t" + b64(shared.size()) + "\n";
    add("Grey", shared);
    add("caf\xC3\xA9", "Caf\xC3\xA9\n   A coffee house \xE2\x80\x94 small.\n");
    std::string indexPath = dir.write("fix.index", index);
    std::string dictPath = dir.write("fix.dict", dict);

    auto run = vlx({"import", "dictd", indexPath, dictPath, "-o", dir.file("fix.vlx")});
    ASSERT_EQ(run.code, 0) << run.err;
    // The index has five lines, but 00-database-short supplies the title "Fixture" and is not an
    // entry.
    EXPECT_NE(run.out.find("4 entries, 4 headwords"), std::string::npos) << run.out;
    // The one character is the em dash in the text of caf\xC3\xA9, written as two hyphens. The
    // accented letter has a code of its own, 0x82, so it is not counted.
    EXPECT_NE(run.out.find("1 character transliterated, 0 lost, in 1 headword"), std::string::npos)
        << run.out;

    auto book = read_book(dir.file("fix.vlx"));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->header.title, "Fixture");
    EXPECT_EQ(book->index->index_count(), 4);
    // The sense numbers are in the label column.
    EXPECT_EQ(book->entry_of("Colour"), style(kHeadwordStyle) + kRed + "Colour} \\Col\"our\\, n." +
                                            style(kFirstMarkerStyle) + "A hue." +
                                            style(kFirstMarkerStyle + 1) + "Paint.");
    // The markers "1." and "2." have left the text and become the labels of two styles in a row,
    // one for each sense.
    EXPECT_EQ(book->info.labels[kFirstMarkerStyle], "1.");
    EXPECT_EQ(book->info.labels[kFirstMarkerStyle + 1], "2.");
    EXPECT_NE(run.out.find("; 2 labels for senses"), std::string::npos) << run.out;
    EXPECT_EQ(book->entry_of("Grey"), style(kHeadwordStyle) + kRed + "Grey} \\Grey\\, a." +
                                          style(kTextStyle) + "Between black and white.");
    // Gray comes first in the index, yet the shared text stays with Grey, the word it opens with,
    // and Gray only refers to it.
    EXPECT_EQ(book->entry_of("Gray"),
              style(kHeadwordStyle) + kRed + "Gray}" + style(kTextStyle) + "See {Grey}.");
    EXPECT_EQ(book->entry_of("caf\x82"), style(kHeadwordStyle) + kRed + "Caf\x82}" +
                                             style(kTextStyle) + "A coffee house -- small.");
}

TEST(ImportCommand, JsonlAndStardictBooks) {
    ScratchDir dir;
    std::string jsonl =
        dir.write("words.jsonl",
                  "{\"headword\": \"pica\", \"text\": \"Twelve points.\"}\n"
                  "{\"headword\": \"pica\", \"text\": \"A type size.\"}\n"
                  "{\"headword\": \"\\u0153uvre\", \"text\": \"A work \\u2603.\"}\n");
    auto run = vlx({"import", "jsonl", jsonl, "-o", dir.file("w.vlx"), "--title", "Wörter"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The two lines for "pica" are two entries under one headword.
    EXPECT_NE(run.out.find("3 entries, 2 headwords"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1 character transliterated, 1 lost, in 1 headword"), std::string::npos)
        << run.out;
    auto book = read_book(dir.file("w.vlx"));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->header.title, "W\x94rter");
    // Entries joined under one headword are kept apart by an empty line, which is why a style code
    // stands directly before another one.
    EXPECT_EQ(book->entry_of("pica"), style(kHeadwordStyle) + kRed + "pica}" + style(kTextStyle) +
                                          "Twelve points." + style(kTextStyle) + style(kTextStyle) +
                                          "A type size.");
    EXPECT_EQ(book->entry_of("oeuvre"),
              style(kHeadwordStyle) + kRed + "oeuvre}" + style(kTextStyle) + "A work ?.");

    // StarDict: .ifo, .idx and .dict side by side; the title from bookname.
    std::string idx;
    std::string dict = "Between the columns.";
    // An .idx record is the word, a NUL, then offset and size as 32-bit big-endian numbers. Here
    // these are 0 and 0x14, the 20 bytes of the text. The lengths are passed explicitly because a
    // string built from a plain literal would stop at the first NUL.
    idx += std::string("gutter\0", 7) + std::string("\0\0\0\0", 4) + std::string("\0\0\0\x14", 4);
    dir.write("s.ifo",
              "StarDict's dict ifo file\nversion=2.4.2\nwordcount=1\n"
              "bookname=Margins\nsametypesequence=m\n");
    dir.write("s.idx", idx);
    dir.write("s.dict", dict);
    // A .syn record is the synonym, a NUL and the 32-bit number of a word in the .idx: 7 + 1 + 4 =
    // 12 bytes. Number 0 is "gutter".
    dir.write("s.syn", std::string("channel\0\0\0\0\0", 12));
    run = vlx({"import", "stardict", dir.file("s.ifo"), "-o", dir.file("s.vlx")});
    ASSERT_EQ(run.code, 0) << run.err;
    book = read_book(dir.file("s.vlx"));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->header.title, "Margins");
    EXPECT_EQ(book->entry_of("gutter"),
              style(kHeadwordStyle) + kRed + "gutter}" + style(kTextStyle) + dict);
    // A synonym of the .syn points to its word.
    EXPECT_EQ(book->entry_of("channel"),
              style(kHeadwordStyle) + kRed + "channel}" + style(kTextStyle) + "See {gutter}.");
}

TEST(ImportCommand, StardictStoresIdenticalTextsOnce) {
    ScratchDir dir;
    const std::string text =
        "A long text that two headwords of the dictionary share, word for word.";
    // The shared text is in the file twice, so that identical bytes at different offsets are
    // tested as well as one offset used twice.
    const std::string dict = text + text + "Short.";
    // Builds one .idx record. The shifts 24, 16, 8 and 0 put the high byte first, so 140 becomes
    // 00 00 00 8C.
    auto idx_entry = [](const std::string& word, std::uint32_t offset, std::uint32_t size) {
        std::string e = word + std::string(1, '\0');
        for (std::uint32_t v : {offset, size})
            for (int shift = 24; shift >= 0; shift -= 8)
                e.push_back(static_cast<char>(v >> shift));
        return e;
    };
    const auto n = static_cast<std::uint32_t>(text.size());
    // With n = 70, alpha and gamma both point at offset 0 and beta at the second copy at 70. The
    // words x and y share the 6 bytes of "Short." at 140.
    dir.write("s.idx", idx_entry("alpha", 0, n) + idx_entry("beta", n, n) +
                           idx_entry("gamma", 0, n) + idx_entry("x", 2 * n, 6) +
                           idx_entry("y", 2 * n, 6));
    dir.write("s.dict", dict);
    dir.write("s.ifo",
              "StarDict's dict ifo file\nversion=2.4.2\nwordcount=5\n"
              "bookname=Shared\nsametypesequence=m\n");
    auto run = vlx({"import", "stardict", dir.file("s.ifo"), "-o", dir.file("s.vlx")});
    ASSERT_EQ(run.code, 0) << run.err;
    auto book = read_book(dir.file("s.vlx"));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->entry_of("alpha"),
              style(kHeadwordStyle) + kRed + "alpha}" + style(kTextStyle) + text);
    for (const char* other : {"beta", "gamma"})
        EXPECT_EQ(book->entry_of(other),
                  style(kHeadwordStyle) + kRed + other + "}" + style(kTextStyle) + "See {alpha}.");
    // Short texts stay with each headword.
    EXPECT_EQ(book->entry_of("y"),
              style(kHeadwordStyle) + kRed + "y}" + style(kTextStyle) + "Short.");
}

TEST(ImportCommand, FailuresWriteNoBook) {
    ScratchDir dir;
    std::string good = dir.write("g.jsonl", "{\"headword\": \"a\", \"text\": \"b\"}\n");
    // The first line is valid, so an entry has already been read when the second line fails, and
    // still no book may be left behind.
    std::string bad = dir.write("b.jsonl", "{\"headword\": \"a\", \"text\": \"b\"}\n{oops\n");
    // In these cases code 1 stands for a file that cannot be read, 2 for a wrong command line and
    // 3 for input whose content is refused.
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{"import", "jsonl", bad, "-o", dir.file("x.vlx")}, 3, bad + ":2: column 2"},
        {{"import", "jsonl", dir.file("missing.jsonl"), "-o", dir.file("x.vlx")}, 1, "cannot read"},
        {{"import", "jsonl", good, "-o", dir.file("x.vlx"), "--title", "A title of twenty bytes"},
         2,
         "--title must be 1 to 19"},
        {{"import", "dictd", good, "-o", dir.file("x.vlx")}, 2, "dictd expects INDEX and DICT"},
        {{"import", "mdx", good}, 2, "unknown kind 'mdx'"},
        {{"import", "stardict", good, "-o", dir.file("x.vlx")}, 3, "not a StarDict .ifo file"},
    };
    for (const Case& c : cases) {
        auto run = vlx(c.args);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Cases that name an output name this same path, so a book left by one of them would also
        // fail the cases after it.
        EXPECT_FALSE(std::filesystem::exists(dir.file("x.vlx")));
    }
}

TEST(ImportCommand, DevicesDirectoriesAndFifosAreRefusedAtOnce) {
    ScratchDir dir;
    // Nothing ever writes to the two FIFOs. A plain blocking open for reading would wait for a
    // writer forever and hang the test.
    const std::string fifo = dir.file("x.jsonl");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string fifoIndex = dir.file("x.index");
    ASSERT_EQ(::mkfifo(fifoIndex.c_str(), 0600), 0);
    // A well-formed index line, offset 0 and length 1, so that the cases pairing it with a device
    // or FIFO turn on the DICT argument.
    const std::string index = dir.write("d.index", "a\tA\tB\n");
    const std::string out = dir.file("x.vlx");
    // JSON lines from a FIFO are missing here on purpose: that kind accepts a pipe, as the next
    // test shows.
    const std::vector<std::vector<std::string>> cases = {
        {"import", "jsonl", "/dev/zero", "-o", out},
        {"import", "jsonl", dir.file(""), "-o", out},
        {"import", "dictd", "/dev/zero", index, "-o", out},
        {"import", "dictd", fifoIndex, index, "-o", out},
        {"import", "dictd", index, "/dev/zero", "-o", out},
        {"import", "dictd", index, fifo, "-o", out},
        {"import", "stardict", "/dev/zero", "-o", out},
        {"info", fifo},
        {"info", "/dev/zero"},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const auto& args : cases) {
        auto run = vlx(args);
        EXPECT_NE(run.code, 0) << args[1] << " " << args[2];
        // Accepts either wording. Two different phrases cannot start at the same position, so the
        // results are equal only when both are npos, that is, when neither phrase was found.
        // Dropping the first letter lets "Could" and "could" both match.
        EXPECT_NE(run.err.find("ould not open file"), run.err.find("cannot read")) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // One limit for all nine cases together. Reading an endless device up to some size bound, or
    // waiting on a FIFO, would show up as lost time even if the command failed in the end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(ImportCommand, JsonLinesMayComeFromAPipeWithABoundOnALine) {
    ScratchDir dir;
    const std::string fifo = dir.file("pipe.jsonl");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The writer needs its own thread: opening a FIFO for writing blocks until a reader opens it,
    // and the command runs in this process. Path and text are captured by value, so the thread
    // does not depend on the caller's variables.
    auto feed = [&](std::string text) {
        return std::thread(
            [fifo, text = std::move(text)] { std::ofstream(fifo, std::ios::binary) << text; });
    };
    std::thread writer = feed("{\"headword\": \"a\", \"text\": \"b\"}\n");
    auto run = vlx({"import", "jsonl", fifo, "-o", dir.file("p.vlx")});
    writer.join();
    EXPECT_EQ(run.code, 0) << run.err;
    auto book = read_book(dir.file("p.vlx"));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->index->index_count(), 1);

    // An endless line (here 17 MiB of zeros) ends at the bound; the writer
    // then meets a closed pipe.
    auto oldHandler = std::signal(SIGPIPE, SIG_IGN);
    // 17 MiB is 17825792 bytes, past the bound of 16777216, and the zeros contain no newline that
    // could end the line earlier.
    writer = feed(std::string(17u << 20, '\0'));
    run = vlx({"import", "jsonl", fifo, "-o", dir.file("q.vlx")});
    writer.join();
    EXPECT_EQ(run.code, 3);
    // The old handler may return only after the join. While the writer is still running, a write
    // to the closed pipe would raise SIGPIPE, whose default action ends the whole test process.
    std::signal(SIGPIPE, oldHandler);
    EXPECT_NE(run.err.find("a line is longer than 16777216 bytes"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("q.vlx")));
}

// ---- The books built with the program ---------------------------------------

TEST(BundledFiles, DemoBookUsesEveryLabelColourAndKindOfHeadword) {
    auto book = read_book(std::string(QUILLON_BINARY_DIR) + "/demo.vlx");
    ASSERT_TRUE(book);
    EXPECT_TRUE(book->info.doubleRule);
    const std::int32_t count = book->index->index_count();
    EXPECT_GE(count, 250);

    // Styles and colour codes are gathered over the whole book and checked after the loop, so each
    // needs to occur only once somewhere, not in every entry.
    std::set<int> styles;
    std::set<std::string> codes;
    bool capital = false, accent = false, hyphen = false, apostrophe = false, wraps = false;
    for (std::int32_t n = 0; n < count; ++n) {
        std::string headword(*book->index->index_headword_at(n));
        capital = capital || (headword[0] >= 'A' && headword[0] <= 'Z');
        // char may be signed, in which case bytes from 0x80 up would compare as negative numbers;
        // the cast prevents that.
        accent = accent || std::any_of(headword.begin(), headword.end(), [](char c) {
                     return static_cast<unsigned char>(c) >= 0x80;
                 });
        hyphen = hyphen || headword.find('-') != std::string::npos;
        apostrophe = apostrophe || headword.find('\'') != std::string::npos;

        std::optional<NewText> text = build_new_text(*book->text, n);
        ASSERT_TRUE(text) << headword;
        for (const TextLine& line : text->Lines) {
            styles.insert(line.style);
            // A line of more than 300 bytes stands for one too long to be shown without wrapping.
            wraps = wraps || line.text.size() > 300;
            for (std::size_t i = 0; i < line.text.size(); ++i) {
                unsigned char c = static_cast<unsigned char>(line.text[i]);
                // Code 0x02 means something only together with the digit after it, so both bytes
                // are stored as one code. The bound keeps a 0x02 at the very end of a line from
                // being counted.
                if (c == 0x02 && i + 1 < line.text.size())
                    codes.insert(line.text.substr(i, 2));
                else if (c == '{' || c == '}' || c == 0x82 || c == 0x83)
                    codes.insert(std::string(1, line.text[i]));
            }
        }
    }
    for (int s = 0; s <= 65; ++s)
        EXPECT_TRUE(styles.count(s)) << "label " << s << " is not used";
    for (const char* code : {"\x02"
                             "1",
                             "\x02"
                             "2",
                             "\x02"
                             "4",
                             "\x02"
                             "0",
                             "{", "}", "\x82", "\x83"})
        EXPECT_TRUE(codes.count(code)) << "colour code " << int(code[0]) << " is not used";
    EXPECT_TRUE(capital && accent && hyphen && apostrophe && wraps);
    // value_or turns a missing entry into an empty string, which then fails the size check instead
    // of being read from an empty optional.
    EXPECT_GE(book->entry_of("sans-serif").value_or("").size(), 10u);
    EXPECT_TRUE(book->entry_of("printer's devil"));
    // 0x90 is the capital E with an acute accent in the book's code page. The literal needs no
    // split, because "g" is not a hex digit and ends the escape.
    EXPECT_TRUE(book->entry_of("\x90gyptienne"));
}

}  // namespace
}  // namespace quillon
