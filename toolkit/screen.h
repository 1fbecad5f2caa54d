#pragma once
// The screens the windows are placed on.

#include "toolkit/types.h"

namespace quillon::tk {

// The available area (without panels and docks) of the screen that holds
// `at`, else of the primary screen, in the coordinates of outer_rect for the
// main window: an outer rectangle inside it keeps the main window's frame
// and title bar on that screen. Empty when there is no screen at all.
Rect screen_area_at(Point at);

}  // namespace quillon::tk
