#pragma once
// Selecting a stretch of the text an entry window shows (a search's match).

#include "toolkit/types.h"

namespace quillon {

// Selects bytes [start, start + length) of text line `line` of the entry
// window `w` (the line without colour codes), scrolling it into view. False
// when `w` is not an entry window or the stretch is not in its text.
bool entry_window_select_line_range(tk::Win w, int line, int start, int length);

}  // namespace quillon
