#pragma once
// The entry window's mouse and keyboard selection, without the window. The
// window implements EntryPort with the toolkit; tests implement it with a
// recorder. The highlight is drawn by inversion, so drawing the same points
// twice removes it.

#include <cstdint>

#include "entryview/core/entry_view.h"
#include "resources/ids.h"

namespace quillon {

class EntryPort {
  public:
    virtual ~EntryPort() = default;
    // Inverts the band of `p` (exclusive-or).
    virtual void invert_selection(const SelectionPoints& p) = 0;
    // Paints any pending update now (before an immediate scroll).
    virtual void paint_pending() = 0;
    // The top line moved by `lines` (positive: towards the end) and the
    // client area is to be moved with it at once; the scroll-bar position
    // follows the top line.
    virtual void scroll_client(int lines) = 0;
    // The top line was set anew: scroll-bar position and a full repaint.
    virtual void top_line_set() = 0;
    // The display lines were laid out again: scroll range from the limit.
    virtual void scroll_range_changed() = 0;
    virtual void place_caret(int x, int y) = 0;
    virtual void hide_caret() = 0;
    virtual void capture_mouse() = 0;
    virtual void release_mouse() = 0;
    // The shell's menu-state update, without redrawing the menu bar.
    virtual void update_menus() = 0;
    // Looks the selected text up in the book (Find Selection).
    virtual void find_selection() = 0;
};

// Stores `p` as the selection points and inverts their band.
void show_selection(EntryView& v, EntryPort& port, const SelectionPoints& p);
// Puts the caret at the end point of the stored points.
void place_caret(const EntryView& v, EntryPort& port);
// Selects the first word of the first display line and places the caret.
void select_first_word(EntryView& v, EntryPort& port);
// Scrolls so that the position's display line is in the middle.
void centre_position(EntryView& v, EntryPort& port, std::uint32_t pos);

// The character handler's work: moves or extends the selection. `key` is
// a key code of resources/ids.h.
void entry_key(EntryView& v, EntryPort& port, int key, bool shift, bool control);

// Mouse tracking: one per program, since one window holds the mouse at a
// time.
struct MouseTracking {
    int dragState = 0;  // 0 idle, 1 dragging after a press, 2 after a double-click
    bool doubleClick = false;
    LinePoint anchorPoint;
    LinePoint lastPoint;
    SelectionPoints working;
};

enum class MouseEvent { Press, Release, Move, Double };

// The mouse handler's work for a window that has the focus; (y, x) is the
// client point.
void entry_mouse(EntryView& v, EntryPort& port, MouseTracking& t, MouseEvent e, int y, int x,
                 bool shift);

}  // namespace quillon
