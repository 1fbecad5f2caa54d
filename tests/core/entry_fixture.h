#pragma once
// Entry views for the layout and selection tests: every byte is 10 pixels
// wide, a line is 20 pixels high, and label 8 is "ab" (so the label column
// is 28 pixels and the text begins at x 34).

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

// Records what the entry view asks of its window, and keeps the highlight
// as a set of inverted pixel bands so that tests can see what shows.
class RecordingPort : public EntryPort {
  public:
    explicit RecordingPort(EntryView& v) : v_(v) {}

    void invert_selection(const SelectionPoints& p) override {
        for (const PixelRect& r : highlight_rects(v_, p))
            invert(r);
    }
    void paint_pending() override { ++paints; }
    void scroll_client(int lines) override {
        scrolled.push_back(lines);
        // The pixels move with the text.
        for (auto& cell : inverted)
            cell.first -= lines;
    }
    void top_line_set() override { ++topSets; }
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

    // Inverted cells as (client row of 20 px, column of 10 px), relative to
    // the current top line (the fixture's sizes are multiples of both).
    std::vector<std::pair<int, int>> inverted;
    int paints = 0, topSets = 0, rangeSets = 0, menuUpdates = 0;
    std::vector<int> scrolled;
    int caretX = -1, caretY = -1;
    bool caretHidden = false, captured = false;
    std::vector<std::string> lookedUp;

    // Columns of display line `l` (absolute) that show inverted, as byte
    // columns from the text's left edge.
    std::vector<int> columns_on(int l) const {
        std::vector<int> out;
        for (const auto& [row, col] : inverted)
            if (row == l - v_.topLine)
                out.push_back(col);
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    void invert(const PixelRect& r) {
        for (int y = r.top; y < r.bottom; y += kLineHeight)
            for (int x = r.left; x < r.right; ++x) {
                if ((x - kTextLeft) % kAdvance != 0)
                    continue;  // one sample per byte column
                std::pair<int, int> cell{y / kLineHeight, (x - kTextLeft) / kAdvance};
                auto it = std::find(inverted.begin(), inverted.end(), cell);
                if (it == inverted.end())
                    inverted.push_back(cell);
                else
                    inverted.erase(it);
            }
    }
    EntryView& v_;
};

}  // namespace quillon::testing
