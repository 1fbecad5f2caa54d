/*
 * Checks that the window is an entry window with readable text, then lets the core selection code
 * do the work through a window port.
 */
#include "entryview/entry_text_range.h"

#include "entryview/core/text_range.h"
#include "entryview/entry_window_internal.h"
#include "toolkit/draw.h"

namespace quillon {

bool entry_window_select_line_range(tk::Win w, int line, int start, int length) {
    EntryWindow* e = entry_window_of(w);
    if (e == nullptr || !e->state.hasText)
        return false;
    WindowPort port(*e);
    tk::set_draw_target(e->win);
    return select_line_range(e->state.view, port, line, start, length);
}

}  // namespace quillon
