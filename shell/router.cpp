/*
 * Hands each toolkit event to the matching callback in the window's record and keeps track of
 * which index window is current. After the callback, an event may also go to the text editing code
 * and the menu update, but only if the window still exists. Focus events feed
 * set_current_index_window, and the closing flags in the shared shell state hold that back while
 * books are being closed. Quitting closes the books through the same close callbacks as a close
 * request and then ends the program.
 */
#include "shell/router.h"

#include "resources/ids.h"
#include "shell/core/key_translation.h"
#include "shell/shell_state.h"
#include "shell/window_record.h"
#include "toolkit/app.h"
#include "toolkit/draw.h"
#include "toolkit/menu.h"
#include "toolkit/text_field.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

void rebuild_window_menu(bool opened) {
    // The hook is optional; without one, closing a window simply leaves the menu alone.
    if (shell_parts().rebuildWindowMenu) {
        shell_parts().rebuildWindowMenu(opened);
    }
}

// Focus redirection: the main window never keeps the focus while a book is
// open.
void redirect_focus(tk::Win w) {
    ShellState& s = shell();
    if (w == tk::main_window() && !s.flags.creatingWindow) {
        if (s.flags.closingAll) {
            return;
        }
        // The remembered window may have been destroyed since, hence the test. If it is gone, the
        // first open book in slot order gets the focus.
        if (s.currentIndexWindow != nullptr && tk::is_window(s.currentIndexWindow)) {
            tk::bring_to_front(s.currentIndexWindow);
            return;
        }
        for (const auto& book : s.books) {
            if (book && tk::is_window(book->indexWindow)) {
                tk::bring_to_front(book->indexWindow);
                return;
            }
        }
        return;
    }
    // During a close the focus can land on windows that are about to go, and recording one would
    // leave a stale current window.
    if (!s.flags.closingBook && !s.flags.closingAll) {
        set_current_index_window(w);
    }
}

void paint_workspace(tk::Win w) {
    // The hollow pen draws no outline, so the workspace colour reaches the edge of the client
    // area.
    tk::set_pen(tk::Pen{0, 1, tk::PenStyle::Hollow});
    tk::set_brush(tk::Brush{tk::workspace_color(), tk::BrushStyle::Solid});
    tk::set_draw_mode(tk::DrawMode::Copy);
    tk::draw_rect(tk::client_rect(w));
}

}  // namespace

bool translate_key(int& code, bool shift, bool control) {
    auto translated = translate_key_code(code, shift, control);
    // When the key is dropped, code keeps its old value.
    if (!translated) {
        return false;
    }
    code = *translated;
    return true;
}

void update_menu_states(bool redraw) {
    if (shell_parts().updateMenuStates) {
        shell_parts().updateMenuStates(redraw);
    }
}

void route_event(tk::Win w, tk::Event& e) {
    if (e.type < 0 || e.type > 15) {
        return;
    }
    ShellState& s = shell();
    if (w == nullptr) {
        w = tk::focus_window();
    }
    WindowRecord* r = nullptr;
    if (w != nullptr) {
        r = window_record(w);
        tk::set_draw_target(w);
        // The active field edits first, so the character callback below sees the text already
        // changed. Key 9, the tab character, is kept from the field and goes to the callback
        // alone.
        if (e.type == tk::kChar && e.key != 9 && tk::focus_active_field() != nullptr) {
            tk::text_edit_handle_key(e);
        }
    }
    void* st = r != nullptr ? r->state : nullptr;
    switch (e.type) {
        case tk::kMouseDown:
        case tk::kMouseUp:
        case tk::kMouseMove:
        case tk::kMouseDouble:
            if (r && r->mouse) {
                r->mouse(w, e.type, e.where.v, e.where.h, e.shift, e.control, e.button, st);
            }
            break;
        case tk::kChar:
            if (r && r->character) {
                r->character(w, e.key, e.shift, e.control, st);
            }
            break;
        case tk::kUpdate:
            if (w != nullptr && w == tk::main_window()) {
                paint_workspace(w);
            }
            if (r && r->update) {
                r->update(w, st);
            }
            break;
        case tk::kFocus:
            if (r && r->focus) {
                r->focus(w, e.gained, st);
            }
            if (e.gained && w != nullptr && !s.flags.quitting && tk::is_window(w)) {
                redirect_focus(w);
            }
            break;
        case tk::kDestroy:
            if (r && r->destroy) {
                r->destroy(w, st);
            }
            return;  // the record is gone
        case tk::kVScroll:
        case tk::kHScroll:
            if (r && r->scroll) {
                r->scroll(w, e.type, e.scrollAction, e.scrollPosition, st);
            }
            break;
        case tk::kCommand:
            if (shell_parts().dispatchCommand) {
                shell_parts().dispatchCommand(e.command, e.shift, e.control);
            }
            break;
        case tk::kCloseRequest: {
            // Cleared before the callback and whatever it returns, so that the pointer cannot
            // outlast the window.
            set_current_index_window(nullptr);
            if (r && r->close) {
                // Copied beforehand because the close callback may remove the record that r points
                // to.
                short kind = r->kind;
                if (r->close(w, st) != 0 && kind == kIndexWindow) {
                    rebuild_window_menu(false);
                }
            }
            break;
        }
        case tk::kSize:
            if (r && r->size) {
                r->size(w, e.height, e.width, st);
            }
            break;
        case tk::kFontChosen:
            if (r && r->font) {
                r->font(w, e.font, e.fontChange, st);
            }
            break;
        case tk::kQuit:
            quit_procedure(e.quitMayAnswer);
            return;
        case tk::kControl:
            if (r && r->control) {
                r->control(w, e.controlData.id, e.controlData, st);
            }
            break;
        default:
            break;
    }
    // The handler may have closed or destroyed w; its record is then gone.
    if (w == nullptr || !tk::is_window(w)) {
        return;
    }
    bool fieldActive = tk::focus_active_field() != nullptr;
    // Characters are left out because the field was given them before the switch. Update and focus
    // events are passed on even when no field is active.
    if (e.type != tk::kChar && (fieldActive || e.type == tk::kUpdate || e.type == tk::kFocus)) {
        tk::text_edit_handle_event(w, e);
    }
    if (!fieldActive && e.type == tk::kUpdate) {
        update_menu_states(false);
    }
    // The record is looked up again and compared before r is read, since a callback may have
    // removed it while the window lived on.
    if (r != nullptr && tk::is_window(w) && window_record(w) == r && r->kind == kHeadwordList) {
        tk::enable_menu_item(cmd::kCopy, true);
    }
}

void set_current_index_window(tk::Win w) {
    ShellState& s = shell();
    if (w == nullptr) {
        s.currentIndexWindow = nullptr;
        return;
    }
    WindowRecord* r = window_record(w);
    // A window without a record leaves the current index window as it was, and so does a kind that
    // the switch does not name.
    if (r == nullptr) {
        return;
    }
    switch (r->kind) {
        case kEntryWindow:
            // An entry window is not an index window itself, so the hook supplies the one of its
            // book. A null answer keeps the present one.
            if (shell_parts().entryBookWindow) {
                if (tk::Win index = shell_parts().entryBookWindow(w)) {
                    s.currentIndexWindow = index;
                }
            }
            break;
        case kIndexWindow:
            s.currentIndexWindow = w;
            break;
        case kSearchField:
        case kHeadwordList:
            // The search field and the headword list are children of the index window, so their
            // parent is the window wanted.
            s.currentIndexWindow = tk::parent(w);
            break;
        default:
            break;
    }
}

void close_all_books() {
    ShellState& s = shell();
    // Both flags must be up before the first close, because each close can move the focus and
    // redirect_focus would otherwise choose a new current window.
    s.flags.closingAll = true;
    s.flags.closingBook = true;
    // Walks by slot number and reads each slot afresh, as a close callback may empty slots on the
    // way.
    for (int slot = 0; slot < kBookSlotCount; ++slot) {
        if (!s.books[slot]) {
            continue;
        }
        tk::Win index = s.books[slot]->indexWindow;
        WindowRecord* r = window_record(index);
        if (r != nullptr && r->close) {
            short kind = r->kind;
            if (r->close(index, r->state) != 0 && kind == kIndexWindow) {
                rebuild_window_menu(false);
            }
        }
    }
    s.flags.closingAll = false;
    s.flags.closingBook = false;
    s.currentIndexWindow = nullptr;
}

void quit_procedure(int mayAnswer) {
    // Set first, so that route_event no longer redirects the focus while the books close.
    shell().flags.quitting = true;
    close_all_books();
    // Agreed or not, the toolkit ends the program here; with a payload of 0
    // it could no longer ask anyway.
    (void)mayAnswer;
    tk::end_program(0);
}

}  // namespace quillon
