#pragma once
// The application: the message loop, the main window and the hooks through
// which the toolkit calls the program.
//
// Event travel: Qt delivers an input, paint or focus change to one of the
// toolkit's widgets; the toolkit turns it into an Event record and calls the
// router hook with the window it is for (or none for character, menu, font
// and quit events). Handlers draw into the window's backing image at once;
// the widget shows that image the next time Qt paints it.

#include <functional>
#include <string>
#include <vector>

#include "toolkit/types.h"

namespace quillon::tk {

struct MenuItem;
struct Accelerator;

struct AppHooks {
    // Called once before anything else.
    std::function<void()> application;
    // Called once the main window exists, before any event is delivered. A
    // result of false ends the program.
    std::function<bool()> startup;
    // Every event of every window. `w` is none for character, menu, font and
    // quit events, which belong to the focus window.
    std::function<void(Win w, Event& e)> router;
    // Turns a raw key (a typed character below 256, or 256 plus the virtual
    // key number) into the code of a character event. Returns false to drop
    // the key.
    std::function<bool(int& code, bool shift, bool control)> translateKey;
    // Called when the program ends.
    std::function<void()> termination;
    // The Help Index command (5376) and F1.
    std::function<void()> help;
};

struct AppConfig {
    std::string title;    // main window title
    std::string appName;  // application name and window class
    std::vector<MenuItem> menuBar;
    std::vector<Accelerator> accelerators;
    int width = 1024;
    int height = 720;
};

// Makes the process's Qt application object from main's `argc` and `argv`,
// runs `program` with it (set-up, then run_application) and returns what
// `program` returns. The application object lives until `program` returns.
int with_application(int argc, char** argv, const std::function<int()>& program);

// Creates the application and main window, runs the start-up hook and then
// the message loop. `args` are the command-line arguments that name files.
// Returns the program's exit code. REQUIRES: a QApplication exists.
int run_application(const AppConfig& config, AppHooks hooks, std::vector<std::string> fileArgs);
// The same without the message loop (for tests, which then process events
// themselves). False when start-up refused or ended the program.
bool open_application(const AppConfig& config, AppHooks hooks, std::vector<std::string> fileArgs);
// Destroys the main window and every window in it. REQUIRES: the QApplication
// still exists.
void close_application();

// The main window (its client area is the workspace behind the document
// windows), or none before run_application has made it.
Win main_window();
void set_main_title(const std::string& title);
// Shows the main window if minimized, raises and activates it (a request
// from another program; the window manager may still decline the focus).
void bring_main_window_forward();
// Whether a modal dialog or box is open.
bool modal_box_open();

// Sends `e` to the router as the toolkit does for its own events.
void deliver(Win w, Event& e);

// Called when quitting is agreed (the quit event's payload was 1) or to end
// at once: leaves the message loop with `code` after the termination hook.
void end_program(int code = 0);
// The seam for tests: when set, end_program calls it instead of ending.
void set_end_program_handler(std::function<void(int code)> handler);
// Posts the quit event (14) as closing the main window does.
void post_quit();
// Quits from wherever the program is, also from a box open at start-up: the
// open boxes and dialogs end as if cancelled, later ones are not shown, and
// the quit event follows once the handlers that opened them have returned.
void quit_from_any_box();
bool quit_requested();

// Shows the wait cursor until the program next waits for input.
void show_wait_cursor();

// Takes one pending keyboard message of the application out of the queue,
// whatever window it belongs to, without running the program's handlers.
// Returns its key code (as a character event would carry it) or -1 when
// there was none. For long loops that poll for Escape.
int take_pending_key();

// Beeps: the system's default beep.
void beep();
// Number of beeps since the program started (for tests and the script mode).
int beep_count();

// The toolkit's last error code, for "Dialog Error %d".
int last_error();
void set_last_error(int code);

// The application workspace colour, as 0xRRGGBB.
unsigned workspace_color();

}  // namespace quillon::tk
