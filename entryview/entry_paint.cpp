// Painting the entry window: the label column, the display lines in their
// run colours, and the selection highlight drawn by inversion.

#include <string>

#include "entryview/entry_window_internal.h"
#include "toolkit/draw.h"
#include "toolkit/window.h"

namespace quillon {

void WindowMetrics::set_font(const tk::FontDesc& font) {
    tk::set_font(font);
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        advance_[static_cast<std::size_t>(b)] = tk::text_width(std::string_view(&c, 1));
    }
}

int WindowMetrics::text_width(std::string_view bytes) const {
    int w = 0;
    for (unsigned char c : bytes)
        w += advance_[c];
    return w;
}

void draw_highlight(tk::Win w, const SelectionPoints& p, const EntryWindowState& s) {
    const std::vector<PixelRect> bands = highlight_rects(s.view, p);
    if (bands.empty())
        return;
    tk::set_draw_target(w);
    tk::set_draw_mode(tk::DrawMode::Xor);
    tk::set_pen(tk::Pen{0x000000, 1, tk::PenStyle::Hollow});
    tk::set_brush(tk::Brush{0xFFFFFF, tk::BrushStyle::Solid});
    for (const PixelRect& r : bands)
        tk::draw_rect(tk::Rect{r.top, r.left, r.bottom, r.right});
    tk::set_draw_mode(tk::DrawMode::Copy);
}

void paint_entry(tk::Win w, EntryWindow& e) {
    EntryWindowState& s = e.state;
    EntryView& v = s.view;

    tk::set_draw_target(w);
    tk::set_font(s.font);
    const tk::Rect client = tk::client_rect(w);
    tk::set_pen(tk::Pen{0x000000, 1, tk::PenStyle::Hollow});
    tk::set_brush(tk::Brush{0xFFFFFF, tk::BrushStyle::Solid});
    tk::draw_rect(client);
    tk::set_pen(tk::Pen{0x000000, 1, tk::PenStyle::Solid});

    // The text stands where layout puts it; the rule is drawn only for a
    // book that asks for it.
    if (v.doubleRule) {
        const int x = v.labelColumnWidth;
        tk::draw_line({0, x}, {client.bottom, x});
        tk::draw_line({0, x + 2}, {client.bottom, x + 2});
    }
    const tk::FontMetrics fm = tk::font_metrics();
    int baseline = fm.leading + fm.ascent;
    tk::set_text_color(0x000000);

    for (int i = v.topLine; i <= v.topLine + v.rows && i < v.lineCount; ++i) {
        if (v.line_entry(i).run == -1)
            break;
        if (const std::string* label = line_label(v, i)) {
            const std::string_view text(label->c_str());
            std::vector<int> lefts;
            int x = 4;
            for (char c : text) {
                lefts.push_back(x);
                x += s.metrics.text_width(std::string_view(&c, 1));
            }
            tk::draw_text_placed(baseline, text, lefts);
        }
        for (const LinePiece& p : line_pieces(v, i)) {
            const std::string_view bytes = v.run_bytes(p.run).substr(
                static_cast<std::size_t>(p.offset), static_cast<std::size_t>(p.length));
            tk::set_text_color(run_colour(v.table.styles[static_cast<std::size_t>(p.run)].colour));
            tk::draw_text_placed(baseline, bytes, piece_byte_lefts(v, p));
        }
        baseline += v.lineHeight;
        tk::set_text_color(0x000000);
    }
    tk::set_text_color(0x000000);
    tk::set_font(s.font);

    const SelectionPoints before = v.points;
    points_from_selection(v);
    // The focus handler removes and restores the highlight by the same
    // flag, so painting follows it rather than asking for the focus.
    if (s.hasFocus)
        draw_highlight(w, v.points, s);
    // Outside the part repainted now, the highlight still shows the points
    // as they were; a whole repaint brings both in line.
    if (!(before == v.points))
        tk::invalidate(w);
}

}  // namespace quillon
