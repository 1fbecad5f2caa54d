#pragma once
// The command dispatcher: menu commands and accelerators, acting on the
// focus window through its window record or on the shell itself; the Close
// command; the Window menu rebuild; the About dialog.

#include <functional>

#include "shell/window_record.h"
#include "toolkit/types.h"

namespace quillon {

// Runs menu command `command` (shift and control are not used).
void dispatch_command(int command, bool shift, bool control);

// A command that a later part of the program carries out: called with the
// focus window and its record (either may be none).
using CommandHandler = std::function<void(tk::Win focus, WindowRecord* record)>;
// Registers (or, with an empty handler, removes) the handler of `command`;
// the dispatcher's own commands cannot be replaced.
void set_command_handler(int command, CommandHandler handler);

// The Close command (258).
void close_command();
// Rebuilds the Window menu after a book opened (true) or closed (false).
void rebuild_window_menu(bool opened);
// The About dialog 9050.
void run_about_dialog();

}  // namespace quillon
