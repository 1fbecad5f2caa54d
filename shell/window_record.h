#pragma once
// The window record: what every window the program creates carries as its
// application value. The router and the command dispatcher select a slot by
// the event; a null slot means the window ignores that event. The program's
// windows fill their records from typed handlers (shell/window_handlers.h),
// which also free the record and its state when the window is destroyed.

#include "shell/core/window_kind.h"
#include "toolkit/types.h"
#include "toolkit/window.h"

namespace quillon {

struct WindowRecord {
    short kind = 0;
    // Events 0 to 3: window, event type, vertical and horizontal client
    // coordinate, shift, control, button, state.
    void (*mouse)(tk::Win, int type, int v, int h, bool shift, bool control, int button,
                  void* state) = nullptr;
    // Event 4: window, key code, shift, control, state.
    void (*character)(tk::Win, int key, bool shift, bool control, void* state) = nullptr;
    // Event 5.
    void (*update)(tk::Win, void* state) = nullptr;
    // Event 6: gained is true when the focus was gained.
    void (*focus)(tk::Win, bool gained, void* state) = nullptr;
    // Events 8 and 9: window, event type, scroll action, position, state.
    void (*scroll)(tk::Win, int type, int action, int position, void* state) = nullptr;
    // Event 12: new client height and width.
    void (*size)(tk::Win, int height, int width, void* state) = nullptr;
    // Event 13: the new font and the change code.
    void (*font)(tk::Win, const tk::FontDesc& font, int change, void* state) = nullptr;
    // Not called by the router: shows or hides the selection and caret.
    void (*highlight)(tk::Win, bool show, void* state) = nullptr;
    // Event 11 and the Close commands: nonzero when the window was closed.
    short (*close)(tk::Win, void* state) = nullptr;
    // Event 7.
    void (*destroy)(tk::Win, void* state) = nullptr;
    // Not called by the router: the Print command runs it in a print job.
    short (*print)(void* state) = nullptr;
    // Not called by the router: the Edit menu commands.
    void (*editCommand)(tk::Win, int command, void* state) = nullptr;
    // Event 15: window, control number, control data, state.
    void (*control)(tk::Win, int id, const tk::ControlData& data, void* state) = nullptr;
    void* state = nullptr;
};

// The record of `w`, or none (the main window and dialogs have none).
inline WindowRecord* window_record(tk::Win w) {
    return static_cast<WindowRecord*>(tk::app_value(w));
}

}  // namespace quillon
