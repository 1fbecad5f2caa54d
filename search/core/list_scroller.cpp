/*
 * Does the arithmetic of a list too long for its 16-bit scroll bar. Selecting and scrolling note
 * the old selection and top, apply the change and hand back both states, so the window can tell
 * what to redraw. Selecting, scrolling and resizing set the top row through clamp_top. set_count
 * and set_selected_row leave it alone, so after a new count the top and selection keep their old
 * values until another call moves them.
 */
#include "search/core/list_scroller.h"

#include <algorithm>
#include <limits>

namespace quillon {

namespace {

std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

ListScroller::ListScroller(std::int32_t initialRow, std::int32_t count, int visibleRows)
    : visibleRows_(std::max(0, visibleRows)) {
    // Has to run first, because the checks below compare with rowCount_.
    set_count(count);
    // A saved row may come from a longer edition of the book or a damaged
    // file: it is held to the rows there are, as select_row holds its row.
    if (initialRow < -1) {
        initialRow = 0;
    }
    if (initialRow >= rowCount_) {
        initialRow = std::max(rowCount_ - 1, 0);
    }
    selectedRow_ = initialRow;
    topRow_ = std::max(initialRow, 0);
}

void ListScroller::set_count(std::int32_t n) {
    rowCount_ = std::max<std::int32_t>(0, n);
}

ScrollRange ListScroller::scroll_range() const {
    if (rowCount_ < kScrollBarLimit) {
        return {0, std::max(0, rowCount_ - visibleRows_)};
    }
    return {0, kScrollBarLimit};
}

int ListScroller::scroll_position_for(std::int32_t t) const {
    if (rowCount_ < kScrollBarLimit) {
        return t;
    }
    // The product needs more than 32 bits for tops beyond 65,538.
    std::int64_t span = std::int64_t{rowCount_} - visibleRows_;
    // True when all rows fit in the view; it also keeps the division below from a zero divisor.
    if (span <= 0) {
        return 0;
    }
    // With 100,000 rows and 20 visible, top row 50,000 gives 50,000 * 32,767 / 99,980 = 16,386.
    return static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t{t} * kScrollBarLimit / span, 0, kScrollBarLimit));
}

// The floor of 0 is applied last because maxTop is negative when the rows do not fill the view: 5
// rows on 20 lines give -15, and the top becomes 0.
void ListScroller::clamp_top(std::int64_t t, std::int64_t maxTop) {
    t = std::min(t, maxTop);
    t = std::max<std::int64_t>(t, 0);
    topRow_ = clamp32(t);
}

ListChange ListScroller::select_row(std::int32_t n, bool centre) {
    ListChange c;
    c.oldSelected = selectedRow_;
    c.oldTop = c.newTop = topRow_;
    if (n < -1) {
        n = 0;
    }
    if (n >= rowCount_) {
        n = rowCount_ - 1;
    }
    // Compared before -1 is raised to 0: asking for -1 while nothing is selected changes nothing,
    // otherwise it selects row 0.
    if (n == selectedRow_) {
        return c;
    }
    if (n < 0) {
        n = 0;
    }
    const std::int64_t r = visibleRows_;
    if (n < topRow_ || n >= std::int64_t{topRow_} + r) {
        std::int64_t t;
        bool above = n < topRow_;
        if (centre) {
            // With 10 lines, row 100 gets top 95 when it lay above the view and 96 when below;
            // with an odd number of lines both give the same top.
            t = above ? n - r / 2 : n - (r - r / 2) + 1;
        } else {
            // Scrolls no further than needed: a row above becomes the first line, one below the
            // last. Row 100 with 10 lines gives top 91.
            t = above ? n : n - r + 1;
        }
        // The last row stops at the last whole line, never below it.
        clamp_top(t, std::int64_t{rowCount_} - r);
    }
    selectedRow_ = n;
    c.selectionChanged = true;
    c.newTop = topRow_;
    return c;
}

ListChange ListScroller::select_row_at_top(std::int32_t n) {
    ListChange c;
    c.oldSelected = selectedRow_;
    c.oldTop = c.newTop = topRow_;
    if (n < 0) {
        n = 0;
    }
    if (n >= rowCount_) {
        n = rowCount_ - 1;
    }
    if (n == selectedRow_) {
        return c;
    }
    // Near the end the row cannot be the first line: of 100 rows with 10 visible, row 95 gets top
    // 90 and shows as the sixth line.
    clamp_top(n, std::int64_t{rowCount_} - visibleRows_);
    // With no rows at all the clamps above leave -1; the selection is row 0
    // as after select_row.
    selectedRow_ = std::max(n, 0);
    // Compared afresh because in an empty list the selection can go from 0 to 0.
    c.selectionChanged = c.oldSelected != selectedRow_;
    c.newTop = topRow_;
    return c;
}

ListChange ListScroller::scroll(int action, int position) {
    ListChange c;
    c.oldSelected = selectedRow_;
    c.oldTop = c.newTop = topRow_;
    std::int64_t t = topRow_;
    const std::int64_t r = visibleRows_;
    switch (action) {
        case kListLineUp:
            t -= 1;
            break;
        case kListLineDown:
            t += 1;
            break;
        case kListPageUp:
            t -= r;
            break;
        case kListPageDown:
            t += r;
            break;
        case kListThumbReleased:
            if (rowCount_ < kScrollBarLimit) {
                t = position;
            } else {
                // The inverse of scroll_position_for, rounded down. In a list of 100,000 rows with
                // 20 visible, position 16,386 gives row 49,997, though it was computed from
                // 50,000, so a scaled position does not bring back the exact row.
                t = std::int64_t{position} * (std::int64_t{rowCount_} - r) / kScrollBarLimit;
            }
            break;
        // Dragging the thumb ends up here too, so the list moves only on release.
        default:
            return c;
    }
    clamp_top(t, std::int64_t{rowCount_} - r);
    c.newTop = topRow_;
    return c;
}

void ListScroller::resize(int height, int lineHeight) {
    if (lineHeight <= 0) {
        return;
    }
    visibleRows_ = std::max(0, height / lineHeight);
    // Acts only when the selected row has dropped below the view. With row 50 selected and top 45,
    // shrinking to 4 lines moves the top to 48.
    if (std::int64_t{topRow_} + visibleRows_ <= selectedRow_) {
        clamp_top(std::int64_t{selectedRow_} - visibleRows_ / 2,
                  std::int64_t{rowCount_} - visibleRows_);
    }
}

void ListScroller::set_selected_row(std::int32_t n) {
    // Unlike select_row this accepts -1 for no selection; in an empty list both bounds are -1.
    selectedRow_ = std::clamp<std::int32_t>(n, -1, std::max<std::int32_t>(-1, rowCount_ - 1));
}

std::int32_t ListScroller::row_at(int y, int lineHeight) const {
    if (lineHeight <= 0) {
        return topRow_;
    }
    // Not held to the row count: a point below the last row gives a number past it, which the
    // caller has to check.
    return clamp32(std::int64_t{topRow_} + y / lineHeight);
}

std::optional<RowBand> ListScroller::highlight_band(std::int32_t n, int lineHeight) const {
    if (n < 0) {
        return std::nullopt;
    }
    // Computed in 64 bits, as the distance in rows times the line height can exceed 32. With top
    // 10 and 16-pixel lines, row 12 covers 32 to 48, while row 9 ends at 0 and gets no band.
    std::int64_t y = (std::int64_t{n} - topRow_) * lineHeight;
    if (y + lineHeight > kScrollBarLimit) {
        return std::nullopt;
    }
    // A band far above the view is not drawn either: it would be clipped
    // away and its coordinates would not fit the toolkit's rectangles.
    if (y + lineHeight <= 0) {
        return std::nullopt;
    }
    return RowBand{static_cast<int>(y), static_cast<int>(y + lineHeight)};
}

}  // namespace quillon
