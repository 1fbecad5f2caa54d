/*
 * Checks how the stored bytes of an entry become display lines and coloured runs. An escape byte
 * and a code byte start a line, and NewTextBuilder takes the bytes in records that may be cut
 * anywhere, even inside such a pair. From the finished lines build_style_table makes the runs.
 * Both steps stop at fixed limits and set a truncated flag, and cut_to_view_limits followed by
 * add_cut_notice turns an oversized entry into one that fits and ends in a notice.
 */
#include "entryview/core/text_model.h"

#include <gtest/gtest.h>

#include "bookdata/byte_source.h"
#include "bookdata/text_section_writer.h"

namespace quillon {
namespace {

// Each view is one record, so a test decides where the bytes are split by how it lists them.
NewText lines_of(std::initializer_list<std::string_view> records) {
    NewTextBuilder b;
    for (std::string_view r : records)
        b.add_record(r);
    return b.finish();
}

struct Line {
    int style;
    std::string text;
    bool operator==(const Line&) const = default;
};

// Besides copying style and text, this checks for each line that the stored length equals the byte
// size of the text.
std::vector<Line> summary(const NewText& t) {
    std::vector<Line> out;
    for (const TextLine& l : t.Lines) {
        EXPECT_EQ(l.length, static_cast<int>(l.text.size()));
        out.push_back({l.style, l.text});
    }
    return out;
}

// Colours are sums of bits: 1 is red, 2 blue and 4 magenta, so 5 is red with magenta and 6 blue
// with magenta.
struct RunSpec {
    int line, start, length, colour;
    bool operator==(const RunSpec&) const = default;
};

std::vector<RunSpec> runs_of(const NewText& t) {
    std::vector<RunSpec> out;
    // The loop runs over a member of the returned table, which keeps that temporary table alive
    // until the loop ends.
    for (const StyleRun& r : build_style_table(t).styles)
        out.push_back({r.line, r.start, r.length, r.colour});
    return out;
}

// GoogleTest uses these operators to print lines and runs when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Line& l) {
    return os << "{" << l.style << ", \"" << l.text << "\"}";
}
std::ostream& operator<<(std::ostream& os, const RunSpec& r) {
    return os << "{" << r.line << "," << r.start << "," << r.length << "," << r.colour << "}";
}

TEST(NewText, LinesFromEscapePairs) {
    // The style is the code byte minus 0x39, so a colon (0x3A) gives 1, a semicolon 2 and the
    // digit 9 gives 0. The byte is read as signed: 0x80 counts as -128 and gives -185.
    struct Case {
        const char* name;
        std::vector<std::string_view> records;
        std::vector<Line> want;
    };
    const std::vector<Case> cases = {
        {"one pair then text", {"\x1b:abc"}, {{1, "abc"}}},
        {"pairs before text: the last wins", {"\x1b:\x1b;x"}, {{2, "x"}}},
        {"ends in a pair: empty last line", {"\x1b:a\x1b<"}, {{1, "a"}, {3, ""}}},
        {"pair after pair stores an empty line",
         {"\x1b:a\x1b;\x1b<b"},
         {{1, "a"}, {2, ""}, {3, "b"}}},
        {"text before the first pair is style 0", {"pre\x1b:x"}, {{0, "pre"}, {1, "x"}}},
        {"empty entry", {}, {{0, ""}}},
        {"style from a signed code byte",
         {"\x1b\x80x\x1b"
          "9y"},
         {{-128 - 0x39, "x"}, {0, "y"}}},
        {"pair split across records", {"\x1b:ab\x1b", ";cd"}, {{1, "ab"}, {2, "cd"}}},
        {"empty record between the halves", {"\x1b:ab\x1b", "", "", ";cd"}, {{1, "ab"}, {2, "cd"}}},
        {"lone escape at the end is dropped", {"\x1b:ab", "\x1b"}, {{1, "ab"}}},
        {"NUL bytes are left out", {std::string_view("\x1b:a\0b", 5)}, {{1, "ab"}}},
        {"text is converted for display", {"\x1b:\x84\x14\xb1"}, {{1, "\xe4\xa6\x82"}}},
    };
    for (const Case& c : cases) {
        NewTextBuilder b;
        for (std::string_view r : c.records)
            b.add_record(r);
        NewText t = b.finish();
        EXPECT_EQ(summary(t), c.want) << c.name;
        EXPECT_FALSE(t.truncated) << c.name;
    }
    // Splitting the bytes into records anywhere gives the same lines.
    const std::string whole = "\x1b:alpha\x1b;be{t}a\x1b<\x1b=gamma";
    const auto want = summary(lines_of({whole}));
    // The cut visits each position, both ends and the middle of an escape pair included, with an
    // empty record in between, so the builder has to remember a half-read pair across records.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut)
        EXPECT_EQ(summary(lines_of({whole.substr(0, cut), "", whole.substr(cut)})), want) << cut;
}

TEST(StyleTable, RunsAndColours) {
    // Colour codes stay in the line's text and take up offsets, but belong to no run: in the first
    // red case 0x02 and 1 fill offsets 0 and 1, so the run starts at 2. What closes a run helps to
    // settle its colour. After 0x02 1, a closing brace adds magenta and gives 5, while 0x02 0
    // gives 0.
    struct Case {
        const char* name;
        std::string stored;
        std::vector<RunSpec> want;
    };
    const std::vector<Case> cases = {
        {"plain line", "\x1b:abc", {{0, 0, 3, 0}}},
        {"braces are magenta", "\x1b:a{b}c", {{0, 0, 1, 0}, {0, 2, 1, 4}, {0, 4, 1, 0}}},
        {"red closed by 0x02 0 is colour 0",
         "\x1b:\x02"
         "1red\x02"
         "0",
         {{0, 2, 3, 0}}},
        {"red closed by a brace is red and magenta",
         "\x1b:\x02"
         "1red}",
         {{0, 2, 3, 5}}},
        {"stored blue stretch", "\x1b:\xb1x\xb2", {{0, 1, 1, 2}}},
        {"only a brace: no run, magenta carries on", "\x1b:{\x1b;x}", {{1, 0, 1, 4}}},
        {"only {}: one empty magenta run", "\x1b:{}", {{0, 1, 0, 4}}},
        {"an empty line has one empty run", "\x1b:a\x1b;", {{0, 0, 1, 0}, {1, 0, 0, 0}}},
        {"empty entry", "", {{0, 0, 0, 0}}},
        {"trailing text is colour 0 and resets",
         "\x1b:\x02"
         "2ab\x1b;c}",
         {{0, 2, 2, 0}, {1, 0, 1, 4}}},
        {"code ending the line carries its colour",
         "\x1b:x\x02"
         "2\x1b;y}",
         {{0, 0, 1, 0}, {1, 0, 1, 6}}},
        {"0x02 last byte of a line", "\x1b:ab\x02", {{0, 0, 2, 0}}},
        {"code at offset 0 records nothing",
         "\x1b:\xb1"
         "a\xb2"
         "b",
         {{0, 1, 1, 2}, {0, 3, 1, 0}}},
        {"0x83 keeps the colour bits",
         "\x1b:\x02"
         "1\x02"
         "4x\xb2",
         {{0, 2, 0, 1}, {0, 4, 1, 5}}},
        {"0x82 sets blue alone",
         "\x1b:\x02"
         "1a\xb1"
         "b\xb2",
         {{0, 2, 1, 1}, {0, 4, 1, 2}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runs_of(lines_of({c.stored})), c.want) << c.name;
}

TEST(NewText, HugeEntriesStayWithinTheSixteenBitCounts) {
    // A line longer than the limit goes on in a line of the same style,
    // broken after a space.
    std::string longLine = "\x1b:";
    while (longLine.size() < 40000)
        longLine += "word ";
    // Just over 40,000 bytes make two lines.
    NewText t = lines_of({longLine});
    ASSERT_EQ(t.count(), 2);
    EXPECT_EQ(t.Lines[0].style, 1);
    EXPECT_EQ(t.Lines[1].style, 1);
    EXPECT_LE(t.Lines[0].length, kMaxLineBytes);
    EXPECT_EQ(t.Lines[0].text.back(), ' ');
    // The two parts joined give back the whole text, so the break drops nothing, not even the
    // space. substr(2) skips the escape pair, which is not part of any line.
    EXPECT_EQ(t.Lines[0].text + t.Lines[1].text, longLine.substr(2));
    // Without a space the line is cut at the limit.
    NewText solid = lines_of({"\x1b:" + std::string(70000, 'x')});
    ASSERT_EQ(solid.count(), 3);
    EXPECT_EQ(solid.Lines[0].length, kMaxLineBytes);
    // Too many lines: cut off after the last that fits.
    std::string many;
    for (int i = 0; i < 40000; ++i)
        many += "\x1b:l";
    NewText cut = lines_of({many});
    // The builder does not fail on too many lines. It keeps kMaxLines of them and reports the loss
    // through truncated.
    EXPECT_EQ(cut.count(), kMaxLines);
    EXPECT_TRUE(cut.truncated);
    // Too many runs.
    std::string runs = "\x1b:";
    // Each copy gives two runs, one for a and one for b, so 20,000 copies ask for 40,000.
    for (int i = 0; i < 20000; ++i)
        runs += "a{b}";
    StyleTable table = build_style_table(lines_of({runs}));
    EXPECT_EQ(table.run_count(), kMaxRuns);
    EXPECT_TRUE(table.truncated);
}

TEST(NewText, ALineOfExactlyTheLimitStaysOneLine) {
    for (int extra : {0, 1}) {
        NewText t = lines_of({"\x1b:" + std::string(kMaxLineBytes + extra, 'x') + "\x1b;end"});
        // A text of exactly kMaxLineBytes gives two lines, itself and end. One byte more spills
        // into a continuation line and makes three, so no empty line may appear at the exact
        // limit.
        ASSERT_EQ(t.count(), 3 + extra - 1) << extra;
        EXPECT_EQ(t.Lines[0].length, kMaxLineBytes);
        EXPECT_EQ(t.Lines.back().text, "end");
    }
}

TEST(NewText, AnEntryPastTheLimitsIsCutAndSaysSo) {
    struct Case {
        const char* name;
        std::string stored;
        std::string lastKeptEnd;  // how the line before the notice ends
        int runs;                 // runs of the cut entry, the notice's included
    };
    std::string lines, runs;
    for (int i = 0; i < 40001; ++i)
        lines += "\x1b:l" + std::to_string(i);
    // 40,000 runs, in the continuation lines of one long line.
    runs = "\x1b:";
    for (int i = 0; i < 20000; ++i)
        runs += "a{b}";
    runs += "\x1b;after";
    const std::vector<Case> cases = {
        {"too many lines", lines, "l32765", kMaxLines},
        {"too many runs", runs, "", kMaxRuns},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewText t = lines_of({c.stored});
        // The builder has already stopped at kMaxLines, yet the cut still reports true, because
        // the notice needs a place within the limit. The cut must come before add_cut_notice.
        ASSERT_TRUE(cut_to_view_limits(t));
        add_cut_notice(t);
        EXPECT_TRUE(t.truncated);
        EXPECT_LE(t.count(), kMaxLines);
        EXPECT_EQ(t.Lines.back().text, kCutNotice);
        // The notice is the last line, so the last line kept from the entry is the one before it.
        const std::string& kept = t.Lines[t.Lines.size() - 2].text;
        EXPECT_TRUE(kept.ends_with(c.lastKeptEnd)) << kept.substr(kept.size() - 8);
        const StyleTable table = build_style_table(t);
        // After the cut the runs fit as well, with the notice's own run counted in, so building
        // the table loses nothing more.
        EXPECT_FALSE(table.truncated);
        EXPECT_EQ(table.run_count(), c.runs);
    }
    NewText small = lines_of({"\x1b:fits"});
    // An entry within the limits is left as it is, and the false result tells the caller that no
    // notice is due.
    EXPECT_FALSE(cut_to_view_limits(small));
    EXPECT_EQ(small.count(), 1);
}

TEST(NewText, BuildsFromTheEntryReader) {
    // Entries of a written section, read back through the reader; the
    // tokens cut the escape pairs wherever the vocabulary falls.
    std::vector<std::string> texts = {"\x1b:abc", "", "\x1b:ab\x1b;\x1b<", "pre\x1b=x{y}z"};
    for (int i = 0; i < 50; ++i)
        texts.push_back(
            "\x1b:word\x1b;word word\x1b<\x02"
            "1red} " +
            std::to_string(i));
    TextWriterOptions o;
    // Small sizes divide the 54 entries into many pieces, so that reading crosses their borders.
    o.blockSize = 16;
    o.groupSize = 3;
    auto section = write_text_section(texts, o);
    ASSERT_TRUE(section.is_ok());
    auto reader = text_open(std::make_shared<MemorySource>(section.value()), 0, false);
    ASSERT_TRUE(reader.is_ok());
    // Reading from the last entry to the first shows that an entry does not depend on the one
    // before having been read. The test n-- > 0 lets the unsigned index reach 0 without wrapping.
    for (std::size_t n = texts.size(); n-- > 0;) {
        auto built = build_new_text(*reader.value(), static_cast<std::int32_t>(n));
        ASSERT_TRUE(built.has_value()) << n;
        // The expected lines come from the same bytes in a single record, so the way the reader
        // splits them must not show.
        EXPECT_EQ(summary(*built), summary(lines_of({texts[n]}))) << n;
    }
    // An entry number one past the end or below zero gives no value.
    EXPECT_FALSE(build_new_text(*reader.value(), static_cast<std::int32_t>(texts.size())));
    EXPECT_FALSE(build_new_text(*reader.value(), -1));
}

TEST(TextPosition, PacksRunAndOffset) {
    // The run sits in the low 16 bits and the offset in the high 16, so run 7 at offset 300 is 300
    // * 65536 + 7 = 19660807. Neither part may need more than 16 bits.
    const std::uint32_t pos = text_position(7, 300);
    EXPECT_EQ(pos, (300u << 16) | 7u);
    EXPECT_EQ(position_run(pos), 7);
    EXPECT_EQ(position_offset(pos), 300);
}

}  // namespace
}  // namespace quillon
