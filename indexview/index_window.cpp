/*
 * Runs the window in which a reader types a word, moves through a headword list and opens entries.
 * Text goes from the field's host to the lookup functions, which select a list row and may open an
 * entry through show_entry. The window's state owns the BookView; the host and the list hold plain
 * pointers to it. BookView's flags say which part is active: the focus handlers and the lookups
 * set them, and Enter and the Search button read them. A row number is the entry number unless a
 * result list is present, when row_to_position translates it.
 */
#include "indexview/index_window.h"

#include <algorithm>

#include "bookdata/codepage.h"
#include "entryview/entry_window.h"
#include "indexview/headword_list.h"
#include "indexview/headword_list_access.h"
#include "indexview/list_font.h"
#include "indexview/lookup.h"
#include "resources/resources.h"
#include "shell/book_record.h"
#include "shell/messages.h"
#include "shell/router.h"
#include "shell/shell_state.h"
#include "shell/window_handlers.h"
#include "shell/window_place.h"
#include "toolkit/accessible.h"
#include "toolkit/app.h"
#include "toolkit/automation.h"
#include "toolkit/draw.h"
#include "toolkit/menu.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

constexpr int kFieldMaxLength = 50;
constexpr unsigned kLightGrey = 0xC0C0C0;

// The index window's state; it owns the book's BookView.
struct IndexWindowData {
    WindowRecord record;
    std::string title;  // book code page
    // Created on the host window and destroyed by host_destroy, so this pointer owns nothing and
    // must not be used once the host is gone.
    tk::TextField* searchField = nullptr;
    tk::Win searchFieldHost = nullptr;
    int searchButton = kSearchButton;
    int closeButton = kCloseButton;
    // The host's state and the list's callbacks point at this same object, so it has to outlive
    // their last use of it.
    std::unique_ptr<BookView> bookView;
};

// The state of the child window that holds the search field.
struct SearchFieldData {
    WindowRecord record;
    tk::TextField* searchField = nullptr;
    BookView* bookView = nullptr;
    // The last focus state handled, 1 for gained and 0 for lost, by which host_focus drops a
    // repeated event.
    short lastFocus = 0;
};

// The callers test the result for null, because a handle may no longer name an index window.
IndexWindowData* index_data(tk::Win w) {
    return window_state<IndexWindowData>(w, kIndexWindow);
}

// Marks the shell as creating a window for as long as the object lives, so the early returns of
// create_index_window reset the mark too. It puts back the earlier value, not plain false, so an
// outer creation stays marked when two are nested.
struct CreatingWindow {
    bool was = shell().flags.creatingWindow;
    CreatingWindow() { shell().flags.creatingWindow = true; }
    ~CreatingWindow() { shell().flags.creatingWindow = was; }
};

// --- the search field's host ----------------------------------------------------------

void host_char(tk::Win, int key, bool shift, bool, SearchFieldData& d) {
    BookView& view = *d.bookView;
    switch (key) {
        case key::kTab: {
            auto text = search_field_text(d.searchField);
            if (!text) {
                tk::beep();
                return;
            }
            // With a pattern in the field or a result list on show this lookup does nothing, but
            // the list still comes forward, so Tab works as a way into the results.
            incremental_lookup(view, *text);
            if (tk::is_window(view.headwordList)) {
                tk::bring_to_front(view.headwordList);
            }
            return;
        }
        case key::kEnter: {
            auto text = search_field_text(d.searchField);
            if (!text) {
                tk::beep();
                return;
            }
            enter_search(view, *text);
            // enter_search leaves kListActive set when it shows results or a nearest headword and
            // clears it when it opens an entry. The flag therefore decides here whether the list
            // takes the focus or the opened entry keeps it.
            if ((view.flags & kListActive) != 0 && tk::is_window(view.headwordList)) {
                tk::bring_to_front(view.headwordList);
            }
            return;
        }
        case key::kEscape:
            tk::set_field_text(d.searchField, "");
            return;
        case key::kHome:
        case key::kCtrlHome:
        case key::kEnd:
        case key::kCtrlEnd: {
            int anchor = 0;
            int caret = 0;
            tk::field_selection(d.searchField, anchor, caret);
            bool toStart = key == key::kHome || key == key::kCtrlHome;
            int end = toStart ? 0 : static_cast<int>(tk::field_text(d.searchField).size());
            // With Shift the anchor stays and just the caret moves. In "apple" with the anchor at
            // 2, Shift+End selects 2 to 5, while End alone gives 5 to 5, a caret with no
            // selection.
            tk::set_field_selection(d.searchField, shift ? anchor : end, end);
            return;
        }
        default:
            // The lookup takes the whole text of the field, not the key. An emptied field gives no
            // text, so the list keeps the row it has.
            if (auto text = search_field_text(d.searchField)) {
                incremental_lookup(view, *text);
            }
            return;
    }
}

void host_update(tk::Win w, SearchFieldData&) {
    tk::set_draw_mode(tk::DrawMode::Copy);
    tk::set_pen(tk::Pen{0, 1, tk::PenStyle::Solid});
    tk::set_brush(tk::Brush{0xFFFFFF, tk::BrushStyle::Solid});
    tk::draw_rect(tk::client_rect(w));
}

// Selects the whole text on gaining the focus, so the next typed word replaces the old one. The
// kClosing test has to come before the flags are assigned: the assignment replaces the full set
// and would wipe out the mark that index_close has made.
void host_focus(tk::Win, bool gained, SearchFieldData& d) {
    short now = gained ? 1 : 0;
    if (now == d.lastFocus) {
        return;
    }
    d.lastFocus = now;
    if ((d.bookView->flags & kClosing) != 0) {
        return;
    }
    if (gained) {
        tk::set_field_selection(d.searchField, 0,
                                static_cast<int>(tk::field_text(d.searchField).size()));
        // Brought forward, the index window hands the focus straight here.
        tk::set_font_menu_font(shell().listFont);
        tk::set_active_field(d.searchField);
        d.bookView->flags = kSearchFieldActive;
        update_menu_states(true);
    }
}

void host_destroy(tk::Win, SearchFieldData& d) {
    tk::destroy_text_field(d.searchField);
}

void host_font(tk::Win, const tk::FontDesc& font, int, SearchFieldData&) {
    apply_list_font(font);
}

constexpr WindowHandlers<SearchFieldData> kSearchFieldHandlers{
    .kind = kSearchField,
    .on_char = host_char,
    .on_update = host_update,
    .on_focus = host_focus,
    .on_close_request = destroy_on_close<SearchFieldData>,
    .on_font_chosen = host_font,
    .on_destroy = host_destroy,
};

// --- the index window ----------------------------------------------------------------

tk::Rect search_button_rect(const tk::Rect& c) {
    return {c.bottom - 35, c.right - 85, c.bottom - 10, c.right - 10};
}
tk::Rect revert_button_rect(const tk::Rect& c) {
    return {c.bottom - 35, c.right / 2 - 42, c.bottom - 10, c.right / 2 + 42};
}
tk::Rect close_button_rect(const tk::Rect& c) {
    return {c.bottom - 35, c.left + 10, c.bottom - 10, c.left + 85};
}

void index_update(tk::Win w, IndexWindowData& d) {
    BookView& view = *d.bookView;
    tk::set_draw_mode(tk::DrawMode::Copy);
    tk::set_pen(tk::Pen{0, 1, tk::PenStyle::Solid});
    tk::set_brush(tk::Brush{kLightGrey, tk::BrushStyle::Solid});
    tk::draw_rect(tk::client_rect(w));
    tk::set_font(shell().listFont);
    tk::set_text_color(0x000000);
    tk::FontMetrics m = tk::font_metrics();
    tk::draw_text(10, m.ascent + m.descent + 9, "Search for:");
    // An entry asked for before the window was painted is opened from here. The request is cleared
    // before show_entry runs, so a repaint caused by opening the entry cannot open it a second
    // time. A number outside the index is dropped.
    std::int32_t pending = view.pendingEntry;
    view.pendingEntry = -1;
    if (pending >= 0 && view.index && pending < view.index->index_count()) {
        show_entry(view, pending);
    }
}

// Lays out the parts from the client size and the line height. It is also called directly, by
// create_index_window and index_window_refont, so it must not rely on a size event having
// happened.
void index_size(tk::Win w, int height, int width, IndexWindowData& d) {
    BookView& view = *d.bookView;
    const int h = std::max<int>(1, view.lineHeight);
    tk::Rect c{0, 0, height, width};
    int b = c.bottom - 3 * h;
    // Rounds the list's bottom down to a whole number of lines; the second remainder keeps the
    // result right for a negative b. With h = 16 and a height of 300, b goes from 252 to 240, and
    // the list spans 64 to 240, which is 11 rows. In a very low window the next line holds b at
    // the list's top, giving a list of no height.
    b -= ((b % h) + h) % h;
    b = std::max(b, 4 * h);
    if (tk::is_window(view.headwordList)) {
        tk::move_window(view.headwordList, tk::Rect{4 * h, 10, b, c.right - 25});
        if (WindowRecord* r = window_record(view.headwordList); r != nullptr && r->size) {
            tk::Rect lc = tk::client_rect(view.headwordList);
            // The list's own size handler is called with its new client size, so its layout
            // follows the move at once.
            r->size(view.headwordList, lc.height(), lc.width(), r->state);
        }
    }
    if (tk::is_window(d.searchFieldHost)) {
        // Below the label and high enough for a line of the list font.
        const int top = std::max(27, 2 * h + 1);
        // With h = 16 the host runs from 33 to 55 and the field inside it from 2 to 18. The host
        // thus ends above the list, which starts at 64.
        tk::Rect hostRect{top, 10, top + std::max(20, h + 6), c.right - 55};
        tk::move_window(d.searchFieldHost, hostRect);
        tk::move_text_field(d.searchField, tk::Rect{2, 3, h + 2, hostRect.width() - 3});
    }
    tk::move_control(w, kSearchButton, search_button_rect(c));
    tk::move_control(w, kRevertButton, revert_button_rect(c));
    tk::move_control(w, kCloseButton, close_button_rect(c));
    tk::invalidate(w);
}

void index_focus(tk::Win, bool gained, IndexWindowData& d) {
    BookView& view = *d.bookView;
    if ((view.flags & kClosing) != 0) {
        return;
    }
    if (gained) {
        // Clears just the two bits that name the active part. Once the focus reaches the host,
        // host_focus sets kSearchFieldActive again.
        view.flags &= ~(kSearchFieldActive | kListActive);
        tk::set_font_menu_font(shell().listFont);
        tk::set_active_field(d.searchField);
        update_menu_states(true);
        // The keyboard goes on to the search field, so that typing into a
        // book's window always types into its search field.
        if (tk::is_window(d.searchFieldHost)) {
            tk::set_focus(d.searchFieldHost);
        }
        return;
    }
    // Losing the focus is passed on to whichever part was active: the list hears of it through its
    // own focus handler, and the field drops its selection.
    if ((view.flags & kListActive) != 0 && tk::is_window(view.headwordList)) {
        if (WindowRecord* r = window_record(view.headwordList); r != nullptr && r->focus) {
            r->focus(view.headwordList, false, r->state);
        }
    }
    if ((view.flags & kSearchFieldActive) != 0) {
        tk::set_field_selection(d.searchField, 0, 0);
    }
}

// Closes the book's windows and releases its record. destroy_window releases the window's state,
// so d and view must not be touched after it; what follows uses just the shell and local
// variables. The closingBook flag gets its earlier value back, which allows for a close inside
// another close.
short index_close(tk::Win w, IndexWindowData& d) {
    BookView& view = *d.bookView;
    ShellState& s = shell();
    bool wasClosingBook = s.flags.closingBook;
    s.flags.closingBook = true;
    if (tk::is_window(view.entryWindow)) {
        entry_window_close(view.entryWindow);
    }
    // The record leaves its slot now and is released once the window, whose
    // destroy handler still clears its reference, is gone.
    std::unique_ptr<BookRecord> record;
    // The slot is emptied only if it still holds this very book, so a record that has since taken
    // the same slot is left alone.
    if (view.book != nullptr && view.book->slot >= 0 && view.book->slot < kBookSlotCount &&
        s.books[view.book->slot].get() == view.book) {
        record = std::move(s.books[view.book->slot]);
    }
    // Both assignments must come before the window is destroyed. With kClosing set the focus
    // handlers return early, and the cleared list handle keeps other code from reaching a list
    // that is being torn down.
    view.headwordList = nullptr;
    view.flags = kClosing;
    tk::destroy_window(w);
    tk::bring_to_front(tk::main_window());
    s.flags.closingBook = wasClosingBook;
    return 1;
}

// Also runs when the window is destroyed without index_close, so it closes the entry window itself
// if that is still open. The entry window goes first because it works on the BookView whose
// results, index and text are released below.
void index_destroy(tk::Win w, IndexWindowData& d) {
    BookView& view = *d.bookView;
    if (tk::is_window(view.entryWindow)) {
        entry_window_close(view.entryWindow);
    }
    view.entryWindow = nullptr;
    view.results.reset();
    // This is the overload that takes the book's index, not the window's close handler above.
    index_close(view.index);
    view.peekIndex.reset();
    text_close(view.entryText);
    view.infoBlock.reset();
    // The record's reference is cleared only if it still names this window.
    if (view.book != nullptr && view.book->indexWindow == w) {
        view.book->indexWindow = nullptr;
    }
    // The BookView goes with `d`; the children's destroy handlers that
    // follow do not use it.
}

void index_control(tk::Win w, int id, const tk::ControlData&, IndexWindowData& d) {
    BookView& view = *d.bookView;
    switch (id) {
        case kSearchButton:
            // The Search button serves two uses. While the search field is active it looks up the
            // typed text; otherwise it opens the selected row of the list, and with no row
            // selected it does nothing.
            if (tk::focus_window() == d.searchFieldHost || (view.flags & kSearchFieldActive) != 0) {
                auto text = search_field_text(d.searchField);
                if (!text) {
                    tk::beep();
                    return;
                }
                button_search(view, *text);
            } else if (std::int32_t row = get_selected_row(view.headwordList); row >= 0) {
                tk::show_wait_cursor();
                show_entry(view, row_to_position(view, row));
            }
            return;
        case kRevertButton: {
            // The entry number must be read before the results are dropped, as it is stored in
            // them. If the selected result row 1 holds entry 417, the whole index comes back with
            // row 417 selected.
            std::int32_t p = row_to_position(view, get_selected_row(view.headwordList));
            view.results.reset();
            view.resultCursor = tk::StringList::kNone;
            view.resultCursorRow = -2;
            set_count_and_select(view.headwordList, view.index->index_count(), p, true);
            tk::enable_control(w, kRevertButton, false);
            view.revertEnabled = 0;
            tk::invalidate(w);
            return;
        }
        case kCloseButton:
            set_current_index_window(nullptr);
            // The state behind d is gone after index_close, so only shell functions may be used
            // from here on.
            if (index_close(w, d) != 0 && shell_parts().rebuildWindowMenu) {
                shell_parts().rebuildWindowMenu(false);
            }
            return;
        default:
            return;
    }
}

// --- the list's callbacks ----------------------------------------------------------------

void choose_row(std::int32_t row, BookView* view) {
    show_entry(*view, row_to_position(*view, row));
}

// Gives the list the text of a row, from the result list if there is one and otherwise from the
// index. A row outside the results gives none.
std::optional<std::string_view> row_text(std::int32_t row, BookView* view) {
    if (view->results) {
        const tk::StringList& list = *view->results;
        if (row < 0 || row >= list.count()) {
            return std::nullopt;
        }
        // The list keeps its items in order, so the element of a row is
        // found at once; the cursor records the last one read.
        view->resultCursor = row;
        view->resultCursorRow = row;
        return std::string_view(list.read(row).text);
    }
    if (row < 0 || !view->index) {
        return std::nullopt;
    }
    return view->index->index_headword_at(row);
}

// What row `row` shows, read without moving anything the program goes on
// from (the result cursor, the index's current headword), so that the script
// mode's dump can read the list also in the middle of a search.
std::optional<std::string_view> peek_row_text(std::int32_t row, BookView* view) {
    if (view->results) {
        const tk::StringList& list = *view->results;
        if (row < 0 || row >= list.count()) {
            return std::nullopt;
        }
        return std::string_view(list.read(row).text);
    }
    if (row < 0 || view->book == nullptr) {
        return std::nullopt;
    }
    // A second index is opened over the same book at the first peek and kept until index_destroy,
    // so reading through it leaves view->index where it was. If opening fails, the row has no text
    // and the next peek tries again.
    if (!view->peekIndex) {
        view->peekIndex = index_open(view->book->path, view->book->indexOffset);
    }
    return view->peekIndex ? view->peekIndex->index_headword_at(row) : std::nullopt;
}

void search_text(BookView* view, std::string_view text) {
    enter_search(*view, text);
}

tk::Rect placed_rect(tk::Rect rect, const std::string& title) {
    return saved_window_place(title + "_Index", rect);
}

// There is no character handler here: index_focus hands the keyboard to the host, which takes the
// typing.
constexpr WindowHandlers<IndexWindowData> kIndexHandlers{
    .kind = kIndexWindow,
    .on_update = index_update,
    .on_focus = index_focus,
    .on_close_request = index_close,
    .on_size = index_size,
    .on_font_chosen = [](tk::Win, const tk::FontDesc& font, int,
                         IndexWindowData&) { apply_list_font(font); },
    .on_control = index_control,
    .on_destroy = index_destroy,
};

}  // namespace

// Until attach_window takes over, the local data owns the BookView, so an early return releases
// it. On those paths destroy_window runs before the return, while the BookView still exists for
// the handlers of children already attached.
tk::Win create_index_window(const tk::Rect& rect, const std::string& title,
                            std::unique_ptr<BookView> view) {
    CreatingWindow creating;
    auto data = std::make_unique<IndexWindowData>();
    data->title = title;
    data->bookView = std::move(view);
    BookView& v = *data->bookView;
    v.entryWindow = nullptr;
    v.headwordList = nullptr;
    v.flags = kBuilding;

    tk::WindowStyle style;
    tk::Win w = tk::create_document_window(placed_rect(rect, title), strdupcnv(title), style);
    if (w == nullptr) {
        return nullptr;
    }
    v.indexWindow = w;
    tk::Rect c = tk::client_rect(w);
    const int h = std::max<int>(1, v.lineHeight);

    tk::WindowStyle childStyle;
    // A first position only; index_size places the host, the field and the list again before this
    // function returns.
    tk::Rect hostRect{2 * h, 10, 3 * h + 4, c.right - 55};
    tk::Win host = tk::create_child_window(w, hostRect, childStyle);
    if (host == nullptr) {
        show_message(msg::kWindowFailed);
        tk::destroy_window(w);
        return nullptr;
    }
    tk::TextField* field = tk::create_text_field(host, tk::Rect{2, 3, h + 2, hostRect.width() - 3},
                                                 kFieldMaxLength, shell().listFont);
    if (field == nullptr) {
        show_message_with(msg::kCannotOpenIndexWindow, strdupcnv(title));
        tk::destroy_window(w);
        return nullptr;
    }
    auto hostData = std::make_unique<SearchFieldData>();
    hostData->searchField = field;
    hostData->bookView = &v;
    attach_window<kSearchFieldHandlers>(host, std::move(hostData));
    data->searchField = field;
    data->searchFieldHost = host;
    tk::set_focus_child(w, host);

    tk::Win list = create_headword_list(tk::Rect{4 * h, 10, 14 * h, c.right - 25}, w, choose_row,
                                        row_text, search_text, shell().initialHeadwordPosition, &v,
                                        v.index ? v.index->index_count() : 0);
    if (list == nullptr) {
        tk::destroy_window(w);
        return nullptr;
    }
    v.headwordList = list;
    // Gives the list a way to read rows that leaves the search state alone, beside the row_text it
    // paints with.
    headword_list_state(list)->peekText = peek_row_text;
    attach_headword_list_access(list);
    tk::set_accessible_name(field, "Search for");

    tk::create_button(w, kSearchButton, search_button_rect(c),
                      std::string(resource_string(msg::kButtonCaptionBase + kSearchButton)));
    tk::create_button(w, kRevertButton, revert_button_rect(c),
                      std::string(resource_string(msg::kButtonCaptionBase + kRevertButton)));
    tk::enable_control(w, kRevertButton, false);
    v.revertEnabled = 0;
    tk::create_button(w, kCloseButton, close_button_rect(c),
                      std::string(resource_string(msg::kButtonCaptionBase + kCloseButton)));

    // The state lives on the heap, so this reference and v stay valid when the pointer to it is
    // moved into the window.
    IndexWindowData& d = *data;
    attach_window<kIndexHandlers>(w, std::move(data));
    // Replaces kBuilding, which has been set since the start of creation, and names the field as
    // the active part.
    v.flags = kSearchFieldActive;

    // The layout of a shown window, as its first size event gives it.
    index_size(w, c.height(), c.width(), d);
    tk::bring_to_front(w);
    tk::bring_to_front(host);
    tk::set_active_field(field);
    return w;
}

namespace {
// One hook serves all books. Setting another replaces it, and setting an empty function turns it
// off.
std::function<void(BookView&, std::int32_t)>& entry_shown_hook() {
    static std::function<void(BookView&, std::int32_t)> hook;
    return hook;
}
}  // namespace

void set_entry_shown_hook(std::function<void(BookView& view, std::int32_t n)> hook) {
    entry_shown_hook() = std::move(hook);
}

// Reuses the book's entry window if it is open: the same entry is just brought forward, and
// another one is filled in. The test afterwards asks the window what it really shows, so the
// history, the menus and the hook follow success alone. An entry that was already on show goes to
// the history call again.
void show_entry(BookView& view, std::int32_t n) {
    tk::show_wait_cursor();
    if (tk::is_window(view.entryWindow)) {
        if (entry_window_shown_entry(view.entryWindow) == n) {
            tk::bring_to_front(view.entryWindow);
        } else {
            entry_window_refill(view.entryWindow, n);
        }
    } else {
        // A handle that no longer names a window is cleared before a new window is made.
        view.entryWindow = nullptr;
        entry_window_create(view, n);
    }
    // An entry that could not be read is not shown and not remembered.
    if (tk::is_window(view.entryWindow) && entry_window_shown_entry(view.entryWindow) == n) {
        entry_window_history_add(view.entryWindow, n);
        update_menu_states(true);
        if (entry_shown_hook()) {
            entry_shown_hook()(view, n);
        }
    }
}

// Neither the history nor the entry-shown hook is called here, and an open window is refilled
// without being brought forward. The menus are updated only when a window had to be created.
void show_entry_quietly(BookView& view, std::int32_t n) {
    tk::show_wait_cursor();
    if (tk::is_window(view.entryWindow)) {
        entry_window_refill(view.entryWindow, n);
    } else {
        view.entryWindow = nullptr;
        if (entry_window_create(view, n) != nullptr) {
            update_menu_states(true);
        }
    }
}

// If results are shown and row 2 stores entry 417, row 2 gives 417. A row of -1, meaning no
// selection, comes back as -1, so callers still have to test for it.
std::int32_t row_to_position(BookView& view, std::int32_t row) {
    if (view.results && row >= 0 && row < view.results->count()) {
        return view.results->read(row).value;
    }
    return row;
}

// The record's kind decides how the window's state may be read, so a new kind of child window
// needs a case of its own here.
BookView* book_view_of(tk::Win w) {
    WindowRecord* r = window_record(w);
    if (r == nullptr) {
        return nullptr;
    }
    switch (r->kind) {
        case kIndexWindow:
            return index_data(w)->bookView.get();
        case kSearchField:
            return window_state<SearchFieldData>(w, kSearchField)->bookView;
        case kHeadwordList:
            return headword_list_state(w)->client;
        default:
            return nullptr;
    }
}

tk::TextField* search_field_of(BookView& view) {
    IndexWindowData* d = index_data(view.indexWindow);
    return d != nullptr ? d->searchField : nullptr;
}

tk::Win search_field_host_of(BookView& view) {
    IndexWindowData* d = index_data(view.indexWindow);
    return d != nullptr && tk::is_window(d->searchFieldHost) ? d->searchFieldHost : nullptr;
}

// Works in a fixed order: the line height is measured first, because index_size and the minimum
// height below are computed from it.
void index_window_refont(tk::Win w) {
    IndexWindowData* d = window_state<IndexWindowData>(w, kIndexWindow);
    if (d == nullptr) {
        return;
    }
    BookView& view = *d->bookView;
    view.lineHeight = static_cast<std::int16_t>(list_font_line_height(w));
    tk::set_field_font(d->searchField, shell().listFont);
    headword_list_refont(view.headwordList);
    const tk::Rect c = tk::client_rect(w);
    // The label, the field, four rows of the list and the buttons: a window
    // too low for them at the new size grows, so the list stays in sight.
    const int h = std::max<int>(1, view.lineHeight);
    // Eleven lines are four for label and field, four for list rows and three for the buttons.
    // With h = 16 that is 176, so a client area 150 high grows by 26. A window in a state other
    // than normal keeps its size.
    if (const int missing = 11 * h - c.height(); missing > 0 && tk::window_state(w) == "normal") {
        tk::Rect outer = tk::outer_rect(w);
        outer.bottom += missing;
        tk::move_window(w, outer);
    }
    const tk::Rect now = tk::client_rect(w);
    // Called even if the window did not grow, since the new line height alone changes the layout.
    index_size(w, now.height(), now.width(), *d);
    if (tk::is_window(d->searchFieldHost)) {
        tk::invalidate(d->searchFieldHost);
    }
    if (tk::is_window(view.headwordList)) {
        tk::invalidate(view.headwordList);
    }
}

// Does nothing if the field or its host is gone, so callers need not test for either.
void activate_search_field(BookView& view) {
    tk::TextField* field = search_field_of(view);
    tk::Win host = search_field_host_of(view);
    if (field == nullptr || host == nullptr) {
        return;
    }
    tk::set_active_field(field);
    tk::set_focus(host);
}

// Only a field with no characters counts as empty; a single space is returned as text.
std::optional<std::string> search_field_text(tk::TextField* field) {
    std::string text = tk::field_text(field);
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace quillon
