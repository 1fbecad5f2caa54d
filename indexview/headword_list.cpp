/*
 * Draws a virtual list of rows and turns key, mouse, scroll, focus and size events into moves of
 * its top and selected rows. ListScroller does the row arithmetic; this code applies each
 * ListChange to the scroll bar, the pixels and the inverted band. Keys and mouse go through
 * select_row, which tries the move on a copy, echoes the text, erases the old band, commits,
 * scrolls and draws the new band. That order matters, because the band is drawn with XOR at a
 * place worked out from the current top row. Functions given a handle that is no headword list do
 * nothing or return an empty result.
 */
#include "indexview/headword_list.h"

#include <algorithm>
#include <memory>

#include "bookdata/codepage.h"
#include "indexview/index_window.h"
#include "indexview/list_font.h"
#include "resources/ids.h"
#include "shell/book_view.h"
#include "shell/router.h"
#include "shell/shell_state.h"
#include "shell/window_handlers.h"
#include "toolkit/draw.h"
#include "toolkit/menu.h"
#include "toolkit/text_field.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

// One switch shared by all lists, not a setting of each: while it is off, select_row leaves the
// search field of every index window alone.
bool gEchoSelection = true;

// The list's window record and its state live together and are released
// by the destroy handler.
struct ListWindow {
    WindowRecord record;
    HeadwordListState state;
};

bool has_focus(tk::Win list) {
    return tk::focus_window() == list;
}

bool list_active(const HeadwordListState& s) {
    return s.client != nullptr && (s.client->flags & kListActive) != 0;
}

// Inverts one row across the full width by drawing white in XOR mode, which turns 0x000000 into
// 0xFFFFFF and back, so a second call on the same row restores its pixels. A row for which the
// scroller gives no band is left undrawn.
void xor_band(tk::Win list, HeadwordListState& s, std::int32_t row) {
    auto band = s.rows.highlight_band(row, s.lineHeight);
    if (!band) {
        return;
    }
    // select_row reaches this outside a paint event, so the target in use at that moment is
    // remembered and put back afterwards.
    tk::Win before = tk::draw_target();
    tk::set_draw_target(list);
    tk::set_draw_mode(tk::DrawMode::Xor);
    tk::set_pen(tk::Pen{0, 1, tk::PenStyle::Hollow});
    tk::set_brush(tk::Brush{0xFFFFFF, tk::BrushStyle::Solid});
    tk::draw_rect(tk::Rect{band->top, 0, band->bottom, tk::client_rect(list).right + 1});
    // Later drawing expects Copy mode; left in XOR, the next text or rectangle would mix with the
    // pixels under it.
    tk::set_draw_mode(tk::DrawMode::Copy);
    if (before != nullptr) {
        tk::set_draw_target(before);
    }
}

// The highlight is tracked rather than blindly toggled, so that showing it
// twice or hiding it twice never leaves a row half inverted.
void hide_highlight(tk::Win list, HeadwordListState& s) {
    if (s.highlightedRow >= 0) {
        // The band's place is computed afresh here, so this must run while the scroller still
        // holds the top row that matches the pixels on screen.
        xor_band(list, s, s.highlightedRow);
        s.highlightedRow = -1;
    }
}

void show_highlight(tk::Win list, HeadwordListState& s, std::int32_t row) {
    if (row == s.highlightedRow) {
        return;
    }
    hide_highlight(list, s);
    // A negative row means no selection: the old band is gone and no new one is drawn.
    if (row >= 0) {
        xor_band(list, s, row);
        // Recorded even when xor_band found no band to draw, so that paint can invert the row once
        // it comes into view.
        s.highlightedRow = row;
    }
}

// Needed when the row count or the number of whole lines changes. A mere move of the top row keeps
// the range, so show_top_change sets the position alone.
void set_scroll_bar(tk::Win list, const HeadwordListState& s) {
    ScrollRange r = s.rows.scroll_range();
    tk::set_scroll_range(list, true, r.min, r.max);
    tk::set_scroll_position(list, true, s.rows.scroll_position());
}

// Shows a change of the top row: the scroll bar, then the pixels moved by
// whole lines; the band they uncover is painted at once.
void show_top_change(tk::Win list, HeadwordListState& s, const ListChange& c) {
    if (!c.top_changed()) {
        return;
    }
    // The position is read from the scroller, so callers must have stored the new top row before
    // they call this.
    tk::set_scroll_position(list, true, s.rows.scroll_position());
    tk::Rect client = tk::client_rect(list);
    // Going from top row 10 to 7 with 16-pixel lines gives (10 - 7) * 16 = 48, which moves the
    // pixels down. The product is taken in 64 bits because a jump across a long list can exceed
    // 32.
    std::int64_t dv = (std::int64_t{c.oldTop} - c.newTop) * s.lineHeight;
    // Moving by the client height already replaces everything in view, so longer jumps are cut to
    // it; this also makes the cast to int below lossless.
    dv = std::clamp<std::int64_t>(dv, -client.height(), client.height());
    if (dv == 0) {
        return;
    }
    // A highlighted band moves with the pixels; one scrolled out of view is
    // drawn again by the paint that brings it back.
    tk::scroll_rect(list, client, static_cast<int>(dv), 0);
}

// Replaces the text of the search field with the row's headword. A row without text empties the
// field, so it does not keep the headword of the row selected before. Nothing happens without a
// client or a field.
void echo_row(HeadwordListState& s, std::int32_t row) {
    if (s.client == nullptr) {
        return;
    }
    tk::TextField* field = search_field_of(*s.client);
    if (field == nullptr) {
        return;
    }
    std::string text;
    if (auto t = s.rowText(row, s.client)) {
        text = strdupcnv(*t);
    }
    // The caret ends after the inserted headword, as after typing it.
    tk::set_field_text(field, text);
}

void paint(tk::Win list, ListWindow& lw) {
    HeadwordListState& s = lw.state;
    tk::Rect client = tk::client_rect(list);
    // The background without a frame: the list's pixels are its rows only,
    // so that moving them by whole lines leaves no old edge behind.
    tk::set_draw_mode(tk::DrawMode::Copy);
    tk::set_pen(tk::Pen{0, 1, tk::PenStyle::Hollow});
    tk::set_brush(tk::Brush{0xFFFFFF, tk::BrushStyle::Solid});
    tk::draw_rect(client);
    tk::set_font(shell().listFont);
    tk::set_text_color(0x000000);
    tk::FontMetrics m = tk::font_metrics();
    // One more than the whole lines, for the line cut off by the bottom edge.
    const int lines = s.rows.visible_rows() + 1;
    for (int k = 0; k < lines; ++k) {
        // Added in 64 bits, so a top row near INT32_MAX cannot wrap to a negative row and slip
        // past the end test.
        std::int64_t row = std::int64_t{s.rows.top_row()} + k;
        if (row >= s.rows.row_count()) {
            break;
        }
        // Each line's text sits inside its band, so that an inverted band
        // covers the whole headword.
        if (auto text = s.rowText(static_cast<std::int32_t>(row), s.client)) {
            tk::draw_text(4, m.leading + m.ascent + k * s.lineHeight, strdupcnv(*text));
        }
    }
    // The rows just painted are plain; the band of a highlighted row that
    // lies in them is inverted again.
    if (s.highlightedRow >= 0) {
        xor_band(list, s, s.highlightedRow);
    }
}

void on_focus(tk::Win list, bool gained, ListWindow& lw) {
    HeadwordListState& s = lw.state;
    // While the index window is being built or closed, focus events must neither draw nor change
    // the menus and flags.
    if (s.client == nullptr || (s.client->flags & (kClosing | kBuilding)) != 0) {
        return;
    }
    if (gained) {
        tk::set_font_menu_font(shell().listFont);
        tk::set_scroll_position(list, true, s.rows.scroll_position());
        // The selection may have moved while the list had no focus, so the band is drawn for the
        // row selected now.
        show_highlight(list, s, s.rows.selected_row());
        // select_row tests this flag along with the focus before it erases the old band.
        s.client->flags |= kListActive;
        update_menu_states(true);
    } else {
        // Only the inversion goes; the selected row stays in the scroller and is shown again when
        // the focus returns.
        hide_highlight(list, s);
        s.client->flags &= ~kListActive;
    }
}

// Moves are computed from the current selection and may point outside the list, such as -1 for Up
// on row 0; the bounds are left to ListScroller. All of them pass centre as false.
void on_char(tk::Win list, int key, bool, bool, ListWindow& lw) {
    HeadwordListState& s = lw.state;
    const std::int32_t sel = s.rows.selected_row();
    const int r = s.rows.visible_rows();
    switch (key) {
        case key::kUp:
            select_row(list, sel - 1, false);
            break;
        case key::kDown:
            // Adding 1 to INT32_MAX would overflow, which is undefined for signed integers.
            select_row(list, sel == INT32_MAX ? sel : sel + 1, false);
            break;
        case key::kPageUp:
            // A page is the number of whole visible lines: from row 40 with 12 lines the target is
            // 28. The 64-bit sum is limited to the 32-bit range before the cast.
            select_row(
                list,
                static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{sel} - r, INT32_MIN)),
                false);
            break;
        case key::kPageDown:
            select_row(
                list,
                static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{sel} + r, INT32_MAX)),
                false);
            break;
        case key::kCtrlHome:
            select_row(list, 0, false);
            break;
        case key::kCtrlEnd:
            // An empty list gives -1 here, the value for no selection.
            select_row(list, s.rows.row_count() - 1, false);
            break;
        case key::kEnter:
            if (s.rows.selected_row() >= 0 && s.chooseRow != nullptr) {
                s.chooseRow(s.rows.selected_row(), s.client);
            }
            break;
        case key::kTab:
            if (s.client != nullptr) {
                if (tk::TextField* field = search_field_of(*s.client)) {
                    // The field is made active before its host window takes the focus. Without a
                    // search field the focus stays in the list.
                    tk::set_active_field(field);
                    tk::set_focus(search_field_host_of(*s.client));
                }
            }
            break;
        default:
            break;
    }
}

void on_mouse(tk::Win list, int type, int v, int, bool, bool, int, ListWindow& lw) {
    HeadwordListState& s = lw.state;
    std::int32_t row = s.rows.row_at(v, s.lineHeight);
    switch (type) {
        case tk::kMouseDown:
            s.buttonHeld = true;
            // With the mouse captured, a drag that leaves the list still delivers its moves and
            // the button release that ends it.
            tk::capture_mouse(list);
            select_row(list, row, false);
            break;
        case tk::kMouseMove:
            // Moves without the button held must not change the selection.
            if (s.buttonHeld) {
                select_row(list, row, false);
            }
            break;
        case tk::kMouseUp:
            s.buttonHeld = false;
            tk::release_mouse();
            break;
        case tk::kMouseDouble:
            select_row(list, row, false);
            if (s.chooseRow != nullptr && tk::is_window(list) && s.rows.selected_row() >= 0) {
                // The owner gets the row the scroller settled on, not the raw row under the
                // pointer.
                s.chooseRow(s.rows.selected_row(), s.client);
            }
            break;
        default:
            break;
    }
}

void on_scroll(tk::Win list, int type, int action, int position, ListWindow& lw) {
    HeadwordListState& s = lw.state;
    if (type != tk::kVScroll || s.client == nullptr ||
        (s.client->flags & (kClosing | kBuilding)) != 0) {
        return;
    }
    // Areas still waiting for paint must be drawn with the old top row, or the pixel move would
    // carry stale content along.
    tk::update_now(list);
    ListChange c = s.rows.scroll(action, position);
    show_top_change(list, s, c);
}

void on_size(tk::Win list, int height, int, ListWindow& lw) {
    HeadwordListState& s = lw.state;
    // This is also where a line height changed by headword_list_refont takes effect on the number
    // of visible rows.
    s.rows.resize(height, s.lineHeight);
    // The range depends on the number of whole lines.
    set_scroll_bar(list, s);
}

void on_font(tk::Win, const tk::FontDesc& font, int, ListWindow&) {
    apply_list_font(font);
}

void on_destroy(tk::Win list, ListWindow&) {
    // Capture may belong to another window, which must not lose it because this list goes away.
    if (tk::mouse_capture() == list) {
        tk::release_mouse();
    }
}

// The kind set here is the one headword_list_state asks for, so the two must stay the same.
constexpr WindowHandlers<ListWindow> kListHandlers{
    .kind = kHeadwordList,
    .on_mouse = on_mouse,
    .on_char = on_char,
    .on_update = paint,
    .on_focus = on_focus,
    .on_scroll = on_scroll,
    .on_close_request = destroy_on_close<ListWindow>,
    .on_size = on_size,
    .on_font_chosen = on_font,
    .on_destroy = on_destroy,
    .on_edit_command = [](tk::Win list, int command,
                          ListWindow&) { list_edit_command(list, command); },
};

}  // namespace

// Builds the state first, then the window, and attaches the state last. peekText stays null, so an
// owner that has a reader without side effects must set it through headword_list_state.
tk::Win create_headword_list(const tk::Rect& rect, tk::Win parent, ChooseRowFn chooseRow,
                             RowTextFn rowText, SearchTextFn searchText, std::int32_t initialRow,
                             BookView* client, std::int32_t count) {
    auto lw = std::make_unique<ListWindow>();
    HeadwordListState& s = lw->state;
    s.chooseRow = chooseRow;
    s.rowText = rowText;
    s.searchText = searchText;
    s.client = client;
    s.parent = parent;
    tk::WindowStyle style;
    style.vscroll = true;
    tk::Win list = tk::create_child_window(parent, rect, style);
    if (list == nullptr) {
        return nullptr;
    }
    s.lineHeight = static_cast<std::int16_t>(list_font_line_height(list));
    tk::Rect c = tk::client_rect(list);
    // The line height must be known by now, since it is the divisor. A client height of 200 with
    // 16-pixel lines gives (200 - 1) / 16 = 12 whole lines.
    s.rows = ListScroller(initialRow, count, (c.bottom - c.top - 1) / s.lineHeight);

    set_scroll_bar(list, s);
    attach_window<kListHandlers>(list, std::move(lw));
    return list;
}

HeadwordListState* headword_list_state(tk::Win list) {
    ListWindow* lw = window_state<ListWindow>(list, kHeadwordList);
    return lw != nullptr ? &lw->state : nullptr;
}

void headword_list_refont(tk::Win list) {
    if (HeadwordListState* s = headword_list_state(list)) {
        s->lineHeight = static_cast<std::int16_t>(list_font_line_height(list));
    }
}

// Changes the scroller and the scroll bar but requests no repaint of the rows and echoes nothing.
void set_count(tk::Win list, std::int32_t n) {
    if (HeadwordListState* s = headword_list_state(list)) {
        s->rows.set_count(n);
        set_scroll_bar(list, *s);
    }
}

void select_row(tk::Win list, std::int32_t n, bool centre) {
    HeadwordListState* s = headword_list_state(list);
    if (s == nullptr) {
        return;
    }
    // Pending paint is done with the old top before the pixels move.
    tk::update_now(list);
    // The move is tried on a copy so that the real scroller keeps the old top row until the old
    // band has been erased in its place.
    ListScroller probe = s->rows;
    ListChange c = probe.select_row(n, centre);
    // When the scroller reports no change of selection the copy is dropped, so the top row stays
    // too and the field is not rewritten.
    if (!c.selectionChanged) {
        return;
    }
    std::int32_t row = probe.selected_row();
    if (gEchoSelection) {
        echo_row(*s, row);
    }
    bool focused = has_focus(list);
    if (focused && list_active(*s)) {
        hide_highlight(list, *s);
    }
    s->rows = probe;
    show_top_change(list, *s, c);
    // Without the focus no band is drawn; on_focus does it later for the row selected by then.
    if (focused) {
        show_highlight(list, *s, row);
    }
}

// Keeps the same order as select_row: finish pending paint, try on a copy, erase the band, commit,
// scroll, draw the band. Here too, an unchanged selection ends the call before the top row moves.
void select_row_at_top(tk::Win list, std::int32_t n) {
    HeadwordListState* s = headword_list_state(list);
    if (s == nullptr) {
        return;
    }
    tk::update_now(list);
    ListScroller probe = s->rows;
    ListChange c = probe.select_row_at_top(n);
    if (!c.selectionChanged) {
        return;
    }
    bool focused = has_focus(list);
    if (focused) {
        hide_highlight(list, *s);
    }
    s->rows = probe;
    show_top_change(list, *s, c);
    if (focused) {
        show_highlight(list, *s, s->rows.selected_row());
    }
}

// The count goes first so that row n is judged against the new rows: when a list grows from 10 to
// 50 rows, row 30 exists only after set_count.
void set_count_and_select(tk::Win list, std::int32_t count, std::int32_t n, bool centre) {
    set_count(list, count);
    select_row(list, n, centre);
}

void set_count_and_select_at_top(tk::Win list, std::int32_t count, std::int32_t n) {
    set_count(list, count);
    select_row_at_top(list, n);
}

// A result of -1 stands both for no selection and for a handle that is not a headword list.
std::int32_t get_selected_row(tk::Win list) {
    HeadwordListState* s = headword_list_state(list);
    return s != nullptr ? s->rows.selected_row() : -1;
}

// highlightedRow is left as it was, so after a move to another row selection_highlighted returns
// false until the band is drawn there.
void set_selected_row_quietly(tk::Win list, std::int32_t n) {
    if (HeadwordListState* s = headword_list_state(list)) {
        s->rows.set_selected_row(n);
    }
}

void set_echo_selection(bool on) {
    gEchoSelection = on;
}

bool echo_selection() {
    return gEchoSelection;
}

std::vector<std::string> visible_row_texts(tk::Win list) {
    std::vector<std::string> out;
    HeadwordListState* s = headword_list_state(list);
    if (s == nullptr) {
        return out;
    }
    const int height = tk::client_rect(list).height();
    // Counts a cut-off last line as shown. With height 200, 16-pixel lines and 12 whole lines, k =
    // 12 starts at 192 and is included; with height 192 the last line is k = 11, at 176.
    for (int k = 0; k <= s->rows.visible_rows() && k * s->lineHeight < height; ++k) {
        std::int64_t row = std::int64_t{s->rows.top_row()} + k;
        if (row >= s->rows.row_count()) {
            break;
        }
        // peekText is preferred because rowText may change something when it reads a row, and a
        // dump should not.
        RowTextFn read = s->peekText != nullptr ? s->peekText : s->rowText;
        auto text = read(static_cast<std::int32_t>(row), s->client);
        // A row without text still adds an empty string, so entry k always belongs to the top row
        // plus k.
        out.push_back(text ? strdupcnv(*text) : std::string());
    }
    return out;
}

bool selection_highlighted(tk::Win list) {
    HeadwordListState* s = headword_list_state(list);
    return s != nullptr && s->highlightedRow >= 0 && s->highlightedRow == s->rows.selected_row();
}

}  // namespace quillon
