/*
 * Runs an entry window from creation to destruction: it loads an entry's text into the view, lays
 * it out in the window's font, and turns mouse, key, focus, scroll, size and font events into
 * changes of that view. The selection logic sits in core functions, which act on the window
 * through a WindowPort made for the event at hand. Text and font metrics must be in place before
 * layout, and layout before the scroll range is set. The highlight is an inversion, so drawing and
 * removing it must alternate; the hasFocus flag keeps count of that.
 */
#include "entryview/entry_window.h"

#include <algorithm>
#include <memory>

#include "entryview/core/text_model.h"
#include "entryview/entry_access.h"
#include "entryview/entry_commands.h"
#include "entryview/entry_window_internal.h"
#include "resources/ids.h"
#include "shell/book_record.h"
#include "shell/book_view.h"
#include "shell/messages.h"
#include "shell/router.h"
#include "shell/shell_state.h"
#include "shell/window_handlers.h"
#include "shell/window_place.h"
#include "toolkit/app.h"
#include "toolkit/dialog.h"
#include "toolkit/draw.h"
#include "toolkit/menu.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

// Growth of a text model that runs out of memory ends the program.
void text_model_fatal(const std::string& message) {
    tk::fatal_box(message);
}

// A local static is built at first use, so the lookup can be set at any point of start-up. It is
// empty until then, which entry_find_selection tests.
SelectionLookup& selection_lookup() {
    static SelectionLookup lookup;
    return lookup;
}

// The book's title as the book stores it.
std::string stored_title_of(const BookView& bv) {
    return bv.book != nullptr ? bv.book->title : std::string();
}

// Without an index, or without a headword for the entry, the title is made from the book's title
// and an empty headword.
std::string window_title(BookView& bv, std::int32_t entry) {
    std::string headword;
    if (bv.index)
        if (auto h = bv.index->index_headword_at(entry))
            headword = std::string(*h);
    return entry_title(stored_title_of(bv), headword);
}

// Selects the window's font and takes the line height and rows from it.
void measure_font(EntryWindow& e, int clientHeight) {
    EntryWindowState& s = e.state;
    // The target comes first because set_font selects and measures the font on the current target.
    tk::set_draw_target(e.win);
    s.metrics.set_font(s.font);
    const tk::FontMetrics fm = tk::font_metrics();
    // At least 1, because the next step divides by it.
    s.view.lineHeight = std::max(1, fm.leading + fm.ascent + fm.descent);
    s.view.descent = fm.descent;
    // Counts whole lines: a height of 300 with lines of 16 gives 18 rows, and the 12 pixels left
    // over are not counted.
    s.view.rows = clientHeight / s.view.lineHeight;
}

// Must run before the label column is measured. Without an info block the view keeps the labels
// and rule setting it has.
void set_labels(EntryWindowState& s) {
    if (s.bookView != nullptr && s.bookView->infoBlock) {
        const InfoBlock& info = *s.bookView->infoBlock;
        for (int i = 0; i < kLabelCountShown; ++i)
            s.view.labels[static_cast<std::size_t>(i)] = info.labels[static_cast<std::size_t>(i)];
        s.view.doubleRule = info.doubleRule;
    }
}

// The callers need three outcomes: after Unreadable the old text still stands, while after
// NoMemory it is gone and the window has to be laid out again as empty.
enum class Loaded { Shown, Unreadable, NoMemory };

// Reads entry `entry` into the view. An entry whose text cannot be read
// leaves the view as it was; when memory runs out the view is empty.
Loaded load_entry(EntryWindowState& s, std::int32_t entry) {
    set_text_model_fatal_handler(text_model_fatal);
    try {
        std::optional<NewText> text;
        if (s.bookView != nullptr && s.bookView->entryText)
            text = build_new_text(*s.bookView->entryText, entry);
        // Leaving here, before the view is touched, is what keeps the old text in place.
        if (!text)
            return Loaded::Unreadable;
        // What cannot be shown is cut, and the entry says so at its end.
        if (cut_to_view_limits(*text))
            add_cut_notice(*text);
        s.hasText = true;
        set_entry_text(s.view, std::move(*text));
        return Loaded::Shown;
    } catch (const std::bad_alloc&) {
        // The view gets an empty text in place of one that may be half stored, and hasText turns
        // away later requests to select a range in it.
        s.hasText = false;
        set_entry_text(s.view, NewText{});
        return Loaded::NoMemory;
    }
}

// The book is damaged: its entry's text cannot be read.
void tell_unreadable() {
    show_message(msg::kNotABook);
}

// The range ends at topLineLimit, which depends on the layout, so this has to follow each new
// layout or resize.
void set_scroll_range(EntryWindow& e) {
    tk::set_scroll_range(e.win, true, 0, e.state.view.topLineLimit);
}

void focus_changed(tk::Win w, bool gained, EntryWindow& e);

// --- handlers -------------------------------------------------------------------------

// One drag at a time, in the window that began it.
struct Drag {
    MouseTracking tracking;
    // Tells whose moves and releases count. It points into the window's own state, so on_destroy
    // has to drop it before that state goes.
    EntryWindow* owner = nullptr;
};

Drag& drag() {
    static Drag d;
    return d;
}

// Ends a drag that cannot finish normally (the window lost the focus or is
// going away), so that later moves do not extend a selection.
void abandon_drag(EntryWindow& e) {
    Drag& d = drag();
    if (d.owner != &e)
        return;
    // The mouse is released only while a drag is under way, so a capture held elsewhere is left
    // alone.
    if (d.tracking.dragState != 0)
        tk::release_mouse();
    d = Drag{};
}

void on_mouse(tk::Win w, int type, int v, int h, bool shift, bool, int, EntryWindow& e) {
    EntryWindowState& s = e.state;
    Drag& d = drag();
    if (!s.hasFocus)
        return;
    WindowPort port(e);
    tk::set_draw_target(w);
    switch (type) {
        case tk::kMouseDown:
            // The click that brought the focus ends here without setting an owner, so its moves
            // and its release are ignored as well and the old selection survives.
            if (s.activationClick) {
                s.activationClick = false;
                return;
            }
            d.owner = &e;
            entry_mouse(s.view, port, d.tracking, MouseEvent::Press, v, h, shift);
            break;
        case tk::kMouseUp:
            // A release counts only in the window where the press was taken.
            if (d.owner == &e)
                entry_mouse(s.view, port, d.tracking, MouseEvent::Release, v, h, shift);
            break;
        case tk::kMouseMove:
            if (d.owner == &e)
                entry_mouse(s.view, port, d.tracking, MouseEvent::Move, v, h, shift);
            break;
        case tk::kMouseDouble:
            d.owner = &e;
            entry_mouse(s.view, port, d.tracking, MouseEvent::Double, v, h, shift);
            break;
        default:
            break;
    }
}

void on_char(tk::Win w, int key, bool shift, bool control, EntryWindow& e) {
    WindowPort port(e);
    tk::set_draw_target(w);
    entry_key(e.state.view, port, key, shift, control);
}

void focus_changed(tk::Win w, bool gained, EntryWindow& e) {
    EntryWindowState& s = e.state;
    // A repeated report must do nothing: inverting the highlight a second time would erase it.
    // This also lets entry_window_create call the function directly, whether or not the focus was
    // already reported.
    if (gained == s.hasFocus)
        return;
    // Set before the caret is placed, because WindowPort::place_caret shows no caret while the
    // flag is off.
    s.hasFocus = gained;
    WindowPort port(e);
    if (gained) {
        tk::set_scroll_position(w, true, s.view.topLine);
        draw_highlight(w, s.view.points, s);
        place_caret(s.view, port);
        tk::set_font_menu_font(s.font);
        // Only the click that brings the focus is swallowed; a window that
        // got it otherwise (a lookup, a menu) acts on its next click.
        s.activationClick = tk::mouse_button_held();
        if (s.bookView != nullptr)
            s.bookView->flags = 4;
        update_menu_states(true);
    } else {
        abandon_drag(e);
        // The same inversion that drew the highlight now removes it, so the points must be those
        // it was last drawn with.
        draw_highlight(w, s.view.points, s);
        // One caret on the screen: the focus window's.
        tk::caret_off(w);
    }
}

void on_scroll(tk::Win w, int type, int action, int position, EntryWindow& e) {
    if (type != tk::kVScroll)
        return;
    EntryView& v = e.state.view;
    const int top = scroll_target(v, action, position);
    if (top == v.topLine)
        return;
    // Pending repaints are done with the old top line first; otherwise the scroll would shift
    // areas that are not yet painted.
    tk::update_now(w);
    const int old = v.topLine;
    v.topLine = top;
    tk::set_scroll_position(w, true, top);
    tk::scroll_rect(w, tk::client_rect(w), (old - top) * v.lineHeight, 0);
    WindowPort port(e);
    place_caret(v, port);
}

void on_size(tk::Win w, int height, int width, EntryWindow& e) {
    EntryView& v = e.state.view;
    tk::set_draw_target(w);
    e.state.metrics.set_font(e.state.font);
    v.clientRight = width;
    resize_entry(v, height, width);
    set_scroll_range(e);
    // Read from the view after resize_entry, since fitting the text to the new size can move the
    // top line.
    tk::set_scroll_position(w, true, v.topLine);
    tk::invalidate(w);
    // The caret follows the selection's end at once.
    WindowPort port(e);
    place_caret(v, port);
}

void on_font(tk::Win w, const tk::FontDesc& font, int, EntryWindow& e) {
    EntryView& v = e.state.view;
    e.state.font = font;
    tk::set_font_menu_font(font);
    const tk::Rect c = tk::client_rect(w);
    // The new advances, line height and rows must be known before refont_entry lays the text out
    // with them.
    measure_font(e, c.bottom - c.top + 1);
    refont_entry(v);
    set_scroll_range(e);
    tk::set_scroll_position(w, true, v.topLine);
    tk::invalidate(w);
    WindowPort port(e);
    place_caret(v, port);
}

// Hiding and showing are the same inversion, so calls must alternate between the two; show decides
// only what happens to the caret.
void on_highlight(tk::Win w, bool show, EntryWindow& e) {
    draw_highlight(w, e.state.view.points, e.state);
    WindowPort port(e);
    if (show)
        place_caret(e.state.view, port);
    else
        tk::caret_off(w);
}

short on_close(tk::Win w, EntryWindow& e) {
    tk::show_window(w, false);
    e.state.stateFlags |= kEntryHiddenFlag;
    // With -1 stored, a later refill with the same entry number does not take its shortcut for an
    // entry already shown, which would leave the window hidden.
    e.state.entry = -1;
    if (e.state.bookView != nullptr && tk::is_window(e.state.bookView->indexWindow))
        tk::bring_to_front(e.state.bookView->indexWindow);
    return 1;
}

void on_destroy(tk::Win w, EntryWindow& e) {
    // Comes first so that the shared drag keeps no pointer to a window state about to be freed.
    abandon_drag(e);
    // The book view is cleared only if it still names this window, so a different one stored there
    // is kept.
    if (e.state.bookView != nullptr && e.state.bookView->entryWindow == w)
        e.state.bookView->entryWindow = nullptr;
}

// Passed to attach_window as a template argument, so it has to be a compile-time constant. Its
// kind is the one entry_window_of asks for.
constexpr WindowHandlers<EntryWindow> kEntryHandlers{
    .kind = kEntryWindow,
    .on_mouse = on_mouse,
    .on_char = on_char,
    .on_update = paint_entry,
    .on_focus = focus_changed,
    .on_scroll = on_scroll,
    .on_close_request = on_close,
    .on_size = on_size,
    .on_font_chosen = on_font,
    .on_destroy = on_destroy,
    .on_highlight = on_highlight,
    .on_print = [](EntryWindow& e) { return print_entry(e); },
    .on_edit_command = entry_edit_command,
};

// Selects the first word and puts the caret after it.
void show_first_word(EntryWindow& e) {
    // Needs a finished layout, since the selection and caret are placed from the laid-out lines.
    WindowPort port(e);
    tk::set_draw_target(e.win);
    select_first_word(e.state.view, port);
}

// Holds the flag for the length of a scope, so that the early returns in entry_window_create clear
// it too.
struct CreatingWindow {
    CreatingWindow() { shell().flags.creatingWindow = true; }
    ~CreatingWindow() { shell().flags.creatingWindow = false; }
};

}  // namespace

// Callers test the result for null, which is how they turn away windows of other kinds.
EntryWindow* entry_window_of(tk::Win w) {
    return window_state<EntryWindow>(w, kEntryWindow);
}

tk::Win entry_window_create(BookView& bv, std::int32_t entry) {
    CreatingWindow creating;

    tk::Rect rect;
    if (tk::is_window(bv.indexWindow)) {
        const tk::Rect r = tk::outer_rect(bv.indexWindow);
        // Sides run top, left, bottom, right. An index window from 10 to 310 puts this one from
        // 318 to 610: a gap of 8 beside it, and 8 narrower than the index window.
        rect = {r.top, r.right + 8, r.bottom, r.right + (r.right - r.left)};
    } else {
        rect = {0, 0, 400, 500};
    }

    auto e = std::make_unique<EntryWindow>();
    EntryWindowState& s = e->state;
    s.bookView = &bv;
    s.font = tk::default_font();
    s.font.family = 20;
    s.font.pointSize = bv.entryFontSize > 0 ? static_cast<std::uint16_t>(bv.entryFontSize) : 12;
    s.entry = entry;
    // The view points at metrics in the same heap object. The pointer stays good because later
    // only the unique_ptr moves, not the object.
    s.view.metrics = &s.metrics;
    set_labels(s);
    // The text is read before a window exists, so a failed read leaves no empty window behind.
    const Loaded loaded = load_entry(s, entry);
    if (loaded == Loaded::Unreadable)
        tell_unreadable();
    if (loaded != Loaded::Shown)
        return nullptr;

    // The placement saved under the book's title replaces the sides it has.
    rect = saved_window_place(stored_title_of(bv), rect);

    tk::WindowStyle style;
    style.vscroll = true;
    tk::Win w = tk::create_document_window(rect, "", style);
    if (w == nullptr)
        return nullptr;
    e->win = w;
    tk::set_title(w, window_title(bv, entry));
    tk::set_draw_target(w);
    tk::set_cursor(w, tk::Cursor::IBeam);
    const tk::Rect c = tk::client_rect(w);
    measure_font(*e, c.bottom - c.top - 1);
    s.view.width = c.right - c.left - 1;
    s.view.clientRight = c.right;

    // Has to follow measure_font: until then the advances are 0 and the labels would measure as
    // having no width.
    s.view.labelColumnWidth = measure_label_column(s.view.labels, s.metrics) + 8;
    layout_entry(s.view);
    set_scroll_range(*e);
    tk::set_scroll_position(w, true, 0);
    s.view.topLine = 0;
    bv.entryWindow = w;

    // Taken before the move below, after which e is empty while the object lives on with the
    // window.
    EntryWindow& ew = *e;
    attach_window<kEntryHandlers>(w, std::move(e));
    attach_entry_access(w);
    tk::bring_to_front(w);
    show_first_word(ew);
    // Comes after the first word is selected, so the highlight and caret appear at their final
    // place.
    focus_changed(w, true, ew);
    // A button still held from opening the window would have set this, and the first real click
    // here would then be swallowed.
    ew.state.activationClick = false;
    return w;
}

void entry_window_refill(tk::Win w, std::int32_t entry) {
    EntryWindow* e = entry_window_of(w);
    if (e == nullptr)
        return;
    EntryWindowState& s = e->state;
    // A hidden window holds -1 here and so goes on to the full reload, which also shows it again.
    if (entry == s.entry) {
        // The same entry again: back to its top, shown as such.
        if (s.view.topLine != 0) {
            s.view.topLine = 0;
            tk::set_scroll_position(w, true, 0);
            tk::invalidate(w);
        }
        tk::bring_to_front(w);
        return;
    }
    const Loaded loaded = load_entry(s, entry);
    if (loaded == Loaded::Unreadable) {
        // The window stays as it was, showing what it showed.
        tell_unreadable();
        return;
    }
    // Done after the read has succeeded, so an unreadable entry does not bring a hidden window
    // back.
    if (s.stateFlags & kEntryHiddenFlag) {
        tk::show_window(w, true);
        s.stateFlags &= ~kEntryHiddenFlag;
    }
    s.entry = entry;
    // Running out of memory does not stop the refill: the old text is gone, so the empty view is
    // laid out and shown under the new title.
    if (loaded == Loaded::NoMemory)
        show_message(msg::kOutOfMemory);
    tk::set_title(w, window_title(*s.bookView, entry));
    tk::set_draw_target(w);
    s.metrics.set_font(s.font);
    // Uses the font just selected. The scroll range is set afterwards because the new text has its
    // own last top line.
    layout_entry(s.view);
    s.view.topLine = 0;
    set_scroll_range(*e);
    tk::caret_off(w);
    tk::set_scroll_position(w, true, 0);
    tk::invalidate(w);
    show_first_word(*e);
    tk::bring_to_front(w);
    s.activationClick = false;
}

std::int32_t entry_window_shown_entry(tk::Win w) {
    EntryWindow* e = entry_window_of(w);
    return e != nullptr ? e->state.entry : -1;
}

void entry_window_close(tk::Win w) {
    // Destroying the window runs on_destroy, which clears the book view's reference to it.
    if (entry_window_of(w) != nullptr)
        tk::destroy_window(w);
}

void entry_window_history_add(tk::Win w, std::int32_t entry) {
    if (EntryWindow* e = entry_window_of(w))
        history_add(e->state.history, entry);
}

tk::Win entry_book_window(tk::Win w) {
    EntryWindow* e = entry_window_of(w);
    if (e == nullptr || e->state.bookView == nullptr)
        return nullptr;
    BookView& bv = *e->state.bookView;
    // The index window recorded in the book takes precedence; the view's own serves only when it
    // has no book.
    return bv.book != nullptr ? bv.book->indexWindow : bv.indexWindow;
}

void set_selection_lookup(SelectionLookup lookup) {
    // Replaces an earlier lookup; an empty function makes Find Selection beep again.
    selection_lookup() = std::move(lookup);
}

std::string entry_selected_text(tk::Win w, std::size_t limit) {
    EntryWindow* e = entry_window_of(w);
    return e != nullptr ? selected_text(e->state.view, limit) : std::string();
}

void entry_find_selection(tk::Win w) {
    EntryWindow* e = entry_window_of(w);
    if (e == nullptr)
        return;
    const std::string text = selected_text(e->state.view, kFindSelectionLimit);
    // An empty selection, no book view and no lookup set are all answered by the same beep.
    if (text.empty() || e->state.bookView == nullptr || !selection_lookup()) {
        tk::beep();
        return;
    }
    // The text is a copy of its own, so the lookup may refill this very window while using it.
    selection_lookup()(*e->state.bookView, text);
}

// --- the window's side of the selection --------------------------------------------------

void WindowPort::invert_selection(const SelectionPoints& p) {
    // Calling this twice with the same points restores the pixels, which is how a highlight is
    // taken away.
    draw_highlight(e_.win, p, e_.state);
}

void WindowPort::paint_pending() {
    tk::update_now(e_.win);
}

void WindowPort::scroll_client(int lines) {
    const EntryView& v = e_.state.view;
    // The view's top line must already be the new one here. Two lines of 16 pixels then give -32,
    // which moves the text up.
    tk::set_scroll_position(e_.win, true, v.topLine);
    tk::scroll_rect(e_.win, tk::client_rect(e_.win), -lines * v.lineHeight, 0);
    tk::set_draw_target(e_.win);
}

void WindowPort::top_line_set() {
    tk::set_scroll_position(e_.win, true, e_.state.view.topLine);
    // Repaints the whole window, where scroll_client moves the pixels already on the screen.
    tk::invalidate(e_.win);
}

void WindowPort::scroll_range_changed() {
    tk::set_scroll_range(e_.win, true, 0, e_.state.view.topLineLimit);
}

void WindowPort::place_caret(int x, int y) {
    // Stored even without the focus, so the script dump can report a position while no caret is
    // shown.
    e_.state.caretX = x;
    e_.state.caretY = y;
    if (!e_.state.hasFocus)
        return;
    const EntryView& v = e_.state.view;
    // The caret reaches from the top of the line to the baseline: a line height of 16 and a
    // descent of 3 give 13 pixels, and never less than 1.
    tk::caret_on(e_.win, x, y, std::max(1, v.lineHeight - v.descent));
}

void WindowPort::hide_caret() {
    tk::caret_off(e_.win);
}

void WindowPort::capture_mouse() {
    tk::capture_mouse(e_.win);
}

void WindowPort::release_mouse() {
    tk::release_mouse();
}

void WindowPort::update_menus() {
    update_menu_states(false);
}

void WindowPort::find_selection() {
    entry_find_selection(e_.win);
}

}  // namespace quillon
