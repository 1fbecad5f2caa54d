#pragma once
// Entry views for the layout and selection tests: every byte is 10 pixels
// wide, a line is 20 pixels high, and label 8 is "ab" (so the label column
// is 28 pixels and the text begins at x 34).

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "entryview/core/entry_input.h"
#include "entryview/core/entry_view.h"

namespace quillon::testing {

inline constexpr int kAdvance = 10;
inline constexpr int kLineHeight = 20;
inline constexpr int kTextLeft = 34;

class FixedMetrics : public TextMetrics {
  public:
    int text_width(std::string_view bytes) const override {
        return static_cast<int>(bytes.size()) * kAdvance;
    }
};

inline const FixedMetrics& fixed_metrics() {
    static const FixedMetrics m;
    return m;
}

// `stored` is entry text as a book holds it: "\x1b:" opens a line of style
// 1, "\x1b" "A" one of style 8, and so on.
inline EntryView make_view(std::string_view stored, int width, int rows = 10,
                           bool doubleRule = true) {
    EntryView v;
    NewTextBuilder b;
    b.add_record(stored);
    set_entry_text(v, b.finish());
    v.metrics = &fixed_metrics();
    v.labels[1] = "one";
    v.labels[8] = "ab";
    v.doubleRule = doubleRule;
    v.lineHeight = kLineHeight;
    v.descent = 4;
    v.rows = rows;
    v.width = width;
    v.clientRight = width + 1;
    v.labelColumnWidth = measure_label_column(v.labels, *v.metrics) + 8;
    layout_entry(v);
    return v;
}

inline std::vector<std::string> shown_lines(const EntryView& v) {
    std::vector<std::string> out;
    for (int i = 0; i < v.lineCount; ++i)
        out.push_back(line_text(v, i));
    return out;
}

// Client y of the middle of display line l.
inline int mid_y(const EntryView& v, int l) {
    return v.line_y(l) + kLineHeight / 2;
}
// Client x of the middle of byte `column` of a display line.
inline int mid_x(int column) {
    return kTextLeft + column * kAdvance + kAdvance / 2;
}

inline std::uint32_t at(int run, int offset) {
    return text_position(run, offset);
}

// Records what the entry view asks of its window and models the screen's
// highlight as the set of inverted byte cells (row of the client area,
// column from the text's left edge), clipped to the client area, so that
// tests can check that what shows matches the stored selection points.
class RecordingPort : public EntryPort {
  public:
    using Cell = std::pair<int, int>;

    explicit RecordingPort(EntryView& v) : v_(v) {}

    void invert_selection(const SelectionPoints& p) override {
        for (const Cell& c : cells_of(p))
            toggle(c);
    }
    void paint_pending() override { flush(); }
    void scroll_client(int lines) override {
        scrolled.push_back(lines);
        std::set<Cell> moved;
        for (const Cell& c : inverted)
            if (c.first - lines >= 0 && c.first - lines <= v_.rows)
                moved.insert({c.first - lines, c.second});
        inverted = moved;
        // The uncovered band is painted at once, with the points painting
        // takes from the anchor and the end.
        const int from = lines > 0 ? v_.rows + 1 - lines : 0;
        const int to = lines > 0 ? v_.rows : -lines - 1;
        EntryView painted = v_;
        points_from_selection(painted);
        if (!(painted.points == v_.points))
            pendingFull = true;
        v_.points = painted.points;
        std::erase_if(inverted, [&](const Cell& c) { return c.first >= from && c.first <= to; });
        for (const Cell& c : cells_of(v_.points))
            if (c.first >= from && c.first <= to)
                inverted.insert(c);
    }
    void top_line_set() override {
        ++topSets;
        pendingFull = true;
    }
    void scroll_range_changed() override { ++rangeSets; }
    void place_caret(int x, int y) override {
        caretX = x;
        caretY = y;
    }
    void hide_caret() override { caretHidden = true; }
    void capture_mouse() override { captured = true; }
    void release_mouse() override { captured = false; }
    void update_menus() override { ++menuUpdates; }
    void find_selection() override { lookedUp.push_back(selected_text(v_, 256)); }

    // A whole repaint, when one is pending.
    void flush() {
        if (!pendingFull)
            return;
        pendingFull = false;
        points_from_selection(v_);
        inverted.clear();
        for (const Cell& c : cells_of(v_.points))
            inverted.insert(c);
    }
    // What shows is what the stored points invert.
    bool consistent() const {
        std::set<Cell> want;
        for (const Cell& c : cells_of(v_.points))
            want.insert(c);
        return want == inverted;
    }
    // Inverted columns of display line l (absolute).
    std::vector<int> columns_on(int l) const {
        std::vector<int> out;
        for (const Cell& c : inverted)
            if (c.first == l - v_.topLine)
                out.push_back(c.second);
        return out;
    }

    std::set<Cell> inverted;
    bool pendingFull = false;
    int topSets = 0, rangeSets = 0, menuUpdates = 0;
    std::vector<int> scrolled;
    int caretX = -1, caretY = -1;
    bool caretHidden = false, captured = false;
    std::vector<std::string> lookedUp;

  private:
    std::vector<Cell> cells_of(const SelectionPoints& p) const {
        std::vector<Cell> out;
        for (const PixelRect& r : highlight_rects(v_, p))
            for (int y = r.top; y < r.bottom; y += kLineHeight)
                for (int x = r.left; x < r.right; ++x)
                    if (x >= kTextLeft && (x - kTextLeft) % kAdvance == 0 && y >= 0 &&
                        y / kLineHeight <= v_.rows)
                        out.push_back({y / kLineHeight, (x - kTextLeft) / kAdvance});
        return out;
    }
    void toggle(const Cell& c) {
        if (!inverted.erase(c))
            inverted.insert(c);
    }
    EntryView& v_;
};

}  // namespace quillon::testing
