#pragma once
// The shell-wide state and the program's seams to the steps that other parts
// of the program provide (opening books, the session, the book menu, the
// command dispatcher and the menu states). An empty seam means the step is
// not part of the program yet and is skipped.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/book_record.h"
#include "shell/menu_state.h"
#include "toolkit/files.h"
#include "toolkit/print.h"
#include "toolkit/types.h"

namespace quillon {

struct ShellFlags {
    bool creatingWindow = false;
    bool restoringSession = false;
    bool closingAll = false;
    bool closingBook = false;
    bool quitting = false;  // set by the quit event; never cleared
};

struct ShellState {
    OpenBooks books;
    short openBookCount = 0;  // kept by the Window menu rebuild
    tk::Win currentIndexWindow = nullptr;
    ShellFlags flags;
    tk::FontDesc listFont;
    std::string startupDirectory;
    tk::PrintRecord printRecord;
    std::int32_t initialHeadwordPosition = 0;
};

ShellState& shell();

struct ShellParts {
    // Opens the book file named by `spec` (its directory is current).
    std::function<void(const tk::FileSpec& spec)> openBookFile;
    // The title of the book file `name` in the current directory (book code
    // page), or none after telling the user why it cannot be read.
    std::function<std::optional<std::string>(const std::string& name)> readBookTitle;
    // Restores the last saved session.
    std::function<void()> restoreSession;
    // Builds the Book menu from the book shelf.
    std::function<void()> buildBookMenu;
    // Enables and disables the menu items for the focus window
    // (run_menu_state_update unless replaced).
    std::function<void(bool redraw)> updateMenuStates = run_menu_state_update;
    // What an entry window holds that the menu states follow.
    std::function<EntryMenuFacts(tk::Win entryWindow)> entryMenuFacts;
    // The command dispatcher: command number, shift, control.
    std::function<void(int command, bool shift, bool control)> dispatchCommand;
    // The Window menu rebuild after a book opened (true) or closed (false).
    std::function<void(bool opened)> rebuildWindowMenu;
    // The index window of the book an entry window shows.
    std::function<tk::Win(tk::Win entryWindow)> entryBookWindow;
    // The help viewer's entry point (Help Index, F1).
    std::function<void()> helpOpen;
};

ShellParts& shell_parts();

// Clears the state for a new run (tests).
void reset_shell();

}  // namespace quillon
