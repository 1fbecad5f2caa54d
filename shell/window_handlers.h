#pragma once
// Typed window handlers over the window record. A window type lists its
// handlers once, each named after the toolkit's event it takes
// (toolkit/types.h) and given the window's state as the type it is:
//
//   constexpr WindowHandlers<ListWindow> kListHandlers{
//       .kind = kHeadwordList, .on_char = on_char, .on_update = paint, ...};
//   attach_window<kListHandlers>(list, std::move(state));
//
// attach_window generates the record's slots from that table, one for each
// handler given and none for the rest, and hands the state to the window:
// its destroy event takes the record off the window, runs on_destroy and
// then frees the state. The state holds the record (`WindowRecord record;`).

#include <memory>
#include <type_traits>

#include "shell/window_record.h"
#include "toolkit/types.h"
#include "toolkit/window.h"

namespace quillon {

template <class State>
struct WindowHandlers {
    using StateType = State;
    short kind = 0;
    // kMouseDown, kMouseUp, kMouseMove, kMouseDouble: the event type, the
    // vertical and horizontal client coordinate, shift, control, button.
    void (*on_mouse)(tk::Win, int type, int v, int h, bool shift, bool control, int button,
                     State&) = nullptr;
    void (*on_char)(tk::Win, int key, bool shift, bool control, State&) = nullptr;
    void (*on_update)(tk::Win, State&) = nullptr;
    void (*on_focus)(tk::Win, bool gained, State&) = nullptr;
    // kVScroll, kHScroll: the event type, the scroll action, the position.
    void (*on_scroll)(tk::Win, int type, int action, int position, State&) = nullptr;
    // kCloseRequest and the Close commands: nonzero when the window closed.
    short (*on_close_request)(tk::Win, State&) = nullptr;
    void (*on_size)(tk::Win, int height, int width, State&) = nullptr;
    void (*on_font_chosen)(tk::Win, const tk::FontDesc& font, int change, State&) = nullptr;
    void (*on_control)(tk::Win, int id, const tk::ControlData& data, State&) = nullptr;
    // kDestroy, after the record left the window and before the state is freed.
    void (*on_destroy)(tk::Win, State&) = nullptr;
    // Not events of the router: showing or hiding the selection and caret,
    // the Print command's job, the Edit menu's commands.
    void (*on_highlight)(tk::Win, bool show, State&) = nullptr;
    short (*on_print)(State&) = nullptr;
    void (*on_edit_command)(tk::Win, int command, State&) = nullptr;
};

template <const auto& H>
void attach_window(tk::Win w,
                   std::unique_ptr<typename std::remove_cvref_t<decltype(H)>::StateType> owned) {
    using S = typename std::remove_cvref_t<decltype(H)>::StateType;
    WindowRecord& r = owned->record;
    r = WindowRecord{};
    r.kind = H.kind;
    if (H.on_mouse != nullptr) {
        r.mouse = [](tk::Win win, int type, int v, int h, bool shift, bool control, int button,
                     void* p) {
            H.on_mouse(win, type, v, h, shift, control, button, *static_cast<S*>(p));
        };
    }
    if (H.on_char != nullptr) {
        r.character = [](tk::Win win, int key, bool shift, bool control, void* p) {
            H.on_char(win, key, shift, control, *static_cast<S*>(p));
        };
    }
    if (H.on_update != nullptr) {
        r.update = [](tk::Win win, void* p) { H.on_update(win, *static_cast<S*>(p)); };
    }
    if (H.on_focus != nullptr) {
        r.focus = [](tk::Win win, bool gained, void* p) {
            H.on_focus(win, gained, *static_cast<S*>(p));
        };
    }
    if (H.on_scroll != nullptr) {
        r.scroll = [](tk::Win win, int type, int action, int position, void* p) {
            H.on_scroll(win, type, action, position, *static_cast<S*>(p));
        };
    }
    if (H.on_close_request != nullptr) {
        r.close = [](tk::Win win, void* p) { return H.on_close_request(win, *static_cast<S*>(p)); };
    }
    if (H.on_size != nullptr) {
        r.size = [](tk::Win win, int height, int width, void* p) {
            H.on_size(win, height, width, *static_cast<S*>(p));
        };
    }
    if (H.on_font_chosen != nullptr) {
        r.font = [](tk::Win win, const tk::FontDesc& font, int change, void* p) {
            H.on_font_chosen(win, font, change, *static_cast<S*>(p));
        };
    }
    if (H.on_control != nullptr) {
        r.control = [](tk::Win win, int id, const tk::ControlData& data, void* p) {
            H.on_control(win, id, data, *static_cast<S*>(p));
        };
    }
    r.destroy = [](tk::Win win, void* p) {
        std::unique_ptr<S> state(static_cast<S*>(p));
        tk::set_app_value(win, nullptr);
        if (H.on_destroy != nullptr) {
            H.on_destroy(win, *state);
        }
    };
    if (H.on_highlight != nullptr) {
        r.highlight = [](tk::Win win, bool show, void* p) {
            H.on_highlight(win, show, *static_cast<S*>(p));
        };
    }
    if (H.on_print != nullptr) {
        r.print = [](void* p) { return H.on_print(*static_cast<S*>(p)); };
    }
    if (H.on_edit_command != nullptr) {
        r.editCommand = [](tk::Win win, int command, void* p) {
            H.on_edit_command(win, command, *static_cast<S*>(p));
        };
    }
    r.state = owned.get();
    tk::set_app_value(w, &owned.release()->record);
}

// The state of `w` when it carries a record of `kind`, or none.
template <class State>
State* window_state(tk::Win w, short kind) {
    WindowRecord* r = window_record(w);
    return r != nullptr && r->kind == kind ? static_cast<State*>(r->state) : nullptr;
}

// A close request that destroys the window (child windows).
template <class State>
short destroy_on_close(tk::Win w, State&) {
    tk::destroy_window(w);
    return 1;
}

}  // namespace quillon
