#pragma once
// What the shell and the script mode learn of the entry windows: what the
// menus follow, the script target "entry:S" and the "entries" member of the
// dump.

#include <string>

#include "shell/menu_state.h"
#include "toolkit/types.h"

namespace quillon {

// The selection and history of entry window `w` (the word steps are the
// Search menu's, program/search_menu.h).
EntryMenuFacts entry_menu_facts(tk::Win w);
// The entry window of the book in slot `slot`, or none.
tk::Win entry_script_target(int slot);
// Every entry window: its book's slot, entry, title, lines, display lines,
// selection, caret and history.
std::string entries_json();

}  // namespace quillon
