/*
 * Carries out menu commands and accelerators for the shell, the focus window and the open books.
 * dispatch_command first tries the command as a book of the Window menu, then as one of its own
 * commands, then as an edit command for the focus window, and last looks in the table filled by
 * set_command_handler. The Close command works through the close callbacks of the window records
 * and reports a closed book to rebuild_window_menu. That function keeps the count of open books
 * and refills the Window menu from the book table, so it must be called once for each book opened
 * or closed.
 */
#include "program/commands.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bookdata/codepage.h"
#include "indexview/index_window.h"
#include "program/books.h"
#include "resources/resources.h"
#include "shell/book_view.h"
#include "shell/core/book_table.h"
#include "shell/router.h"
#include "shell/shell_state.h"
#include "toolkit/app.h"
#include "toolkit/dialog.h"
#include "toolkit/files.h"
#include "toolkit/menu.h"
#include "toolkit/print.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

namespace about = dlg::about;

// The table is a local static, so it is built on first use and a handler can be registered at any
// point of start-up.
std::map<int, CommandHandler>& handlers() {
    static std::map<int, CommandHandler> h;
    return h;
}

// Undo is tested by itself; the others are taken as one unbroken range of ids from kCut to kClear.
bool is_edit_command(int c) {
    return c == cmd::kUndo || (c >= cmd::kCut && c <= cmd::kClear);
}

// Slots in use need not be adjacent: a new book takes the lowest free slot, wherever that is.
SlotUse used_slots() {
    SlotUse used{};
    for (int i = 0; i < kBookSlotCount; ++i) {
        used[i] = shell().books[i] != nullptr;
    }
    return used;
}

// `n` counts open books, not slots: with slots 0 and 2 in use, the second book is the one in slot
// 2. If no slot matches, or the book's index window is gone, nothing happens.
void bring_book_forward(int n) {
    int slot = nth_used_slot(used_slots(), n);
    if (slot >= 0 && tk::is_window(shell().books[slot]->indexWindow)) {
        tk::bring_to_front(shell().books[slot]->indexWindow);
    }
}

void exit_program() {
    close_all_books();
    tk::end_program(0);
}

// Ctrl+T: from a book's search field to its headword list, and from
// anywhere else in the book (its list, index window or entry window) to
// its search field.
void switch_field_and_list(tk::Win f) {
    // When the focus is in a window that belongs to no book, the book of the current index window
    // is used instead.
    BookView* view = book_view_of(f);
    if (view == nullptr && shell().currentIndexWindow != nullptr) {
        view = book_view_of(shell().currentIndexWindow);
    }
    if (view == nullptr) {
        return;
    }
    WindowRecord* r = window_record(f);
    // `r` can be null here, since the view may come from the current index window rather than from
    // `f`. Without a headword list the field simply becomes active again.
    if (r != nullptr && r->kind == kSearchField && tk::is_window(view->headwordList)) {
        tk::bring_to_front(view->headwordList);
        return;
    }
    tk::bring_to_front(view->indexWindow);
    activate_search_field(*view);
}

}  // namespace

// Registering a second handler for a command replaces the first. A handler for a command that
// dispatch_command's switch deals with is stored but not reached.
void set_command_handler(int command, CommandHandler handler) {
    if (handler) {
        handlers()[command] = std::move(handler);
    } else {
        handlers().erase(command);
    }
}

void dispatch_command(int command, bool, bool) {
    tk::Win f = tk::focus_window();
    WindowRecord* r = window_record(f);
    if (int n = window_book_number(command); n != 0) {
        // Every item of the Window menu, and Ctrl+9 and Ctrl+0 (1036, 1037),
        // reach the n-th open book.
        bring_book_forward(n);
        return;
    }
    switch (command) {
        case cmd::kOpen:
            book_open_dialog();
            return;
        case cmd::kClose:
            close_command();
            return;
        case cmd::kShowWindowMenu:
            tk::open_menu(kMenuWindow);
            return;
        case cmd::kPrint:
            // The callback and the state pointer are copied out of the record, so the print job
            // does not go through the record while it runs. The state itself is not copied and
            // must last until the job is done.
            if (r != nullptr && r->print) {
                void* st = r->state;
                auto print = r->print;
                tk::run_print_job(shell().printRecord, [print, st] { return print(st); });
            }
            return;
        case cmd::kExit:
        case cmd::kQuit:
            exit_program();
            return;
        case cmd::kAbout:
            run_about_dialog();
            return;
        case cmd::kCloseAll:
            close_all_books();
            return;
        case cmd::kSwitchFieldAndList:
            switch_field_and_list(f);
            return;
        default:
            break;
    }
    // An edit command ends here even when the focus window has no edit callback, so a handler
    // registered for one is not called.
    if (is_edit_command(command)) {
        if (r != nullptr && r->editCommand) {
            r->editCommand(f, command, r->state);
        }
        return;
    }
    // A command that nobody has registered is ignored. The handler may get a null window or record
    // and has to check for itself.
    if (auto it = handlers().find(command); it != handlers().end() && it->second) {
        it->second(f, r);
    }
}

void close_command() {
    set_current_index_window(nullptr);
    tk::Win f = tk::focus_window();
    WindowRecord* r = window_record(f);
    if (r == nullptr) {
        return;
    }
    // The field and the list are parts of an index window, so closing either one closes the
    // parent, and with it the book. A result of 0 from the callback leaves the menu and the count
    // as they were.
    if (r->kind == kSearchField || r->kind == kHeadwordList) {
        tk::Win p = tk::parent(f);
        WindowRecord* pr = window_record(p);
        if (pr != nullptr && pr->close && pr->close(p, pr->state) != 0) {
            rebuild_window_menu(false);
        }
    } else if (r->close) {
        // The kind is read before the close callback runs, because the record may be gone
        // afterwards. Closing another kind of window, such as an entry window, does not change the
        // number of open books.
        short kind = r->kind;
        if (r->close(f, r->state) != 0 && kind == kIndexWindow) {
            rebuild_window_menu(false);
        }
    }
    // Cleared again, so that a window made current during the closing does not stay so.
    set_current_index_window(nullptr);
}

void rebuild_window_menu(bool opened) {
    ShellState& s = shell();
    // The count moves by one per call and stops at 0. book_attach stores a new book in its slot
    // before it calls here, so the loop below finds the title.
    s.openBookCount = static_cast<short>(s.openBookCount + (opened ? 1 : -1));
    if (s.openBookCount < 0) {
        s.openBookCount = 0;
    }
    tk::enable_menu_item(cmd::kClose, s.openBookCount > 0);
    std::vector<std::string> titles;
    for (const auto& book : s.books) {
        // The titles follow slot order and are cut off at the count: after a close that takes it
        // from 3 to 2, at most two titles are listed, even if a third slot is still filled.
        if (book && static_cast<int>(titles.size()) < s.openBookCount) {
            titles.push_back(strdupcnv(book->title));
        }
    }
    if (!tk::menu_bar()) {
        tk::fatal_box("error getting menu bar");
    }
    std::vector<tk::MenuItem> items;
    for (const WindowMenuLine& line : window_menu_lines(titles)) {
        tk::MenuItem m;
        m.id = line.id;
        m.text = line.text;
        m.enabled = line.enabled;
        m.separator = line.separator;
        items.push_back(std::move(m));
    }
    tk::set_menu_items(kMenuWindow, items);
    // With the last book gone no window's handler will set the menu states
    // again; the Edit items of its list or entry window must not outlive it.
    if (!opened && s.openBookCount == 0) {
        update_menu_states(true);
    }
}

// Tells a new user where the demo book lies.
std::string demo_book_line() {
    std::error_code ec;
    auto demo = std::filesystem::path(tk::data_directory()) / "demo.vlx";
    // With an error code passed in, a path that cannot be examined does not throw; it counts as
    // not installed.
    if (!std::filesystem::is_regular_file(demo, ec)) {
        return "The demo book demo.vlx is not installed.";
    }
    return "Demo book: " + demo.string();
}

// Where the help viewer finds the program's help file.
std::string help_file_text() {
    std::error_code ec;
    auto file = std::filesystem::path(tk::data_directory()) / "VELRD.hlp";
    if (!std::filesystem::is_regular_file(file, ec)) {
        return "Help file\nVELRD.hlp is not installed";
    }
    return "Help file\n" + file.string();
}

void run_about_dialog() {
    bool help = false;
    // The callback returns true to keep the box open and false to end it, which only the Help and
    // OK controls do. `help` outlives the dialog and tells the code below which of the two was
    // used.
    tk::run_modal_dialog(about::kId, [&help](tk::Dialog* d, const tk::DialogEvent& e) {
        if (e.type == tk::kDialogCreated) {
            tk::set_control_text(d, about::kProgram, "Program\nQuillon " QUILLON_VERSION);
            tk::set_control_text(d, about::kHelpFile, help_file_text());
            tk::set_control_text(d, about::kDemoLine, demo_book_line());
        }
        if (e.type != tk::kDialogControl) {
            return true;
        }
        help = e.control.id == about::kHelp;
        return e.control.id != about::kHelp && e.control.id != about::kOk;
    });
    // The topic list opens once the About box is gone.
    if (help && shell_parts().helpOpen) {
        shell_parts().helpOpen();
    }
}

}  // namespace quillon
