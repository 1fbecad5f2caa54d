#pragma once
// Menus and accelerators, built from tables. The toolkit keeps the menu tree;
// item states change at once and redraw_menu_bar refreshes the bar. A number
// whose low byte is 0 names a whole popup menu.

#include <optional>
#include <string>
#include <vector>

#include "toolkit/types.h"

namespace quillon::tk {

struct MenuItem {
    int id = 0;
    std::string text;  // display bytes; "\t" separates the accelerator label
    bool enabled = true;
    bool checked = false;
    bool separator = false;
    bool newColumn = false;          // starts a new column of the popup
    std::vector<MenuItem> children;  // a popup menu when not empty or id & 0xFF == 0
};

struct Accelerator {
    int key = 0;  // virtual-key number
    bool shift = false;
    bool control = false;
    bool alt = false;
    int command = 0;
};

// Item states. Unknown numbers are ignored.
void enable_menu_item(int id, bool enable);
void check_menu_item(int id, bool check);
bool menu_item_enabled(int id);
void redraw_menu_bar();

// The whole menu tree, or none when there is no menu bar.
std::optional<std::vector<MenuItem>> menu_bar();
// Replaces the items of the popup menu with number `popupId`.
bool set_menu_items(int popupId, const std::vector<MenuItem>& items);
// Finds an item (or popup) anywhere in the tree.
const MenuItem* find_menu_item(const std::vector<MenuItem>& tree, int id);

// Opens the popup menu with number `popupId` from the menu bar, as its
// mnemonic does; false when there is no such popup.
bool open_menu(int popupId);

// Chooses menu command `id` as the user does (sent to the focus window).
bool choose_menu_command(int id);

// The Font menu's commands, which the toolkit carries out itself (the
// program's menu bar lists them): every command from kFirstFontCommand to
// kLastFontCommand changes one aspect of this font and sends a font event
// (13) to the focus window. Setting it also sets the Font menu's check marks.
enum FontCommand : int {
    kFirstFontCommand = 5120,
    kFontPlainStyle = 5121,  // no bold, italic or underline (F5)
    kFontModernStroke = 5126,
    kFontRomanStroke = 5127,
    kFontScriptStroke = 5128,
    kFontCourier = 5129,
    kFontHelvetica = 5130,
    kFontTimesRoman = 5131,
    kFontBestAppearance = 5132,
    kFontConformToSize = 5133,
    kFontFirstSize = 5134,  // the 15 point sizes, 6 to 72
    kFontFixedPitch = 5149,
    kFontVariablePitch = 5150,
    kLastFontCommand = 5375,
    // Menu headings that do nothing.
    kFontStrokeHeading = 65500,
    kFontRasterHeading = 65501,
};
// Help Index: the toolkit calls the program's help hook.
inline constexpr int kHelpIndexCommand = 5376;
void set_font_menu_font(const FontDesc& f);
FontDesc font_menu_font();
// Applies Font menu command `command` to `f`; returns false for a command
// that changes nothing (the headings). `change` receives the change code.
bool apply_font_command(int command, FontDesc& f, int& change);

// The accelerator for a key, or none.
std::optional<int> find_accelerator(const std::vector<Accelerator>& table, int key, bool shift,
                                    bool control, bool alt);

}  // namespace quillon::tk
