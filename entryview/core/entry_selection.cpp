/*
 * Converts between client pixels and text positions over an entry's display lines, and builds word
 * selection, text extraction and highlight bands on that. A point goes to a line by its y and then
 * through the line's pieces to a byte; a position goes back by a search of the line starts and a
 * sum of byte widths. Both need a finished layout and metrics that are set. The selection itself
 * is the view's anchor and end; its pixel points are derived from them, so they go stale when the
 * layout or either position changes.
 */
#include <algorithm>

#include "entryview/core/entry_view.h"

namespace quillon {

bool is_word_byte(std::uint8_t b) {
    if (b >= 0x09 && b <= 0x0D)
        return false;
    if (b == 0x02 || b == 0x82 || b == 0x83)
        return false;
    return !is_break_byte(b);
}

namespace {

// The inner max keeps the upper bound from falling below 0, which std::clamp requires. With no
// lines the result is still 0, so callers check lineCount before using it as an index.
int clamp_line(const EntryView& v, int l) {
    return std::clamp(l, 0, std::max(0, v.lineCount - 1));
}

std::uint32_t line_start(const DisplayLine& d) {
    return text_position(d.run, d.start);
}

int width_of(const EntryView& v, int r, int from, int to) {
    // Without this test a negative length would turn into a huge count in the cast below.
    if (to <= from)
        return 0;
    return v.metrics->text_width(
        v.run_bytes(r).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

}  // namespace

std::uint32_t point_to_position(const EntryView& v, int y, int x) {
    if (v.lineCount == 0 || v.run_count() == 0)
        return text_position(0, 0);
    const int l = clamp_line(v, y / std::max(1, v.lineHeight) + v.topLine);
    const DisplayLine& d = v.line_entry(l);
    if (x <= v.text_left())
        return line_start(d);
    // The byte under x; right of the line's text, the line's end.
    for (const LinePiece& p : line_pieces(v, l)) {
        const std::string_view bytes = v.run_bytes(p.run);
        int left = p.x;
        // Adding single widths is exact because a text's width is the sum of its bytes' widths.
        // With 8-pixel bytes from x = 60, x = 75 passes the first byte's right edge 68, is under
        // the second's 76, and gives offset 1.
        for (int o = p.offset; o < p.offset + p.length; ++o) {
            const int right =
                left + v.metrics->text_width(bytes.substr(static_cast<std::size_t>(o), 1));
            if (x < right)
                return text_position(p.run, o);
            left = right;
        }
    }
    return text_position(std::min(d.endRun, v.run_count() - 1), d.end);
}

int display_line_of(const EntryView& v, std::uint32_t pos) {
    // The last line that begins at or before the position: the spaces
    // dropped at a wrap belong to the line before it.
    int lo = 0, hi = v.lineCount;  // lines [0, lo) begin at or before pos
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compare_positions(line_start(v.line_entry(mid)), pos) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return clamp_line(v, lo - 1);
}

// Runs before the position's own are measured whole, its own only up to the offset. In a piece at
// x = 60 with 8-pixel bytes, offset 3 gives x = 84, or 76 with leftEdge.
LinePoint position_to_point(const EntryView& v, std::uint32_t pos, bool leftEdge) {
    const int l = display_line_of(v, pos);
    int x = v.text_left();
    if (v.lineCount == 0 || v.run_count() == 0)
        return {l, x};
    const int R = position_run(pos);
    const int O = position_offset(pos);
    int prev = x;
    for (const LinePiece& p : line_pieces(v, l)) {
        if (p.run > R)
            break;
        // The clamp puts an offset among the spaces dropped at a wrap at the end of the piece.
        const int upTo =
            p.run < R ? p.offset + p.length : std::clamp(O, p.offset, p.offset + p.length);
        if (upTo > p.offset) {
            prev = p.x + width_of(v, p.run, p.offset, upTo - 1);
            x = p.x + width_of(v, p.run, p.offset, upTo);
        } else if (p.run == R) {
            // At the start of its own run's piece both values restart at that piece's left edge,
            // not at the end of the run before.
            x = prev = p.x;
        }
        if (p.run == R)
            break;
    }
    return {l, leftEdge ? prev : x};
}

bool position_visible(const EntryView& v, std::uint32_t pos) {
    const int l = display_line_of(v, pos);
    return v.topLine < l && l <= v.topLine + v.rows;
}

int centred_top_line(const EntryView& v, std::uint32_t pos) {
    return std::clamp(display_line_of(v, pos) - v.rows / 2, 0, v.topLineLimit);
}

void select_word_at(EntryView& v, int y, int x, SelectionPoints& out) {
    const std::uint32_t at = point_to_position(v, y, x);
    const int R = position_run(at);
    // Taken from y, not from the position: the end of a line broken without a dropped space is
    // also the next line's start, which display_line_of would choose.
    const int l = clamp_line(v, y / std::max(1, v.lineHeight) + v.topLine);
    out.startLine = out.endLine = l;

    const int length = v.run_length(R);
    int p = std::min(position_offset(at), length);
    // A hit on a separator moves back to the word before it. In "ab cd" offset 2 selects "ab", and
    // offset 4 selects "cd" from 3 to 5.
    while (p > 0 && !is_word_byte(v.byte_at(R, p)))
        --p;
    while (p > 0 && is_word_byte(v.byte_at(R, p)))
        --p;
    // The walk back stopped either on the separator before the word, which is stepped over, or at
    // offset 0 on the word's own first byte, which is kept.
    if (!is_word_byte(v.byte_at(R, p)))
        ++p;
    p = std::min(p, length);
    v.anchor = text_position(R, p);
    out.startX = position_to_point(v, v.anchor, p == 0).x;
    const int from = p;
    while (p < length && is_word_byte(v.byte_at(R, p)))
        ++p;
    v.end = text_position(R, p);
    out.endX = out.startX +
               (p > from ? v.metrics->text_width(v.run_bytes(R).substr(
                               static_cast<std::size_t>(from), static_cast<std::size_t>(p - from)))
                         : 0);
}

// The run decides first, so (1,200) lies before (2,0).
int compare_positions(std::uint32_t a, std::uint32_t b) {
    const int ra = position_run(a), rb = position_run(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    const int oa = position_offset(a), ob = position_offset(b);
    return oa < ob ? -1 : (oa > ob ? 1 : 0);
}

namespace {

// Walks the selection from its earlier end, giving each byte to `emit`,
// until `full` says enough after a step (a byte and any CR LF after it).
template <typename Emit, typename Full>
void walk_selection(const EntryView& v, Emit emit, Full full) {
    std::uint32_t u = v.end, w = v.anchor;
    if (compare_positions(v.anchor, v.end) < 0)
        std::swap(u, w);
    int r = position_run(u), o = position_offset(u);
    const int vr = position_run(w), vo = position_offset(w);
    if (r >= v.run_count())
        return;
    if (v.anchor == v.end) {
        // An empty selection stands for the byte at its position.
        const int len = v.run_length(r);
        if (len == 0)
            emit(' ');
        else if (o < len)
            emit(static_cast<char>(v.byte_at(r, o)));
        return;
    }
    // With runs "ab" and "cd" on different text lines, a selection from (0,1) to (1,1) gives b, CR
    // LF, c.
    for (;;) {
        const int len = v.run_length(r);
        if (len == 0)
            emit(' ');
        else if (o < len)
            emit(static_cast<char>(v.byte_at(r, o)));
        if (o + 1 < len) {
            ++o;
        } else {
            const int line = v.table.styles[static_cast<std::size_t>(r)].line;
            ++r;
            o = 0;
            // The line break belongs to the text only when the selection
            // goes on into the next text line (or to its very start).
            if (r <= vr && r < v.run_count() &&
                v.table.styles[static_cast<std::size_t>(r)].line != line) {
                emit('\r');
                emit('\n');
            }
        }
        if (full() || r >= v.run_count() || r > vr || (r == vr && o >= vo))
            return;
    }
}

}  // namespace

std::string selected_text(const EntryView& v, std::size_t limit) {
    std::string out;
    walk_selection(
        v, [&](char c) { out += c; }, [&] { return out.size() >= limit; });
    return out;
}

// Uses the same walk as selected_text, so the count includes the CR LF pairs and the spaces for
// empty runs.
std::size_t selected_text_length(const EntryView& v) {
    std::size_t n = 0;
    walk_selection(
        v, [&](char) { ++n; }, [] { return false; });
    return n;
}

std::vector<PixelRect> highlight_rects(const EntryView& v, const SelectionPoints& p) {
    std::vector<PixelRect> out;
    const int textLeft = v.labelColumnWidth + 6;
    const int h = v.lineHeight;
    if (p.startLine != p.endLine) {
        // Text past the client area's right edge (a line too long to break)
        // is not highlighted, so that bands stay additive under inversion.
        int l1 = p.startLine, x1 = std::min(p.startX, v.clientRight), l2 = p.endLine,
            x2 = std::min(p.endX, v.clientRight);
        if (l2 < l1) {
            std::swap(l1, l2);
            std::swap(x1, x2);
        }
        // Only the lines in or next to the client area can show.
        const int first = std::max(l1 + 1, v.topLine - 1);
        const int last = std::min(l2 - 1, v.topLine + v.rows + 1);
        out.push_back({v.line_y(l1), x1, v.line_y(l1) + h, v.clientRight});
        for (int l = first; l <= last; ++l)
            out.push_back({v.line_y(l), textLeft, v.line_y(l) + h, v.clientRight});
        out.push_back({v.line_y(l2), textLeft, v.line_y(l2) + h, x2});
    } else if (p.startX != p.endX) {
        const int sx = std::min({p.startX, p.endX, v.clientRight});
        const int ex = std::min(std::max(p.startX, p.endX), v.clientRight);
        out.push_back({v.line_y(p.startLine), sx, v.line_y(p.startLine) + h, ex});
    }
    // Drops bands without width, such as the last one when the selection ends at a line's left
    // edge.
    std::erase_if(out, [](const PixelRect& r) { return r.right <= r.left; });
    return out;
}

void points_from_selection(EntryView& v) {
    const LinePoint s = position_to_point(v, v.anchor, position_offset(v.anchor) == 0);
    // An empty selection copies the start point, so the two cannot differ through leftEdge and no
    // band is drawn.
    LinePoint e = s;
    if (v.end != v.anchor)
        e = position_to_point(v, v.end, false);
    v.points = {s.line, s.x, e.line, e.x};
}

}  // namespace quillon
