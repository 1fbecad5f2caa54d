#pragma once
// The row arithmetic of the headword list, without a window: a virtual list
// of up to 2^31 - 1 rows with a top row, a selected row and R whole visible
// lines, and the 16-bit scroll bar that stands for it. The list window draws
// what these operations report; tests use them with no fonts at all.
//
// Rows are numbered from 0; all row arithmetic is 32-bit (64-bit where a
// product could overflow). The scroll bar is 16-bit: above 32,767 rows its
// range is 0..32767 and positions are scaled.

#include <cstdint>
#include <optional>

namespace quillon {

inline constexpr std::int32_t kScrollBarLimit = 32767;

struct ScrollRange {
    int min = 0;
    int max = 0;
    bool operator==(const ScrollRange&) const = default;
};

// What a selection or scrolling operation changed, for the window to show.
struct ListChange {
    bool selectionChanged = false;
    std::int32_t oldSelected = -1;
    std::int32_t oldTop = 0;
    bool top_changed() const { return oldTop != newTop; }
    std::int32_t newTop = 0;
};

// A pixel band (top inclusive, bottom exclusive) of the client area.
struct RowBand {
    int top = 0;
    int bottom = 0;
};

// The scroll-bar actions of a vertical scroll event.
enum ListScrollAction : int {
    kListLineUp = 1,
    kListLineDown = 2,
    kListPageUp = 3,
    kListPageDown = 4,
    kListThumbReleased = 5,
    kListThumbDragged = 6,
};

class ListScroller {
  public:
    // `initialRow` -1 when there is no row to show: the top is then 0 and
    // nothing is selected. A row below -1 is taken as 0 and one past the
    // last row as the last row (row 0 in a list without rows, as select_row).
    ListScroller(std::int32_t initialRow, std::int32_t count, int visibleRows);

    std::int32_t top_row() const { return topRow_; }
    std::int32_t selected_row() const { return selectedRow_; }
    std::int32_t row_count() const { return rowCount_; }
    int visible_rows() const { return visibleRows_; }

    // Stores N; the scroll range follows from it.
    void set_count(std::int32_t n);
    // 0..max(0, N - R) below 32,767 rows, else 0..32767.
    ScrollRange scroll_range() const;
    // The scroll-bar position that stands for top row `t`.
    int scroll_position_for(std::int32_t t) const;
    int scroll_position() const { return scroll_position_for(topRow_); }

    // Moves the selection to row n (clamped to the rows) and scrolls it into
    // view, wholly: the top row stays within 0..N-R. With `centre` a row
    // outside the view is brought to the middle.
    // Nothing changes when n, once clamped, is already selected.
    ListChange select_row(std::int32_t n, bool centre);
    // Moves the selection to row n and makes it the first line where
    // possible.
    ListChange select_row_at_top(std::int32_t n);
    // A vertical scroll action; scrolling never changes the selection.
    ListChange scroll(int action, int position);
    // The client height changed to `height` pixels.
    void resize(int height, int lineHeight);
    // Sets the selected row without scrolling (word stepping through a result
    // list), clamped to -1..N-1.
    void set_selected_row(std::int32_t n);

    // The row under client pixel row y, clamped to the 32-bit range.
    std::int32_t row_at(int y, int lineHeight) const;
    // The band the highlight of row n covers, or none when it is not drawn
    // (n < 0, or the band's bottom would lie beyond 32,767 pixels).
    std::optional<RowBand> highlight_band(std::int32_t n, int lineHeight) const;

  private:
    void clamp_top(std::int64_t t, std::int64_t maxTop);

    std::int32_t topRow_ = 0;
    std::int32_t selectedRow_ = -1;
    std::int32_t rowCount_ = 0;
    int visibleRows_ = 0;
};

}  // namespace quillon
