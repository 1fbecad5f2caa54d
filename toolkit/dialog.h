#pragma once
// Dialogs built from resource tables, run modal (a nested message loop) or
// modeless, each with a handler that receives the dialog's events. Boxes:
// notice, error, question-free message boxes and the fatal box.
//
// Every modal dialog and box goes through one seam (DialogObserver), so the
// script mode and tests can see and answer them.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/types.h"

namespace quillon::tk {

struct ControlResource {
    int id = 0;
    int kind = kPushButton;  // ControlKind
    std::string caption;     // display bytes; '&' marks the mnemonic
    Rect rect;               // in dialog units of one pixel
    bool isDefault = false;  // the default push button
};

struct DialogResource {
    int id = 0;
    std::string title;
    int width = 300;
    int height = 200;
    std::vector<ControlResource> controls;
};

// Registers the dialog tables (the resources layer does this at start).
void register_dialogs(std::vector<DialogResource> dialogs);
const DialogResource* find_dialog_resource(int id);

class Dialog;

enum DialogEventType {
    kDialogCreated = 1,
    kDialogControl = 2,  // `control` holds the control's number and kind
    kDialogActivated = 3,
    kDialogDestroy = 4,  // the dialog is being destroyed
    kDialogUser = 100,   // and above: events the program sends itself
};

struct DialogEvent {
    int type = 0;
    ControlData control;  // for kDialogControl
};

// Returns true to keep the dialog open, false to close it.
using DialogHandler = std::function<bool(Dialog* d, const DialogEvent& e)>;

// Runs dialog `id` modally; returns after it closes. False (with the last
// error set) when it cannot be shown.
bool run_modal_dialog(int id, DialogHandler handler, long appValue = 0);
// Runs dialog `id` modelessly; returns it, or none when it cannot be shown.
Dialog* run_modeless_dialog(int id, DialogHandler handler, long appValue = 0);
void close_dialog(Dialog* d);
bool is_dialog(Dialog* d);
void bring_dialog_to_front(Dialog* d);
// Delivers `e` to the dialog's handler now.
void send_dialog_event(Dialog* d, const DialogEvent& e);

long dialog_app_value(Dialog* d);
// The dialog's title bar text (display bytes).
void set_dialog_title(Dialog* d, const std::string& title);
std::string dialog_title(Dialog* d);
void set_dialog_app_value(Dialog* d, long value);

// Controls of a dialog, by number. Texts are display bytes.
void set_control_text(Dialog* d, int id, const std::string& text);
std::string control_text(Dialog* d, int id);
void enable_dialog_control(Dialog* d, int id, bool enable);
// Makes control `id` the one that has the keyboard when the dialog is active
// (and now, when it is).
void focus_dialog_control(Dialog* d, int id);
void show_dialog_control(Dialog* d, int id, bool show);
void set_checked(Dialog* d, int id, bool checked);
bool is_checked(Dialog* d, int id);
void list_clear(Dialog* d, int id);
void list_add(Dialog* d, int id, const std::string& text);
int list_count(Dialog* d, int id);
int list_selected(Dialog* d, int id);  // -1 for none
void list_select(Dialog* d, int id, int row);
std::string list_text(Dialog* d, int id, int row);

// Boxes. Each is modal; the program waits until it is closed.
enum class BoxKind { Notice, Error, Question, Fatal };
void notice_box(const std::string& text);
void error_box(const std::string& text);
// The fatal box: shows the text, destroys the main window and ends the
// program with exit code 1. Never returns.
[[noreturn]] void fatal_box(const std::string& text);

// The seam. `shown` is told of every box as it opens; `answer`, when set,
// answers boxes without showing them (for tests): it returns the caption of
// the button it chooses.
struct DialogObserver {
    std::function<void(BoxKind kind, const std::string& text)> shown;
    std::function<std::string(BoxKind kind, const std::string& text)> answer;
    // Called instead of ending the process after the fatal box (for tests);
    // must not return.
    std::function<void(int code)> exit;
    // Modal dialogs: when set, called instead of showing one; it plays the
    // dialog through `d` (which exists but is not shown) and returns.
    std::function<void(Dialog* d)> playModal;
};
void set_dialog_observer(DialogObserver observer);
// For a box the program builds from a dialog resource (the question dialog):
// tells the seam it is shown, and returns the seam's answer (a button
// caption) when the seam answers boxes, else none.
std::optional<std::string> announce_box(BoxKind kind, const std::string& text);

// The topmost modal dialog or box, or the most recent open modeless dialog;
// none when there is none. For the script mode.
struct DialogSnapshot {
    std::string title;
    struct Control {
        int id = 0;
        int kind = 0;
        std::string text;  // UTF-8
        bool enabled = true;
        bool checked = false;
        std::vector<std::string> rows;  // list boxes, UTF-8
        int selected = -1;
    };
    std::vector<Control> controls;
};
bool topmost_dialog(DialogSnapshot& out);
// Acts on the topmost dialog or box as the user would. Return false when
// there is no such dialog or control.
bool dialog_push(const std::string& caption);
bool dialog_select(int row, bool doubleClick);
bool dialog_check(const std::string& caption);

}  // namespace quillon::tk
