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

// Home and End: the position's display line becomes the top line, as far
// as the limit allows.
void show_line_of(EntryView& v, EntryPort& port, std::uint32_t pos) {
    const int top = std::clamp(display_line_of(v, pos), 0, v.topLineLimit);
    if (top != v.topLine) {
        v.topLine = top;
        port.top_line_set();
    }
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

namespace {

// The position on display line l whose x lies nearest to x.
std::uint32_t nearest_position(const EntryView& v, int l, int x) {
    const std::uint32_t under = point_to_position(v, v.line_y(l), x);
    const LinePoint at = position_to_point(v, under, false);
    if (at.line != l || at.x >= x)
        return under;
    // The byte under x begins left of it: its right edge may be nearer.
    int r = position_run(under), o = position_offset(under);
    if (o < v.run_length(r)) {
        const std::uint32_t next = text_position(r, o + 1);
        const LinePoint n = position_to_point(v, next, false);
        if (n.line == l && n.x - x < x - at.x)
            return next;
    }
    return under;
}

// Brings the end's display line into view: one line's step scrolls by a
// line, a longer one centres it.
void show_end(EntryView& v, EntryPort& port) {
    const int l = display_line_of(v, v.end);
    const int rows = std::max(1, v.rows);
    int top = v.topLine;
    if (l < v.topLine)
        top = l == v.topLine - 1 ? l : centred_top_line(v, v.end);
    else if (l >= v.topLine + rows)
        top = l == v.topLine + rows ? v.topLine + 1 : centred_top_line(v, v.end);
    top = std::clamp(top, 0, v.topLineLimit);
    if (top != v.topLine) {
        v.topLine = top;
        port.top_line_set();
    }
}

}  // namespace

namespace {

// Page Up and Page Down: the text moves by a page; the selection and the
// caret stay with it, out of view if need be.
void page_key(EntryView& v, EntryPort& port, bool up) {
    const int top = scroll_target(v, up ? 3 : 4, 0);
    if (top != v.topLine) {
        v.topLine = top;
        port.top_line_set();
    }
    place_caret(v, port);
    port.update_menus();
}

// Up and Down extend or move from the selection's end and keep the caret's
// column.
void line_key(EntryView& v, EntryPort& port, bool up, bool shift) {
    const LinePoint at = position_to_point(v, v.end, position_offset(v.end) == 0);
    if (v.goalX < 0 || v.goalEnd != v.end)
        v.goalX = at.x;
    const int to = std::clamp(at.line + (up ? -1 : 1), 0, v.lineCount - 1);
    if (to != at.line) {
        v.end = nearest_position(v, to, v.goalX);
        if (!shift)
            v.anchor = v.end;
    }
    v.goalEnd = v.end;
    show_end(v, port);
}

// Ctrl+Up and Ctrl+Down: the word on the line above or below the end.
void word_line_key(EntryView& v, EntryPort& port, SelectionPoints w, bool up, bool shift) {
    const std::uint32_t oldAnchor = v.anchor;
    if (!position_visible(v, v.end))
        centre_position(v, port, v.end);
    const LinePoint at = position_to_point(v, v.end, true);
    select_word_at(v, v.line_y(at.line + (up ? -1 : 1)), at.x, w);
    if (shift) {
        // The word's start becomes the end; the old anchor stays.
        v.end = v.anchor;
        v.anchor = oldAnchor;
    }
    show_end(v, port);
}

// Right and Left: the end moves by a byte (into the next or previous run
// at a run's edge).
void byte_key(EntryView& v, EntryPort& port, bool right, bool shift) {
    int r = position_run(v.end), o = position_offset(v.end);
    if (right && r < v.run_count()) {
        if (o + 1 < v.run_length(r)) {
            ++o;
        } else {
            ++r;
            o = 0;
        }
        v.end = pos(r, o);
    } else if (!right) {
        if (o > 0) {
            --o;
        } else if (r > 0) {
            --r;
            o = std::max(0, v.run_length(r) - 1);
        }
        v.end = pos(r, o);
    }
    if (!shift)
        v.anchor = v.end;
    show_end(v, port);
}

// Ctrl+Right: the next word after the end.
void next_word_key(EntryView& v, EntryPort& port, SelectionPoints w, bool shift) {
    const std::uint32_t oldAnchor = v.anchor;
    const int runs = v.run_count();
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
        v.anchor = oldAnchor;
}

// Ctrl+Left: the word before the end.
void previous_word_key(EntryView& v, EntryPort& port, SelectionPoints w, bool shift) {
    const std::uint32_t oldAnchor = v.anchor;
    int r = position_run(v.end);
    int i = position_offset(v.end);
    bool moved = v.run_count() > 0;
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
        v.anchor = oldAnchor;
}

// Home and End: the very start or end of the text; with Shift the other
// side of the selection stays.
void home_key(EntryView& v, EntryPort& port, bool shift) {
    v.anchor = pos(0, 0);
    if (!shift)
        v.end = v.anchor;
    show_line_of(v, port, v.anchor);
}

void end_key(EntryView& v, EntryPort& port, bool shift) {
    const int last = std::max(0, v.run_count() - 1);
    v.end = pos(last, v.run_length(last));
    if (!shift)
        v.anchor = v.end;
    show_line_of(v, port, v.end);
}

}  // namespace

void entry_key(EntryView& v, EntryPort& port, int key, bool shift, bool control) {
    if (control && key == key::kRight)
        key = key::kCtrlRight;
    else if (control && key == key::kLeft)
        key = key::kCtrlLeft;

    if (v.run_count() == 0 || v.lineCount == 0)
        return;  // nothing to select in an entry without text
    const bool vertical = (key == key::kUp || key == key::kDown) && !control;
    if (!vertical)
        v.goalX = -1;

    switch (key) {
        case key::kEnter:
            port.find_selection();
            return;
        case key::kPageUp:
        case key::kPageDown:
            page_key(v, port, key == key::kPageUp);
            return;
        default:
            break;
    }

    const SelectionPoints stored = v.points;
    port.invert_selection(stored);
    switch (key) {
        case key::kUp:
        case key::kDown:
            if (control)
                word_line_key(v, port, stored, key == key::kUp, shift);
            else
                line_key(v, port, key == key::kUp, shift);
            break;
        case key::kRight:
        case key::kLeft:
            byte_key(v, port, key == key::kRight, shift);
            break;
        case key::kCtrlRight:
            next_word_key(v, port, stored, shift);
            break;
        case key::kCtrlLeft:
            previous_word_key(v, port, stored, shift);
            break;
        case key::kHome:
        case key::kCtrlHome:
            home_key(v, port, shift);
            break;
        case key::kEnd:
        case key::kCtrlEnd:
            end_key(v, port, shift);
            break;
        default:
            port.invert_selection(stored);
            return;
    }

    // What shows is always what the positions give.
    points_from_selection(v);
    port.invert_selection(v.points);
    place_caret(v, port);
    port.update_menus();
}

void entry_mouse(EntryView& v, EntryPort& port, MouseTracking& t, MouseEvent e, int y, int x,
                 bool shift) {
    auto point_at = [&](int py, int px) {
        return position_to_point(v, point_to_position(v, py, px), false);
    };
    v.goalX = -1;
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
