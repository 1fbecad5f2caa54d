#pragma once
// Where an index or entry window is created: its default place, or the place
// saved for it in velmor.ini, fitted to the main window's workspace.

#include <string>

#include "toolkit/types.h"

namespace quillon {

// The sides saved in `section` replace those of `fallback`; a saved place
// is then made at least a title bar and a few rows in size, at most the
// workspace, and moved inside the workspace. Without saved sides (or
// without a main window) `fallback` is returned unchanged.
tk::Rect saved_window_place(const std::string& section, const tk::Rect& fallback);

}  // namespace quillon
