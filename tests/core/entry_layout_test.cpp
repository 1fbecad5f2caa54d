#include <gtest/gtest.h>

#include <random>

#include "entry_fixture.h"

namespace quillon {
namespace {

using testing::make_view;
using testing::shown_lines;
using Lines = std::vector<std::string>;

TEST(EntryLayout, WrapsAtSpacesAndPunctuation) {
    struct Case {
        const char* name;
        const char* stored;
        int width;
        Lines want;
    };
    // The text begins at x 34 and a broken line keeps 25 pixels free: a
    // line of n bytes fits a width of 59 + 10 n.
    const std::vector<Case> cases = {
        {"fits", "\x1b:aaaa bbbb", 300, {"aaaa bbbb"}},
        {"space drawn on neither line", "\x1b:aaaa bbbb cccc", 149, {"aaaa bbbb", "cccc"}},
        {"every piece its own line",
         "\x1b:aaaa bbbb cccc dddd",
         120,
         {"aaaa", "bbbb", "cccc", "dddd"}},
        {"a first piece too wide gives no empty line", "\x1b:aaaa bbbb", 90, {"aaaa", "bbbb"}},
        {"punctuation stays on the line it closes",
         "\x1b:aaaa,bbbb;cccc",
         159,
         {"aaaa,bbbb;", "cccc"}},
        {"no break: the run stays whole",
         "\x1b:abcdefghijklmnopqrstuvwxyz",
         100,
         {"abcdefghijklmnopqrstuvwxyz"}},
        {"each text line begins a display line", "\x1b:ab\x1b;cd", 300, {"ab", "cd"}},
        {"an empty text line is a blank display line",
         "\x1b:ab\x1b;\x1b;cd",
         300,
         {"ab", "", "cd"}},
        {"brackets open and close", "\x1b:aaaa [1913 Webster]", 149, {"aaaa", "[1913", "Webster]"}},
        {"a parenthesis goes with what it opens",
         "\x1b:aaaa (Meteorol.)",
         170,
         {"aaaa", "(Meteorol.)"}},
        {"a bracket after a letter holds the word",
         "\x1b:aa g[o^]n; bbbb",
         129,
         {"aa", "g[o^]n;", "bbbb"}},
        {"a hyphen stays", "\x1b:aaaa-bbbb", 119, {"aaaa-", "bbbb"}},
        {"an apostrophe between letters is no break",
         "\x1b:aaaa o'clock",
         129,
         {"aaaa", "o'clock"}},
        {"a comma after a space is not moved to the next line",
         "\x1b:aaaa , bbbb",
         119,
         {"aaaa ,", "bbbb"}},
        {"several spaces at a wrap are all dropped", "\x1b:aaaa   bbbb", 109, {"aaaa", "bbbb"}},
        {"a text line's own leading spaces stay", "\x1b:  aa\x1b;  bb", 300, {"  aa", "  bb"}},
        {"a coloured run after a space", "\x1b:aaaa {bbbb}", 99, {"aaaa", "bbbb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown_lines(make_view(c.stored, c.width)), c.want);
    }
}

TEST(EntryLayout, WrappingLosesNoCharacterButSpaces) {
    // Random text lines at random widths: the display lines, joined with the
    // bytes between them, are the text; only spaces fall between lines, and
    // no line but a text line's first begins with a space.
    std::mt19937 rng(15);
    const std::string alphabet =
        "abc xyz,.;:()[]-'{}\x02"
        "1";
    for (int round = 0; round < 300; ++round) {
        std::string stored = "\x1b:";
        const int length = static_cast<int>(rng() % 90);
        for (int i = 0; i < length; ++i)
            stored += alphabet[rng() % alphabet.size()];
        const EntryView v = make_view(stored, 60 + static_cast<int>(rng() % 200));
        std::string shown, text;
        for (int r = 0; r < v.run_count(); ++r)
            text += v.run_bytes(r);
        for (int i = 0; i < v.lineCount; ++i) {
            const std::string line = line_text(v, i);
            if (i > 0) {
                ASSERT_FALSE(!line.empty() && line[0] == ' ') << stored << " line " << i;
            }
            // The bytes between this line and the last must be spaces.
            const std::size_t at = text.find(line, shown.size());
            ASSERT_NE(at, std::string::npos) << stored;
            for (std::size_t k = shown.size(); k < at; ++k)
                ASSERT_EQ(text[k], ' ') << stored << " line " << i;
            shown = text.substr(0, at + line.size());
        }
        for (std::size_t k = shown.size(); k < text.size(); ++k)
            ASSERT_EQ(text[k], ' ') << stored;
    }
}

TEST(EntryLayout, TableEndsWithRunCountAndNone) {
    EntryView v = make_view("\x1b:aaaa bbbb cccc", 149);
    ASSERT_EQ(v.lineCount, 2);
    // Line 0 ends before the space at 9, line 1 begins after it.
    const std::vector<DisplayLine> want = {
        {0, 0, 0, 9}, {0, 10, 0, 14}, {1, 0, 1, 0}, {-1, -1, -1, -1}};
    EXPECT_EQ(v.lines, want);
    EXPECT_EQ(v.table.styles[0].width, 140);
}

TEST(EntryLayout, ColouredRunsShareALine) {
    EntryView v = make_view(
        "\x1b:red \x02"
        "1x} {mag} \xb1"
        "blue\xb2",
        400);
    ASSERT_EQ(v.lineCount, 1);
    EXPECT_EQ(line_text(v, 0), "red x mag blue");
    std::vector<unsigned> colours;
    for (const LinePiece& p : line_pieces(v, 0))
        if (p.length > 0)
            colours.push_back(run_colour(v.table.styles[static_cast<std::size_t>(p.run)].colour));
    EXPECT_EQ(colours,
              (std::vector<unsigned>{0x000000, 0xFF0000, 0x000000, 0xFF00FF, 0x000000, 0x0000FF}));
    // Red wins over the other flags.
    EXPECT_EQ(run_colour(kColourRed | kColourMagenta), 0xFF0000u);
    EXPECT_EQ(run_colour(kColourBlue | kColourMagenta), 0x0000FFu);
}

TEST(EntryLayout, RunThatDoesNotFitAfterOthersKeepsItsFirstPieceOnTheLine) {
    // "xxxx" reaches x 74; "yy zzzz" (magenta) would end at 144: the bytes
    // before its first break stay on the line begun, and the line breaks
    // there.
    EntryView v = make_view("\x1b:xxxx{yy zzzz}", 130);
    EXPECT_EQ(shown_lines(v), (Lines{"xxxxyy", "zzzz"}));
    // A run that does not fit and has no break moves to a line of its own.
    EXPECT_EQ(shown_lines(make_view("\x1b:xxxx{yyyyyyy}", 130)), (Lines{"xxxx", "yyyyyyy"}));
}

TEST(EntryLayout, LabelsOnlyOnTheFirstLineOfATextLine) {
    // Text line 0 (style 1) wraps; text line 1 has style 8; text line 2 has
    // style 70, which has no label.
    EntryView v = make_view(
        "\x1b:aaaa bbbb cccc\x1b"
        "Aend\x1b\x7fx",
        149);
    ASSERT_EQ(shown_lines(v), (Lines{"aaaa bbbb", "cccc", "end", "x"}));
    ASSERT_NE(line_label(v, 0), nullptr);
    EXPECT_EQ(*line_label(v, 0), "one");
    EXPECT_EQ(line_label(v, 1), nullptr);
    ASSERT_NE(line_label(v, 2), nullptr);
    EXPECT_EQ(*line_label(v, 2), "ab");
    EXPECT_EQ(line_label(v, 3), nullptr);
}

TEST(EntryLayout, LabelColumnFromLabelsEightToSixtyFive) {
    std::array<std::string, kLabelCountShown> labels;
    labels[0] = "a much longer label";  // 0..7 do not count
    labels[7] = "also long, ignored";
    labels[8] = "abc";
    labels[65] = "abcdef";
    EXPECT_EQ(measure_label_column(labels, testing::fixed_metrics()), 60);
    labels[65].clear();
    EXPECT_EQ(measure_label_column(labels, testing::fixed_metrics()), 30);
}

TEST(EntryLayout, ResizeKeepsTheTopLeftTextInTheFirstLine) {
    EntryView v = make_view("\x1b:aaaa bbbb cccc dddd eeee ffff", 120, 2);
    ASSERT_EQ(v.lineCount, 6);
    v.topLine = 3;  // "dddd" at the top
    resize_entry(v, 40, 149);
    EXPECT_EQ(shown_lines(v), (Lines{"aaaa bbbb", "cccc dddd", "eeee ffff"}));
    EXPECT_EQ(v.topLine, 1);
    EXPECT_EQ(v.rows, 2);
    // Wider still: one line, and the top line is clamped to the limit.
    resize_entry(v, 40, 500);
    EXPECT_EQ(v.lineCount, 1);
    EXPECT_EQ(v.topLine, 0);
}

TEST(EntryLayout, FontChangeKeepsTheTopLineNumber) {
    EntryView v = make_view("\x1b:aaaa bbbb cccc dddd eeee ffff", 149, 2);
    ASSERT_EQ(shown_lines(v), (Lines{"aaaa bbbb", "cccc dddd", "eeee ffff"}));
    v.topLine = 1;
    // A wider label column (as a larger font gives) breaks the text anew:
    // line 1 now shows other text, but stays the top line.
    v.labels[9] = "abcd";
    refont_entry(v);
    EXPECT_EQ(v.labelColumnWidth, 48);
    EXPECT_EQ(v.lineCount, 6);
    EXPECT_EQ(v.topLine, 1);
    EXPECT_EQ(line_text(v, 1), "bbbb");
    v.topLine = 5;
    v.rows = 4;
    refont_entry(v);
    EXPECT_EQ(v.topLineLimit, 2);
    EXPECT_EQ(v.topLine, 2);
}

TEST(EntryLayout, ScrollActionsStopAtBothEnds) {
    EntryView v = make_view("\x1b:aaaa bbbb cccc dddd eeee ffff", 120, 2);
    ASSERT_EQ(v.topLineLimit, 4);
    struct Case {
        int top, action, position, want;
    };
    const std::vector<Case> cases = {
        {0, 1, 0, 0}, {0, 2, 0, 1}, {3, 2, 0, 4}, {4, 2, 0, 4},  {3, 3, 0, 1}, {1, 3, 0, 0},
        {1, 4, 0, 3}, {3, 4, 0, 4}, {0, 5, 3, 3}, {0, 5, 99, 4}, {2, 6, 4, 2},  // dragging the
                                                                                // thumb changes
                                                                                // nothing
    };
    for (const Case& c : cases) {
        v.topLine = c.top;
        EXPECT_EQ(scroll_target(v, c.action, c.position), c.want)
            << "top " << c.top << " action " << c.action;
    }
    v.rows = 0;  // a client area lower than one line: pages do not move
    set_top_line_limit(v);
    v.topLine = 2;
    EXPECT_EQ(scroll_target(v, 3, 0), 2);
    EXPECT_EQ(scroll_target(v, 4, 0), 2);
}

TEST(EntryLayout, HugeEntryShowsTheDisplayLinesThatFit) {
    // 20,000 text lines of two display lines each: the table holds the
    // first 32,767 display lines, and the runs end where they end.
    std::string stored;
    for (int i = 0; i < 20000; ++i)
        stored += "\x1b:aaaa bbbb";
    EntryView v = make_view(stored, 90);
    EXPECT_TRUE(v.layoutTruncated);
    EXPECT_EQ(v.lineCount, kMaxDisplayLines);
    EXPECT_EQ(v.lines[static_cast<std::size_t>(v.lineCount)].run, v.run_count());
    // The last line says the rest is not shown.
    EXPECT_EQ(line_text(v, v.lineCount - 1), kCutNotice);
    EXPECT_EQ(line_text(v, v.lineCount - 2), "bbbb");
    EXPECT_EQ(position_to_point(v, text_position(v.run_count(), 0), false).line, v.lineCount - 1);
    // Wider, every text line fits on one display line again.
    resize_entry(v, 200, 300);
    EXPECT_FALSE(v.layoutTruncated);
    EXPECT_EQ(v.lineCount, 20000);
    EXPECT_EQ(v.run_count(), 20000);
    EXPECT_EQ(v.text.count(), 20000);
    EXPECT_EQ(line_text(v, v.lineCount - 1), "aaaa bbbb");
}

TEST(EntryLayout, EntryWithoutRunsHasNoLines) {
    EntryView v = make_view("\x1b:{", 300);  // codes only: no run at all
    EXPECT_EQ(v.run_count(), 0);
    EXPECT_EQ(v.lineCount, 0);
    EXPECT_EQ(point_to_position(v, 5, 50), text_position(0, 0));
    EXPECT_EQ(selected_text(v, 256), "");
    EXPECT_TRUE(line_pieces(v, 0).empty());
}

}  // namespace
}  // namespace quillon
