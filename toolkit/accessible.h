#pragma once
// What assistive technology (a screen reader) learns of a drawn window. A
// window that draws its own content fills an AccessibleModel; the toolkit
// turns it into the platform's accessibility objects and, after each routed
// event, tells the listener what changed: the list's selection and focus
// row, a list replaced, an entry's text, selection and caret.

#include <memory>
#include <string>

#include "toolkit/types.h"

namespace quillon::tk {

class TextField;

enum class AccessRole { List, Text, Progress };

// Texts are in display bytes (Windows-1252); text offsets count bytes.
class AccessibleModel {
  public:
    virtual ~AccessibleModel() = default;
    virtual AccessRole role() const = 0;
    virtual std::string name() const = 0;

    // A list: one item per row, read only when asked for.
    virtual int row_count() const { return 0; }
    virtual std::string row_name(int /*row*/) const { return {}; }
    virtual int selected_row() const { return -1; }
    // Whether the row is in view, and where, in client pixels.
    virtual bool row_shown(int /*row*/) const { return false; }
    virtual Rect row_rect(int /*row*/) const { return {}; }

    // A progress bar: its value.
    virtual int value() const { return 0; }

    // A read-only text.
    virtual std::string text() const { return {}; }
    // The selection from its anchor to its end; the caret stands at the end.
    virtual int selection_anchor() const { return 0; }
    virtual int selection_end() const { return 0; }
    // Client pixels of the character at `offset`, and the offset at a point
    // (-1 when none).
    virtual Rect character_rect(int /*offset*/) const { return {}; }
    virtual int offset_at(Point /*p*/) const { return -1; }
    // The colour (0xRRGGBB) the character at `offset` is drawn in, and the
    // stretch [start, end) of characters sharing it.
    virtual unsigned colour_at(int /*offset*/, int& start, int& end) const {
        start = 0;
        end = 0;
        return 0;
    }
};

// Attaches (or with none, detaches) the model of window `w`.
void set_accessible_model(Win w, std::shared_ptr<AccessibleModel> model);
// Names a text field for assistive technology.
void set_accessible_name(TextField* f, const std::string& name);

// Compares each model with what the listener was last told and tells it the
// changes; the toolkit runs this after every routed event.
void announce_accessible_changes();

}  // namespace quillon::tk
