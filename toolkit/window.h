#pragma once
// Windows: document windows (sub-windows of the main window's workspace) and
// child windows (panes inside another window), each with a client area that
// is drawn through a backing image, optional scroll bars, one application
// value, and controls (push buttons) that report control events.
//
// Rectangles given to and returned for document windows are their outer
// frames in the coordinates of the main window's client area; for child
// windows they are in the parent's client coordinates; for the main window
// they are its place on the screen. Client rectangles start at (0, 0).

#include <string>
#include <vector>

#include "toolkit/types.h"

namespace quillon::tk {

struct WindowStyle {
    bool vscroll = false;
    bool hscroll = false;
    bool resizable = true;
    bool closable = true;
    bool dialogFrame = false;  // a fixed frame with a title and no buttons
    bool visible = true;
};

// Creates a document window in the main window's workspace. Returns none when
// the window cannot be made. The window is not activated; bring_to_front
// does that.
Win create_document_window(const Rect& outer, const std::string& title, const WindowStyle& style);
// Creates a child window of `parent` at `rect` (parent client coordinates).
Win create_child_window(Win parent, const Rect& rect, const WindowStyle& style);

// Destroys `w` and its children: each receives the destroy event (7), the
// parent before its children, then the window is gone and its handle dead.
void destroy_window(Win w);
// Sends the close request (11) to `w`, as the close box does.
void request_close(Win w);

bool is_window(Win w);
bool is_document_window(Win w);
// All live document windows, in creation order.
std::vector<Win> document_windows();

void bring_to_front(Win w);  // raise, activate and give it the focus
// The child of `w` that bring_to_front gives the focus to in place of `w`
// (none: `w` itself), so that a window whose focus handler would hand the
// keyboard on to that child takes it there at once, in one focus change.
void set_focus_child(Win w, Win child);
void show_window(Win w, bool show);
bool is_visible(Win w);
void move_window(Win w, const Rect& rect);
void set_title(Win w, const std::string& title);
std::string title(Win w);
Rect outer_rect(Win w);
Rect client_rect(Win w);
// The client area of `w` in the coordinates of the main window's client area.
Rect client_rect_in_main(Win w);
Win parent(Win w);  // none for document windows and the main window
void enable_window(Win w, bool enable);

// The window with the keyboard focus; when a control or text field has it,
// its window. The main window when nothing else has it. None while a dialog
// or box has the focus.
Win focus_window();
// Gives `w` the keyboard focus without raising it.
void set_focus(Win w);

void set_app_value(Win w, void* value);
void* app_value(Win w);

// Invalidating adds to the window's pending update region and posts one
// update event (5), delivered from the event queue.
void invalidate(Win w);
void invalidate_rect(Win w, const Rect& r);
// Delivers the pending update event now, if there is one.
void update_now(Win w);
// Puts what has been drawn into w on the screen at once, without waiting for
// the event loop (for a window about to go, or one a long loop draws into).
void show_drawing_now(Win w);

// Scroll bars: `vertical` picks the bar. Ranges and positions are 16-bit.
void set_scroll_range(Win w, bool vertical, int min, int max);
void set_scroll_position(Win w, bool vertical, int pos);
int scroll_position(Win w, bool vertical);
void scroll_range(Win w, bool vertical, int& min, int& max);
// Sends the scroll event of `action` as the scroll bar does.
void send_scroll(Win w, bool vertical, int action, int position);

// Moves the pixels of `r` (client coordinates) by dv down and dh right; the
// uncovered band is invalidated and painted at once.
void scroll_rect(Win w, const Rect& r, int dv, int dh);

// Push buttons: a control event (15) with `id` reaches `w` when pushed. They
// never take the keyboard focus.
bool create_button(Win w, int id, const Rect& rect, const std::string& caption);
void move_control(Win w, int id, const Rect& rect);
void enable_control(Win w, int id, bool enable);
bool control_enabled(Win w, int id);
// Pushes the button as a click does.
bool push_button(Win w, const std::string& caption);

// Mouse capture: while `w` holds it, mouse events go to `w` (in its client
// coordinates, also outside it), and a move event is repeated every 50 ms
// while a button is held.
void capture_mouse(Win w);
void release_mouse();
Win mouse_capture();

enum class Cursor { Arrow, IBeam, Wait };
void set_cursor(Win w, Cursor c);

// The frame sizes of document windows, for placing new windows in a
// cascade: the caption's height, and the sizing frame's height and width.
struct SystemMetrics {
    int captionHeight = 0;
    int frameHeight = 0;
    int frameWidth = 0;
};
SystemMetrics system_metrics();

// Whether a mouse button went down in one of the program's windows and has
// not come up yet (true while a press and what it sets off are handled).
bool mouse_button_held();

// The caret: a vertical bar of `height` pixels whose bottom is at y.
void caret_on(Win w, int x, int y, int height);
void caret_off(Win w);

}  // namespace quillon::tk
