#pragma once
// Input as a user gives it, for the script mode and tests: keys, typing and
// the mouse go through Qt's event path to the widgets, exactly as real input
// does; timers schedule the next step from the event loop.

#include <functional>
#include <string>

#include "toolkit/types.h"

namespace quillon::tk {

// Runs `fn` from the event loop after `ms` milliseconds, also inside modal
// dialogs' nested loops.
void schedule(int ms, std::function<void()> fn);

// Presses and releases a key (virtual-key number) in the widget with the
// keyboard focus.
void send_key(int vk, bool shift, bool control, bool alt);
// Types the characters of a UTF-8 text one by one.
void type_text(const std::string& utf8);

enum class MouseAction { Click, DoubleClick, Press, Move, Release };
// The mouse at (x, y) in the client coordinates of `w`; the event goes to the
// widget under that point (a field or button of `w`, or `w` itself).
bool send_mouse(Win w, MouseAction action, int x, int y, bool shift, bool control);

// Makes the client area of `w` (or of the main window) width by height.
bool resize_client(Win w, int width, int height);
// Saves the pixels of `w` (the main window: all of it; documents: with their
// frame) as a PNG file.
bool save_shot(Win w, const std::string& file);
bool save_dialog_shot(const std::string& file);

// The colour (0xRRGGBB) of a pixel of the backing image of `w`.
unsigned pixel(Win w, int x, int y);

// The outer rectangle of `w` in the main window's client coordinates.
Rect rect_in_main(Win w);
// The outer rectangle of `w` on the screen, in the screen's pixels (the main
// window: its client area).
Rect rect_on_screen(Win w);
// "normal", "minimized" or "maximized", as the window is shown.
std::string window_state(Win w);

}  // namespace quillon::tk
