#include "search/core/list_scroller.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(ListScroller, ScrollBarScalesAbove32767Rows) {
    struct Case {
        std::int32_t rows;
        int visible;
        ScrollRange range;
    };
    for (const Case& c :
         {Case{0, 10, {0, 0}}, Case{5, 10, {0, 0}}, Case{100, 10, {0, 90}},
          Case{32766, 10, {0, 32756}}, Case{32767, 10, {0, 32767}}, Case{100000, 10, {0, 32767}}}) {
        ListScroller s(-1, c.rows, c.visible);
        EXPECT_EQ(s.scroll_range(), c.range) << c.rows;
    }

    ListScroller big(-1, 100000, 10);
    // A thumb released at 16384 shows the rows from 16384 * 99990 / 32767.
    ListChange ch = big.scroll(kListThumbReleased, 16384);
    EXPECT_EQ(big.top_row(), 49996);
    EXPECT_TRUE(ch.top_changed());
    EXPECT_EQ(big.scroll_position(), 49996LL * 32767 / 99990);
    big.scroll(kListThumbReleased, 32767);
    EXPECT_EQ(big.top_row(), 99990);
    EXPECT_EQ(big.scroll_position(), 32767);
    EXPECT_EQ(big.selected_row(), -1) << "scrolling never selects";

    // Near the top of the 32-bit range the products must not overflow.
    ListScroller huge(-1, 2147483647, 20);
    huge.scroll(kListThumbReleased, 32767);
    EXPECT_EQ(huge.top_row(), 2147483647 - 20);
    EXPECT_EQ(huge.scroll_position(), 32767);
    huge.scroll(kListThumbReleased, 16384);
    EXPECT_GT(huge.top_row(), 1073000000);
    EXPECT_NEAR(huge.scroll_position(), 16384, 1);  // truncated both ways
}

TEST(ListScroller, ScrollActionsStopAtTheLastWholeLine) {
    ListScroller s(-1, 25, 10);
    struct Step {
        int action;
        int position;
        std::int32_t top;
    };
    for (const Step& st :
         {Step{kListLineUp, 0, 0}, Step{kListLineDown, 0, 1}, Step{kListPageDown, 0, 11},
          Step{kListPageDown, 0, 15}, Step{kListLineDown, 0, 15}, Step{kListThumbDragged, 3, 15},
          Step{kListPageUp, 0, 5}, Step{kListThumbReleased, 7, 7}, Step{kListThumbReleased, 99, 15},
          Step{99, 0, 15}}) {
        s.scroll(st.action, st.position);
        EXPECT_EQ(s.top_row(), st.top) << "action " << st.action;
    }
}

TEST(ListScroller, SelectRowCentresAboveAndBelowTheView) {
    ListScroller s(-1, 1000, 10);
    // Below the view: the row becomes the fifth line.
    ListChange c = s.select_row(500, true);
    EXPECT_EQ(s.top_row(), 496);
    EXPECT_TRUE(c.selectionChanged);
    EXPECT_EQ(c.oldSelected, -1);
    EXPECT_EQ(c.oldTop, 0);
    EXPECT_EQ(c.newTop, 496);
    // Inside the view: no scrolling.
    c = s.select_row(505, true);
    EXPECT_FALSE(c.top_changed());
    EXPECT_EQ(s.selected_row(), 505);
    // Above the view: the sixth line.
    s.select_row(100, true);
    EXPECT_EQ(s.top_row(), 95);
    // Without centring: the first line above, the last whole line below.
    s.select_row(50, false);
    EXPECT_EQ(s.top_row(), 50);
    s.select_row(80, false);
    EXPECT_EQ(s.top_row(), 71);
    // Near the ends the top stays within 0..N-R: the last row is on the
    // last whole line, never below it, whether the list shows a partly
    // visible line or not.
    s.select_row(2, true);
    EXPECT_EQ(s.top_row(), 0);
    s.select_row(999, false);
    EXPECT_EQ(s.top_row(), 990);
    s.select_row(998, false);
    s.select_row(999, true);
    EXPECT_EQ(s.top_row(), 990);
    // A result list of 5,002 rows, Ctrl+End, Down onto the last row.
    ListScroller r(0, 5002, 12);
    r.select_row(5001, false);
    EXPECT_EQ(r.top_row(), 5002 - 12);
    r.select_row(5000, false);
    r.select_row(0, false);
    r.select_row(5000, true);
    r.select_row(5001, false);
    EXPECT_LT(r.selected_row(), r.top_row() + r.visible_rows());
    // Resizing keeps the selected row in view within the same bounds.
    r.resize(60, 20);
    EXPECT_GE(r.selected_row(), r.top_row());
    EXPECT_LT(r.selected_row(), r.top_row() + r.visible_rows());
}

TEST(ListScroller, SelectRowClampsAndIgnoresTheSameRow) {
    struct Case {
        std::int32_t initial;
        std::int32_t rows;
        std::int32_t asked;
        std::int32_t selected;
        bool changed;
    };
    for (const Case& c : {
             Case{5, 20, -2, 0, true},     // below -1 means row 0
             Case{5, 20, -1, 0, true},     // -1 too, unless nothing is selected
             Case{-1, 20, -1, -1, false},  // nothing selected: stays so
             Case{5, 20, 500, 19, true},   // past the end: the last row
             Case{19, 20, 500, 19, false},
             Case{7, 20, 7, 7, false},
             Case{0, 0, 9, 0, true},  // no rows: row 0
             Case{-1, 0, 9, -1, false},
         }) {
        ListScroller s(c.initial, c.rows, 10);
        ListChange ch = s.select_row(c.asked, false);
        EXPECT_EQ(s.selected_row(), c.selected) << c.initial << " " << c.rows << " " << c.asked;
        EXPECT_EQ(ch.selectionChanged, c.changed) << c.initial << " " << c.rows << " " << c.asked;
    }
}

TEST(ListScroller, SelectRowAtTopMakesTheRowTheFirstLine) {
    ListScroller s(-1, 100, 10);
    s.select_row_at_top(40);
    EXPECT_EQ(s.top_row(), 40);
    EXPECT_EQ(s.selected_row(), 40);
    // The top stops at N - R, so the last whole line holds the last row.
    s.select_row_at_top(97);
    EXPECT_EQ(s.top_row(), 90);
    s.select_row_at_top(-5);
    EXPECT_EQ(s.top_row(), 0);
    EXPECT_EQ(s.selected_row(), 0);
    ListScroller few(-1, 4, 10);
    few.select_row_at_top(3);
    EXPECT_EQ(few.top_row(), 0);
}

TEST(ListScroller, InitialRowResizeAndRowsUnderThePointer) {
    ListScroller s(300, 1000, 10);
    EXPECT_EQ(s.top_row(), 300);
    EXPECT_EQ(s.selected_row(), 300);
    EXPECT_EQ(s.row_at(0, 16), 300);
    EXPECT_EQ(s.row_at(47, 16), 302);
    EXPECT_EQ(s.row_at(-5, 16), 300);  // truncation toward zero
    EXPECT_EQ(s.row_at(-17, 16), 299);

    // Shrinking the view below the selection recentres it.
    s.select_row(309, false);
    s.resize(5 * 16 + 3, 16);
    EXPECT_EQ(s.visible_rows(), 5);
    EXPECT_EQ(s.top_row(), 307);
    s.resize(20 * 16, 16);
    EXPECT_EQ(s.top_row(), 307);

    ListScroller end(2147483640, 2147483647, 10);
    EXPECT_EQ(end.row_at(30000, 16), 2147483647);
}

TEST(ListScroller, AnInitialRowOutsideTheBookIsHeldToItsRows) {
    // Saved positions from a longer edition of the book, or damaged ones.
    struct Case {
        std::int32_t initial, count, top, selected;
    } cases[] = {
        {999999, 33, 32, 32},
        {33, 33, 32, 32},
        {2147483647, 33, 32, 32},
        {-3, 33, 0, 0},
        {-2147483647 - 1, 33, 0, 0},
        {-1, 33, 0, -1},
        {5, 0, 0, 0},
        {32, 33, 32, 32},
    };
    for (const Case& c : cases) {
        ListScroller s(c.initial, c.count, 10);
        EXPECT_EQ(s.top_row(), c.top) << c.initial << " of " << c.count;
        EXPECT_EQ(s.selected_row(), c.selected) << c.initial << " of " << c.count;
    }
}

TEST(ListScroller, HighlightBandIsNotDrawnBeyond32767Pixels) {
    ListScroller s(0, 5000, 10);
    ASSERT_TRUE(s.highlight_band(3, 16));
    EXPECT_EQ(s.highlight_band(3, 16)->top, 48);
    EXPECT_EQ(s.highlight_band(3, 16)->bottom, 64);
    EXPECT_FALSE(s.highlight_band(-1, 16));
    // Row 2046 ends at 32,752 pixels; row 2047 would end at 32,768.
    EXPECT_TRUE(s.highlight_band(2046, 16));
    EXPECT_FALSE(s.highlight_band(2047, 16));
}

}  // namespace
}  // namespace quillon
