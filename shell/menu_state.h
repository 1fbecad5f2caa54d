#pragma once
// The menu-state update: the items that act on the focus window are enabled
// to match it, by the window-free rule of shell/core/menu_rule.h.

#include "shell/core/menu_rule.h"

namespace quillon {

// Runs the update on the focus window and applies it to the menus.
void run_menu_state_update(bool redraw);

}  // namespace quillon
