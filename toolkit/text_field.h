#pragma once
// The text-edit field: a single-line field inside a window (its host). The
// host's router receives the characters typed into it; the router hands them
// to text_edit_handle_key before the host's character handler runs, so the
// field edits its text first. Tab never reaches the field.

#include <functional>
#include <string>

#include "toolkit/types.h"

namespace quillon::tk {

class TextField;

// Creates a field in `host` at `rect`; at most `maxLength` characters; no
// frame or margin. Returns none on failure.
TextField* create_text_field(Win host, const Rect& rect, int maxLength, const FontDesc& font);
void destroy_text_field(TextField* f);
void move_text_field(TextField* f, const Rect& rect);
void set_field_font(TextField* f, const FontDesc& font);

// Text in display bytes (Windows-1252). A character typed or pasted that
// Windows-1252 lacks is put in its close form at once ("ł" becomes "l"),
// or in 0x80, shown as U+FFFD, when it has none; see
// toolkit/field_characters.h.
std::string field_text(TextField* f);
void set_field_text(TextField* f, const std::string& text);
// Selection from `start` to `end` (character offsets); the caret stands at end.
void set_field_selection(TextField* f, int start, int end);
void field_selection(TextField* f, int& start, int& end);

// The active field takes the typed keys while its host has the focus. Making
// a field active also makes its host pass the keyboard focus to it.
void set_active_field(TextField* f);
TextField* active_field();
// The active field when it lies in the focus window, else none.
TextField* focus_active_field();

// What Cut, Copy, Paste and Clear can do in `f`: whether it has selected
// text, and whether the clipboard holds text to paste.
struct FieldEditState {
    bool selection = false;
    bool canPaste = false;
};
FieldEditState field_edit_state(TextField* f);
// `changed` runs from the event queue, once for a burst of changes, after
// the selection of a field or the clipboard's content changed.
void on_field_edit_state_changed(std::function<void()> changed);

// The router's text-edit handling. Before the character handler: the field
// applies the key. After other events: Cut, Copy, Paste and Clear
// (515 to 518) act on the active field.
void text_edit_handle_key(const Event& e);
void text_edit_handle_event(Win w, const Event& e);

}  // namespace quillon::tk
