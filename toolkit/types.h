#pragma once
// The plain values that cross the toolkit's interface: rectangles, points,
// font descriptors and the event record. No Qt type appears here, so window
// logic can be written and tested against these alone.

#include <cstdint>
#include <string>

namespace quillon::tk {

class Window;
// A window handle. Handles of destroyed windows are never dereferenced by the
// toolkit: every operation checks the handle against the live windows first.
using Win = Window*;

// Pixel rectangle, (top, left, bottom, right); bottom and right are exclusive.
struct Rect {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

struct Point {
    int v = 0;  // vertical
    int h = 0;  // horizontal
};

enum FontStyle : std::uint16_t {
    kStyleBold = 1,
    kStyleItalic = 2,
    kStyleUnderline = 4,
    kStyleStrikeOut = 8,
};

enum FontOption : std::uint8_t {
    kFixedPitch = 1,
    kBestAppearance = 2,
};

enum FontFamily : std::uint8_t {
    kFamilyRoman = 16,
    kFamilySwiss = 32,
    kFamilyModern = 48,
    kFamilyScript = 64,
};

// A font description. The family is the high nibble of `family` (20 is
// Roman); the low nibble is kept but does not change the face.
struct FontDesc {
    std::uint16_t style = 0;
    std::uint8_t options = kBestAppearance;
    std::uint8_t charset = 0;
    std::uint8_t family = kFamilySwiss;
    std::uint16_t pointSize = 12;
    bool operator==(const FontDesc&) const = default;
};

// The toolkit's default font: plain, variable pitch, best appearance,
// character set 0, Swiss, 12 points.
inline FontDesc default_font() {
    return FontDesc{};
}

enum EventType : int {
    kMouseDown = 0,
    kMouseUp = 1,
    kMouseMove = 2,
    kMouseDouble = 3,
    kChar = 4,
    kUpdate = 5,
    kFocus = 6,
    kDestroy = 7,
    kVScroll = 8,
    kHScroll = 9,
    kCommand = 10,
    kCloseRequest = 11,
    kSize = 12,
    kFontChosen = 13,
    kQuit = 14,
    kControl = 15,
};

enum ScrollAction : int {
    kLineUp = 1,
    kLineDown = 2,
    kPageUp = 3,
    kPageDown = 4,
    kThumbReleased = 5,
    kThumbDragged = 6,
};

enum ControlKind : int {
    kPushButton = 1,
    kCheckBox = 2,
    kStaticText = 3,
    kListBox = 4,
    kEditText = 5,
    kScrollBar = 6,
    kGroupRule = 7,
    kIcon = 8,
};

// What a control event carries: the control's number and kind, the window
// that holds it, then kind-specific fields.
struct ControlData {
    int id = 0;
    int kind = 0;
    Win window = nullptr;
    int action = 0;            // scroll bar: the scroll action
    int position = 0;          // scroll bar: the position
    bool doubleClick = false;  // list box: a double-click chose the row
};

// The event record. Which fields matter depends on `type` (see EventType).
struct Event {
    int type = 0;
    // Mouse (0 to 3): client coordinates, modifiers, button 0 left, 1 middle,
    // 2 right.
    Point where;
    bool shift = false;
    bool control = false;
    int button = 0;
    // Character (4): the key code after translation.
    int key = 0;
    // Focus (6): true when gained.
    bool gained = false;
    // Scroll (8, 9).
    int scrollAction = 0;
    int scrollPosition = 0;
    // Menu command (10).
    int command = 0;
    // Size (12): new client height and width.
    int height = 0;
    int width = 0;
    // Font (13): the new font and the change code (0 style, 1 family, pitch
    // or appearance, 2 point size).
    FontDesc font;
    int fontChange = 0;
    // Quit (14): 1 when the program may still answer.
    int quitMayAnswer = 1;
    // Control (15).
    ControlData controlData;
};

}  // namespace quillon::tk
