#pragma once
// The menu-state rule, without windows: which items that act on the focus
// window are enabled, from what that window and the shell hold.

#include <utility>
#include <vector>

namespace quillon {

// What an entry window holds that the menus follow.
struct EntryMenuFacts {
    bool selectionNotEmpty = false;  // anchor and end differ
    int historyCount = 0;
    bool canStepNext = false;
    bool canStepPrevious = false;
};

// What the focused search field can do, which its Edit items follow.
struct FieldMenuFacts {
    bool selection = false;
    bool canPaste = false;
};

struct MenuStateInput {
    bool quitting = false;
    bool creatingWindow = false;
    bool restoringSession = false;
    bool closingAll = false;
    bool focusExists = false;
    bool focusIsMain = false;
    int recordKind = 0;  // 0: the focus window has no record
    EntryMenuFacts entry;
    FieldMenuFacts field;  // when recordKind is the search field
    int openBookCount = 0;
    bool hasPrinter = false;
    bool clipboardHasText = false;  // read for a headword list: Paste looks it up
    bool redraw = false;
};

struct MenuStateChanges {
    std::vector<std::pair<int, bool>> items;  // item (or popup) number, enabled
    bool redrawMenuBar = false;
};

MenuStateChanges menu_state_changes(const MenuStateInput& in);

}  // namespace quillon
