/*
 * Builds the menu bar and the accelerator table as plain data, returned by value on each call.
 * Small helpers fill one MenuItem each and popup nests finished child lists, so the bar is put
 * together from the leaves up. The two functions meet only in the command ids: a key named after
 * the tab in a menu text is just a label, and the binding is a separate row of the accelerator
 * table, so a changed shortcut has to be changed in both places.
 */
#include "resources/resources.h"

#include "toolkit/keys.h"

namespace quillon {

namespace {

tk::MenuItem item(int id, const char* text, bool enabled = true) {
    tk::MenuItem m;
    m.id = id;
    m.text = text;
    m.enabled = enabled;
    return m;
}

// A check item, checked until the program says otherwise.
tk::MenuItem check_item(int id, const char* text) {
    tk::MenuItem m = item(id, text);
    m.checked = true;
    return m;
}

tk::MenuItem separator() {
    tk::MenuItem m;
    m.separator = true;
    return m;
}

// The children come in by value and are moved into the item: a temporary list is handed over
// whole, while a named one such as the font list is copied by the call.
tk::MenuItem popup(int id, const char* text, std::vector<tk::MenuItem> children) {
    tk::MenuItem m = item(id, text);
    m.children = std::move(children);
    return m;
}

}  // namespace

// The font list is built ahead of the bar because its size entries come from a loop, which cannot
// stand inside the nested initializer below.
std::vector<tk::MenuItem> program_menu_bar() {
    std::vector<tk::MenuItem> font = {
        item(tk::kFontStrokeHeading, "Stroke Fonts"),
        item(tk::kFontModernStroke, "  &Modern"),
        item(tk::kFontRomanStroke, "  &Roman"),
        item(tk::kFontScriptStroke, "  &Script"),
        item(tk::kFontRasterHeading, "Raster Fonts"),
        item(tk::kFontCourier, "  &Courier"),
        item(tk::kFontHelvetica, "  &Helvetica"),
        item(tk::kFontTimesRoman, "  &Times Roman"),
        separator(),
        item(tk::kFontVariablePitch, "&Variable Pitch"),
        item(tk::kFontFixedPitch, "&Fixed Pitch"),
        item(tk::kFontBestAppearance, "Best Appearance"),
        item(tk::kFontConformToSize, "Conform to Si&ze"),
    };
    // The position of a text decides its id: " 9 Point" at index 2 becomes kFontFirstSize + 2.
    // Inserting or reordering sizes therefore shifts the ids of the others.
    const char* sizes[] = {" 6 Point",  " 8 Point",  " 9 Point",  " 10 Point", " 12 Point",
                           " 14 Point", " 16 Point", " 18 Point", " 20 Point", " 24 Point",
                           " 36 Point", " 48 Point", " 54 Point", " 60 Point", " 72 Point"};
    // The bound has to equal the number of texts above; a larger one would read past the array.
    for (int i = 0; i < 15; ++i) {
        tk::MenuItem m = item(tk::kFontFirstSize + i, sizes[i]);
        // Just the first size carries the column break, so it falls once, between the typefaces
        // and the sizes.
        m.newColumn = i == 0;
        font.push_back(m);
    }
    // The five Edit commands with a trailing false start out disabled, so whoever uses the bar has
    // to enable them when they apply.
    return {
        popup(kMenuFile, "&File",
              {item(cmd::kOpen, "&Open...\tCtrl+O"), item(cmd::kClose, "&Close\tCtrl+F4"),
               separator(), item(cmd::kPrint, "&Print"), separator(),
               item(cmd::kExit, "&Exit\tAlt+F4")}),
        popup(
            kMenuEdit, "&Edit",
            {item(cmd::kUndo, "&Undo\tCtrl+Z", false), separator(),
             item(cmd::kCut, "Cu&t\tCtrl+X", false), item(cmd::kCopy, "&Copy\tCtrl+C", false),
             item(cmd::kPaste, "&Paste\tCtrl+V", false), item(cmd::kClear, "Cl&ear\tDel", false)}),
        popup(
            kMenuSearch, "&Search",
            {item(cmd::kFindSelection, "&Find Selection\tCtrl+F"),
             item(cmd::kSearchOpenBooks, "Se&arch Open Books"),
             item(cmd::kSearchText, "Search Te&xt...\tCtrl+E"), separator(),
             item(cmd::kReturnToLast, "Return to &Last"), item(cmd::kViewHistory, "View &History"),
             separator(), item(cmd::kNextWord, "&Next Word\tCtrl+N"),
             item(cmd::kPreviousWord, "Prev&ious Word\tCtrl+I"), separator(),
             item(cmd::kSimilarWords, "Similar &Words\tCtrl+L"),
             check_item(cmd::kWordForms, "Word F&orms"),
             check_item(cmd::kMatchCaseInPatterns, "Match &Case in Patterns")}),
        popup(kMenuWindow, "&Window",
              {item(cmd::kCloseAll, "Close &All"), item(cmd::kSaveSettings, "&Save Settings")}),
        popup(kMenuBook, "&Book",
              {item(cmd::kModifyBookMenu, "&Modify this Menu..."), separator()}),
        popup(kMenuFont, "Fon&t", font),
        popup(kMenuHelp, "&Help",
              {item(tk::kHelpIndexCommand, "&Help Index"), separator(),
               item(cmd::kAbout, "&About...")}),
    };
}

// Each row reads key, Shift, Ctrl, Alt, command. Swapping two flags still compiles, so check a new
// row against a known one, such as 'Z' with the middle flag for Ctrl+Z.
std::vector<tk::Accelerator> program_accelerators() {
    using namespace cmd;
    using tk::kVkBack, tk::kVkInsert, tk::kVkDelete, tk::kVkF1;
    // Function key codes are consecutive, so F4 lies three above F1 and F5 four above.
    constexpr int kVkF4 = kVkF1 + 3, kVkF5 = kVkF1 + 4;
    // Several keys may lead to one command: Undo, Cut, Copy and Paste each have two rows. The
    // Delete key also appears twice, and only the Shift flag tells Cut from Clear.
    std::vector<tk::Accelerator> t = {
        {kVkBack, false, false, true, kUndo},
        {'Z', false, true, false, kUndo},
        {kVkDelete, true, false, false, kCut},
        {'X', false, true, false, kCut},
        {kVkInsert, false, true, false, kCopy},
        {'C', false, true, false, kCopy},
        {kVkInsert, true, false, false, kPaste},
        {'V', false, true, false, kPaste},
        {kVkDelete, false, false, false, kClear},
        {kVkF1, false, false, false, tk::kHelpIndexCommand},
        {kVkF5, false, false, false, tk::kFontPlainStyle},
        {kVkF4, false, true, false, kClose},
        {'O', false, true, false, kOpen},
        {'W', false, false, true, kShowWindowMenu},
        {'Q', false, true, false, kQuit},
        {'F', false, true, false, kFindSelection},
        {'N', false, true, false, kNextWord},
        {'I', false, true, false, kPreviousWord},
        {'T', false, true, false, kSwitchFieldAndList},
        {'E', false, true, false, kSearchText},
        {'L', false, true, false, kSimilarWords},
    };
    // Ctrl+1 to Ctrl+9 and Ctrl+0: the first ten books of the Window menu.
    for (int d = 1; d <= 9; ++d) {
        // '0' + d is the character code of the digit, and the offset is one less: Ctrl+1 gives
        // kFirstBookWindow, Ctrl+9 gives kFirstBookWindow + 8.
        t.push_back({'0' + d, false, true, false, kFirstBookWindow + d - 1});
    }
    // Zero stands for the tenth book, so it is added by hand; the loop's formula would give it
    // kFirstBookWindow - 1.
    t.push_back({'0', false, true, false, kFirstBookWindow + 9});
    return t;
}

}  // namespace quillon
