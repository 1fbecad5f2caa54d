#pragma once
// Event routing and the shell operations that many windows call.

#include "toolkit/types.h"

namespace quillon {

// The event router: every event of every window. `w` is none for the events
// of the focus window (character, menu, font, quit).
void route_event(tk::Win w, tk::Event& e);

// The key translation hook: translates `code` in place by the table of
// shell/core/key_translation.h; false drops the key.
bool translate_key(int& code, bool shift, bool control);

void set_current_index_window(tk::Win w);
void close_all_books();
// The quit event: `mayAnswer` is the first payload word.
void quit_procedure(int mayAnswer);

// Runs the menu-state update, when that step is part of the program.
void update_menu_states(bool redraw);

}  // namespace quillon
