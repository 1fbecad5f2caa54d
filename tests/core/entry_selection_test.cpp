/*
 * Checks how a laid-out entry turns points into text positions and back, and how an anchor and an
 * end become a word, copied text or highlight bands. A position packs a run number and a byte
 * offset in that run, so at(1, 0) is the start of run 1. The tests build a view from marked-up
 * text and a width, then call free functions on it. select_word_at leaves its result in the view's
 * anchor and end, the fields that selected_text and selected_text_length read.
 */
#include <gtest/gtest.h>

#include "entry_fixture.h"

namespace quillon {
namespace {

using testing::at;
using testing::make_view;
using testing::mid_x;
using testing::mid_y;

// Text line 0 is run 0, "hello world, again" (18 bytes); text line 1 is
// run 1, "second line".
constexpr const char* kTwoLines = "\x1b:hello world, again\x1b;second line";

// Points outside the text go to the nearest position instead of failing: left gives offset 0,
// right gives the offset one past the last byte, here 18, and below gives the last line at the
// same column.
TEST(EntryHitTest, PointToPosition) {
    EntryView v = make_view(kTwoLines, 400);
    struct Case {
        const char* name;
        int y, x;
        std::uint32_t want;
    };
    const std::vector<Case> cases = {
        {"left of the text: start of the line", mid_y(v, 1), 5, at(1, 0)},
        {"on the label column's edge", mid_y(v, 0), testing::kTextLeft, at(0, 0)},
        {"on a byte", mid_y(v, 0), mid_x(3), at(0, 3)},
        {"on the last byte", mid_y(v, 0), mid_x(17), at(0, 17)},
        {"right of the line: its end", mid_y(v, 0), 390, at(0, 18)},
        {"below the last line: the last line", 300, mid_x(2), at(1, 2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(point_to_position(v, c.y, c.x), c.want) << c.name;
}

TEST(EntryHitTest, PositionToPointAndBack) {
    EntryView v = make_view(kTwoLines, 400);
    const LinePoint p = position_to_point(v, at(0, 3), false);
    EXPECT_EQ(p.line, 0);
    EXPECT_EQ(p.x, testing::kTextLeft + 30);
    // The left-edge flag gives the left edge of the byte before.
    EXPECT_EQ(position_to_point(v, at(0, 3), true).x, testing::kTextLeft + 20);
    EXPECT_EQ(position_to_point(v, at(1, 0), true).x, testing::kTextLeft);
    EXPECT_EQ(position_to_point(v, at(1, 0), true).line, 1);
    EXPECT_EQ(position_to_point(v, at(0, 18), false).x, testing::kTextLeft + 180);
    // A byte is 10 pixels wide, so 5 past its left edge is its middle: offset 3 gives kTextLeft +
    // 35 and must come back as 3.
    for (int o = 0; o < 18; ++o)
        EXPECT_EQ(point_to_position(v, 5, position_to_point(v, at(0, o), false).x + 5), at(0, o));
}

TEST(EntryHitTest, TheTextStandsRightOfTheLabelsWithOrWithoutTheRule) {
    // Drawing, hit-testing and the highlight put the text after the label
    // column whether the book rules it off or not.
    for (bool rule : {true, false}) {
        EntryView v = make_view(kTwoLines, 400, 10, rule);
        EXPECT_EQ(v.labelColumnWidth, 28);
        EXPECT_EQ(position_to_point(v, at(0, 3), false).x, testing::kTextLeft + 30);
        EXPECT_EQ(point_to_position(v, 5, testing::kTextLeft), at(0, 0));
        EXPECT_EQ(point_to_position(v, 5, mid_x(3)), at(0, 3));
        EXPECT_EQ(line_pieces(v, 0).front().x, testing::kTextLeft);
    }
}

TEST(EntryHitTest, DisplayLineOfAWrappedLine) {
    // "aaaa bbbb" | "cccc" | "dd": the space at offset 9 ends line 0.
    EntryView v = make_view("\x1b:aaaa bbbb cccc\x1b;dd", 149);
    ASSERT_EQ(v.lineCount, 3);
    struct Case {
        std::uint32_t pos;
        int line;
    };
    // Offsets 9 and 10 are the two sides of the break. The end of a run, such as at(0, 14),
    // belongs to the line with its last byte, and at(2, 0), past the last run, falls to the last
    // line.
    for (const Case c :
         {Case{at(0, 0), 0}, Case{at(0, 8), 0}, Case{at(0, 9), 0}, Case{at(0, 10), 1},
          Case{at(0, 14), 1}, Case{at(1, 0), 2}, Case{at(1, 2), 2}, Case{at(2, 0), 2}})
        EXPECT_EQ(display_line_of(v, c.pos), c.line)
            << position_run(c.pos) << "," << position_offset(c.pos);
    // Right of the first line's text: the break character, the line's end.
    EXPECT_EQ(point_to_position(v, 5, 140), at(0, 9));
    EXPECT_FALSE(position_visible(v, at(0, 0)));  // the top line is not counted
    EXPECT_TRUE(position_visible(v, at(1, 0)));
}

TEST(EntrySelection, SelectWordAt) {
    EntryView v = make_view(kTwoLines, 400);
    struct Case {
        const char* name;
        int column;
        std::uint32_t anchor, end;
    };
    // The end is exclusive: "world" holds bytes 6 to 10 and gives 6 and 11. A click on a byte
    // outside a word looks backwards, so the comma at 11 selects "world" too.
    const std::vector<Case> cases = {
        {"on a word", 7, at(0, 6), at(0, 11)},
        {"on its first byte", 6, at(0, 6), at(0, 11)},
        {"on a space: the word before", 5, at(0, 0), at(0, 5)},
        {"on punctuation: the word before", 11, at(0, 6), at(0, 11)},
        {"on the last word", 16, at(0, 13), at(0, 18)},
    };
    for (const Case& c : cases) {
        SelectionPoints p;
        select_word_at(v, mid_y(v, 0), mid_x(c.column), p);
        EXPECT_EQ(v.anchor, c.anchor) << c.name;
        EXPECT_EQ(v.end, c.end) << c.name;
        EXPECT_EQ(p.startX, testing::kTextLeft + position_offset(c.anchor) * 10) << c.name;
        EXPECT_EQ(p.endX, testing::kTextLeft + position_offset(c.end) * 10) << c.name;
    }
}

TEST(EntrySelection, WordStopsAtARunBoundary) {
    EntryView v = make_view("\x1b:ab{cd}ef", 400);  // runs ab, cd, ef on one line
    SelectionPoints p;
    // Column 2 of the line is the c, byte 0 of run 1. No space parts the runs, so the boundaries
    // alone stop the word.
    select_word_at(v, 5, mid_x(2), p);
    EXPECT_EQ(v.anchor, at(1, 0));
    EXPECT_EQ(v.end, at(1, 2));
    EXPECT_EQ(p.startX, testing::kTextLeft + 20);
    EXPECT_EQ(p.endX, testing::kTextLeft + 40);
}

TEST(EntrySelection, SelectedText) {
    EntryView v = make_view("\x1b:hello world, again\x1b;\x1b;second line", 400);
    struct Case {
        const char* name;
        std::uint32_t anchor, end;
        std::string want;
    };
    // The empty line copies as one space between two CR LFs, so the third row is 5 + 2 + 1 + 2 + 6
    // = 16 bytes. at(3, 0) names a run one past the last and stands for the end of the text.
    const std::vector<Case> cases = {
        {"inside a run", at(0, 6), at(0, 11), "world"},
        {"either way round", at(0, 11), at(0, 6), "world"},
        {"across text lines: CR LF, an empty line a space", at(0, 13), at(2, 6),
         "again\r\n \r\nsecond"},
        {"empty: the byte at the caret", at(0, 7), at(0, 7), "o"},
        {"empty at a line's end: nothing", at(0, 18), at(0, 18), ""},
        {"to the end of the text", at(2, 7), at(3, 0), "line"},
    };
    for (const Case& c : cases) {
        v.anchor = c.anchor;
        v.end = c.end;
        EXPECT_EQ(selected_text(v, 256), c.want) << c.name;
        EXPECT_EQ(selected_text_length(v), c.want.size()) << c.name;
    }
}

TEST(EntrySelection, TextAcrossAWrapKeepsTheSpace) {
    EntryView v = make_view("\x1b:aaaa bbbb cccc", 149);
    ASSERT_EQ(v.lineCount, 2);
    v.anchor = at(0, 5);
    v.end = at(0, 14);
    EXPECT_EQ(selected_text(v, 256), "bbbb cccc");
}

TEST(EntrySelection, LimitIsPassedByAtMostACrLf) {
    EntryView v = make_view(kTwoLines, 400);
    v.anchor = at(0, 0);
    v.end = at(1, 11);
    EXPECT_EQ(selected_text(v, 5), "hello");
    // Run 0 uses up the 18 bytes exactly, yet its CR LF still follows and 20 bytes come back. The
    // whole selection is 18 + 2 + 11 = 31 bytes.
    EXPECT_EQ(selected_text(v, 18), "hello world, again\r\n");
    EXPECT_EQ(selected_text_length(v), 31u);
}

TEST(EntrySelection, HighlightBands) {
    EntryView v = make_view(kTwoLines, 400);
    const int right = v.clientRight;
    // Rectangles read top, left, bottom, right, and a line is 20 pixels high. Equal points give no
    // band, although selected_text still copies the byte at such a caret.
    EXPECT_EQ(highlight_rects(v, {0, 94, 0, 144}), (std::vector<PixelRect>{{0, 94, 20, 144}}));
    EXPECT_EQ(highlight_rects(v, {0, 144, 0, 94}), (std::vector<PixelRect>{{0, 94, 20, 144}}));
    EXPECT_TRUE(highlight_rects(v, {0, 94, 0, 94}).empty());
    // Across lines, from the later point back to the earlier one.
    EXPECT_EQ(highlight_rects(v, {2, 54, 0, 94}),
              (std::vector<PixelRect>{{0, 94, 20, right}, {20, 34, 40, right}, {40, 34, 60, 54}}));
}

TEST(EntryTitle, BookTitleAndHeadword) {
    // The slash and what follows it are dropped from "Glossary/A", but "A/", with nothing after
    // its slash, stays whole. Byte 0x82 becomes 0xE9 in the book title and the headword alike.
    EXPECT_EQ(entry_title("Glossary", "apex"), "Glossary: apex");
    EXPECT_EQ(entry_title("Glossary/A", "apex"), "Glossary: apex");
    EXPECT_EQ(entry_title("A/", "x"), "A/: x");
    EXPECT_EQ(entry_title("Caf\x82", "\x82t\x82"), "Caf\xe9: \xe9t\xe9");
}

}  // namespace
}  // namespace quillon
