#include "entryview/core/entry_input.h"

#include <algorithm>

namespace quillon {

void show_selection(EntryView& v, EntryPort& port, const SelectionPoints& p) {
    v.points = p;
    port.invert_selection(p);
}

namespace {

void caret_at(const EntryView& v, EntryPort& port, int line, int x) {
    port.place_caret(x, (line - v.topLine + 1) * v.lineHeight - v.descent);
}

SelectionPoints points_of(LinePoint s, LinePoint e) {
    return {s.line, s.x, e.line, e.x};
}

// Moves the top line by one at once, the client area with it.
void scroll_one_line(EntryView& v, EntryPort& port, int delta) {
    port.paint_pending();
    v.topLine += delta;
    port.scroll_client(delta);
}

void relayout_and_show_line(EntryView& v, EntryPort& port, std::uint32_t pos) {
    layout_entry(v);
    port.scroll_range_changed();
    v.topLine = std::clamp(position_to_point(v, pos, false).line, 0, v.topLineLimit);
    port.top_line_set();
}

std::uint32_t pos(int run, int offset) {
    return text_position(run, offset);
}

// One step back through the text for the previous-word search; false at
// the very start.
// Empty runs hold no byte and are passed over.
bool step_back(const EntryView& v, int& r, int& i) {
    while (i <= 0) {
        if (r == 0)
            return false;
        --r;
        i = v.run_length(r);
    }
    --i;
    return true;
}

// With Shift held, a key moves only the selection's end: the anchor and
// its point stay where they were before the key.
void keep_anchor(EntryView& v, SelectionPoints& w, std::uint32_t oldAnchor, LinePoint oldStart) {
    v.anchor = oldAnchor;
    w.startLine = oldStart.line;
    w.startX = oldStart.x;
}

// Ctrl+Left and Ctrl+Right: the end moved to `to`; the word there becomes
// the selection and is brought into view. `fromStart` tells which side of
// the points the new place seeds before the word is found.
void select_word_at_end(EntryView& v, EntryPort& port, SelectionPoints& w, std::uint32_t to,
                        bool fromStart) {
    v.end = to;
    const LinePoint e = position_to_point(v, v.end, true);
    if (fromStart) {
        w.startLine = e.line;
        w.startX = e.x;
    } else {
        w.endLine = e.line;
        w.endX = e.x;
    }
    select_word_at(v, v.line_y(e.line), e.x, w);
    if (!position_visible(v, v.end))
        centre_position(v, port, v.end);
}

}  // namespace

void place_caret(const EntryView& v, EntryPort& port) {
    caret_at(v, port, v.points.endLine, v.points.endX);
}

void select_first_word(EntryView& v, EntryPort& port) {
    SelectionPoints p;
    select_word_at(v, 1, 0, p);
    show_selection(v, port, p);
    place_caret(v, port);
}

void centre_position(EntryView& v, EntryPort& port, std::uint32_t p) {
    v.topLine = centred_top_line(v, p);
    port.top_line_set();
}

void entry_key(EntryView& v, EntryPort& port, int key, bool shift, bool control) {
    if (control && key == kKeyRight)
        key = kKeyCtrlRight;
    else if (control && key == kKeyLeft)
        key = kKeyCtrlLeft;

    if (v.run_count() == 0 || v.lineCount == 0)
        return;  // nothing to select in an entry without text
    const SelectionPoints stored = v.points;
    const LinePoint oldStart{stored.startLine, stored.startX};
    SelectionPoints w = stored;
    port.invert_selection(stored);

    auto pt = [&](std::uint32_t p) { return position_to_point(v, p, true); };
    auto pt0 = [&](std::uint32_t p) { return position_to_point(v, p, false); };
    // Where the caret for a position stands, as painting places the
    // selection's points: Up and Down keep this column rather than the left
    // edge of the byte before, which would walk the caret one byte left at
    // every press.
    auto exact = [&](std::uint32_t p) { return position_to_point(v, p, position_offset(p) == 0); };
    const int runs = v.run_count();

    switch (key) {
        case kKeyEnter:
            port.invert_selection(stored);
            port.find_selection();
            return;
        case kKeyPageUp:
        case kKeyPageDown:
            port.invert_selection(stored);
            caret_at(v, port, stored.endLine, stored.endX);
            port.update_menus();
            return;
        case kKeyUp:
            if (!control) {
                const std::uint32_t oldAnchor = v.anchor;
                LinePoint at = exact(v.end);
                if (at.line != 0)
                    --at.line;
                const std::uint32_t p = point_to_position(v, v.line_y(at.line), at.x);
                v.anchor = v.end = p;
                const LinePoint q = exact(p);
                w = points_of(q, q);
                if (shift) {
                    v.end = oldAnchor;
                    w.startLine = oldStart.line;
                    w.startX = oldStart.x;
                }
                if (display_line_of(v, p) < v.topLine)
                    scroll_one_line(v, port, -1);
            } else {
                const std::uint32_t oldAnchor = v.anchor;
                if (!position_visible(v, v.end))
                    centre_position(v, port, v.end);
                const LinePoint at = pt(v.end);
                select_word_at(v, v.line_y(at.line - 1), at.x, w);
                if (shift) {
                    // The word's start becomes the end; the old anchor stays.
                    v.end = v.anchor;
                    w.endX = w.startX;
                    keep_anchor(v, w, oldAnchor, oldStart);
                }
            }
            break;
        case kKeyDown:
            if (!control) {
                if (stored.endLine < v.lineCount - 1) {
                    const std::uint32_t oldAnchor = v.anchor;
                    const LinePoint at = exact(v.end);
                    const std::uint32_t p = point_to_position(v, v.line_y(at.line + 1), at.x);
                    const LinePoint q = exact(p);
                    w = points_of(q, q);
                    v.anchor = v.end = p;
                    if (shift)
                        keep_anchor(v, w, oldAnchor, oldStart);
                }
                if (!position_visible(v, v.end))
                    centre_position(v, port, v.end);
            } else {
                const std::uint32_t oldAnchor = v.anchor;
                const LinePoint at = pt(v.end);
                select_word_at(v, v.line_y(at.line + 1), at.x, w);
                if (!position_visible(v, v.end))
                    centre_position(v, port, v.end);
                if (shift) {
                    // The word's start becomes the end; the old anchor stays.
                    v.end = v.anchor;
                    w.endX = w.startX;
                    keep_anchor(v, w, oldAnchor, oldStart);
                }
            }
            break;
        case kKeyRight: {
            int r = position_run(v.end), o = position_offset(v.end);
            if (r < runs) {
                if (o + 1 < v.run_length(r)) {
                    ++o;
                } else {
                    ++r;
                    o = 0;
                }
                v.end = pos(r, o);
            }
            const LinePoint e = pt0(v.end);
            w.endLine = e.line;
            w.endX = e.x;
            if (!shift) {
                v.anchor = v.end;
                w.startLine = e.line;
                w.startX = e.x;
            }
            break;
        }
        case kKeyLeft: {
            int r = position_run(v.end), o = position_offset(v.end);
            if (o > 0) {
                --o;
            } else if (r > 0) {
                --r;
                o = std::max(0, v.run_length(r) - 1);
            }
            v.end = pos(r, o);
            const LinePoint e = exact(v.end);
            w.endLine = e.line;
            w.endX = e.x;
            if (!shift) {
                v.anchor = v.end;
                w.startLine = e.line;
                w.startX = e.x;
            }
            break;
        }
        case kKeyCtrlRight: {
            const std::uint32_t oldAnchor = v.anchor;
            int r = position_run(v.end);
            int i = position_offset(v.end) + 1;
            bool moved = true;
            while (i < v.run_length(r) && !is_word_byte(v.byte_at(r, i)))
                ++i;
            if (i >= v.run_length(r)) {
                if (r >= runs - 1) {
                    moved = false;
                } else {
                    ++r;
                    i = 0;
                }
            }
            if (moved) {
                while (v.byte_at(r, i) == ' ' && i + 1 < v.run_length(r))
                    ++i;
                i = std::min(i + 1, v.run_length(r));
                select_word_at_end(v, port, w, pos(r, i), false);
            }
            if (shift)
                keep_anchor(v, w, oldAnchor, oldStart);
            break;
        }
        case kKeyCtrlLeft: {
            const std::uint32_t oldAnchor = v.anchor;
            int r = position_run(v.end);
            int i = position_offset(v.end);
            bool moved = runs > 0;
            auto back = [&] { return moved = moved && step_back(v, r, i); };
            if (moved) {
                while (back() && !is_word_byte(v.byte_at(r, i))) {
                }
                while (moved && is_word_byte(v.byte_at(r, i)) && back()) {
                }
                while (moved) {
                    const int fr = r, f = i;
                    if (!back() || is_word_byte(v.byte_at(fr, f)))
                        break;
                }
            }
            if (moved)
                select_word_at_end(v, port, w, pos(r, i), true);
            if (shift)
                keep_anchor(v, w, oldAnchor, oldStart);
            break;
        }
        case kKeyHome:
        case kKeyCtrlHome: {
            v.anchor = pos(0, 1);
            const LinePoint a = pt(v.anchor);
            w = points_of(a, a);
            if (shift) {
                w.endLine = stored.endLine;
                w.endX = stored.endX;
            } else {
                v.end = v.anchor;
            }
            relayout_and_show_line(v, port, v.anchor);
            break;
        }
        case kKeyEnd:
        case kKeyCtrlEnd: {
            const int last = std::max(0, runs - 1);
            v.end = pos(last, v.run_length(last));
            const LinePoint e = exact(v.end);
            w = points_of(e, e);
            if (shift) {
                w.startLine = oldStart.line;
                w.startX = oldStart.x;
            } else {
                v.anchor = v.end;
            }
            relayout_and_show_line(v, port, v.end);
            break;
        }
        default:
            port.invert_selection(stored);
            return;
    }

    show_selection(v, port, w);
    caret_at(v, port, w.endLine, w.endX);
    port.update_menus();
}

void entry_mouse(EntryView& v, EntryPort& port, MouseTracking& t, MouseEvent e, int y, int x,
                 bool shift) {
    auto point_at = [&](int py, int px) {
        return position_to_point(v, point_to_position(v, py, px), false);
    };
    switch (e) {
        case MouseEvent::Press: {
            t.dragState = 1;
            port.capture_mouse();
            port.hide_caret();
            const LinePoint p = point_at(y, x);
            t.lastPoint = p;
            const SelectionPoints stored = v.points;
            if (shift) {
                port.invert_selection(stored);
                t.anchorPoint = {stored.startLine, stored.startX};
                t.working = points_of(t.anchorPoint, p);
            } else {
                v.anchor = point_to_position(v, y, x);
                port.invert_selection(stored);
                t.anchorPoint = p;
                t.working = points_of(p, p);
            }
            show_selection(v, port, t.working);
            break;
        }
        case MouseEvent::Move: {
            if (t.dragState != 1)
                return;
            LinePoint p = point_at(y, x);
            if (p.line < v.topLine) {
                scroll_one_line(v, port, -1);
                y = 0;
            } else if (p.line >= v.topLine + v.rows && v.points.endLine < v.lineCount - 1) {
                const int oldTop = v.topLine;
                scroll_one_line(v, port, 1);
                y = (oldTop + v.rows - v.topLine) * v.lineHeight;
            }
            v.end = point_to_position(v, y, x);
            p = position_to_point(v, v.end, false);
            // The highlight grows or shrinks by the band between the last
            // point and this one.
            port.invert_selection(points_of(t.lastPoint, p));
            v.points = points_of(t.anchorPoint, p);
            t.lastPoint = p;
            break;
        }
        case MouseEvent::Release: {
            if (t.dragState == 0) {
                port.release_mouse();
                return;
            }
            if (!t.doubleClick) {
                LinePoint p = point_at(y, x);
                if (p.line < v.topLine)
                    p.line = v.topLine;
                if (p.line >= v.topLine + v.rows - 1 && p.line < v.lineCount - 1)
                    p.line = std::max(v.topLine, v.topLine + v.rows - 1);
                v.end = point_to_position(v, v.line_y(p.line), x);
                p = position_to_point(v, v.end, false);
                // Keep what is shown equal to the stored points when the
                // button comes up elsewhere than the last move.
                if (p.line != t.lastPoint.line || p.x != t.lastPoint.x)
                    port.invert_selection(points_of(t.lastPoint, p));
                v.points = points_of(t.anchorPoint, p);
                t.working = v.points;
            }
            place_caret(v, port);
            port.update_menus();
            t.doubleClick = false;
            t.dragState = 0;
            port.release_mouse();
            break;
        }
        case MouseEvent::Double:
            t.dragState = 2;
            port.capture_mouse();
            if (!shift) {
                port.invert_selection(v.points);
                select_word_at(v, y, x, t.working);
                show_selection(v, port, t.working);
            }
            t.doubleClick = true;
            break;
    }
}

}  // namespace quillon
