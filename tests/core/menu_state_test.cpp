// The menu-state rule: for each kind of focus window, the whole table of
// items it sets, so an item that is left alone differs from one disabled.
#include <gtest/gtest.h>

#include <map>

#include "resources/ids.h"
#include "shell/core/menu_rule.h"
#include "shell/core/window_kind.h"

namespace quillon {
namespace {

using namespace cmd;
using Table = std::map<int, bool>;

Table states(const MenuStateInput& in) {
    Table m;
    for (auto [id, on] : menu_state_changes(in).items) {
        EXPECT_TRUE(m.emplace(id, on).second) << "item " << id << " set twice";
    }
    return m;
}

MenuStateInput focused(int kind, int books) {
    MenuStateInput in;
    in.focusExists = true;
    in.recordKind = kind;
    in.openBookCount = books;
    return in;
}

MenuStateInput entry_focused(bool selection, int history, int books) {
    MenuStateInput in = focused(kEntryWindow, books);
    in.entry.selectionNotEmpty = selection;
    in.entry.historyCount = history;
    return in;
}

// The items every window but an entry window sets alike: the entry
// commands off, Similar Words and Search Text with a book, Close and Close
// All for a document window; the Font menu for the parts of an index window.
Table not_entry(bool document, int books, Table edit, bool font = true) {
    Table t = {{kPrint, false},         {kClose, document},
               {kFindSelection, false}, {kSearchOpenBooks, false},
               {kReturnToLast, false},  {kViewHistory, false},
               {kNextWord, false},      {kPreviousWord, false},
               {kMenuFont, font},       {kSimilarWords, books > 0},
               {kCloseAll, document},   {kSearchText, books > 0}};
    t.insert(edit.begin(), edit.end());
    return t;
}

TEST(MenuState, EntryWindowTables) {
    const Table oneBookSelection = {
        {kPrint, false},        {kClose, true},         {kCut, false},
        {kPaste, false},        {kClear, false},        {kCopy, true},
        {kMenuSearch, true},    {kFindSelection, true}, {kSearchOpenBooks, false},
        {kReturnToLast, false}, {kViewHistory, false},  {kNextWord, false},
        {kPreviousWord, false}, {kSimilarWords, true},  {kMenuFont, true},
        {kCloseAll, true},      {kSearchText, true},
    };
    EXPECT_EQ(states(entry_focused(true, 1, 1)), oneBookSelection);

    Table twoBooksHistory = oneBookSelection;
    twoBooksHistory[kSearchOpenBooks] = true;
    twoBooksHistory[kReturnToLast] = true;
    twoBooksHistory[kViewHistory] = true;
    EXPECT_EQ(states(entry_focused(true, 2, 2)), twoBooksHistory);

    // A caret only: nothing to copy, find or search for.
    Table caret = twoBooksHistory;
    caret[kCopy] = false;
    caret[kFindSelection] = false;
    caret[kSearchOpenBooks] = false;
    EXPECT_EQ(states(entry_focused(false, 2, 2)), caret);

    MenuStateInput printing = entry_focused(false, 0, 1);
    printing.hasPrinter = true;
    printing.entry.canStepNext = true;
    Table p = oneBookSelection;
    p[kPrint] = true;
    p[kNextWord] = true;
    p[kCopy] = false;
    p[kFindSelection] = false;
    EXPECT_EQ(states(printing), p);
}

TEST(MenuState, OtherWindowTables) {
    MenuStateInput list = focused(kHeadwordList, 1);
    const Table listEdit = {{kCut, false}, {kCopy, true}, {kPaste, false}, {kClear, false}};
    EXPECT_EQ(states(list), not_entry(true, 1, listEdit));
    list.clipboardHasText = true;  // Paste looks the clipboard's text up
    Table listPaste = listEdit;
    listPaste[kPaste] = true;
    EXPECT_EQ(states(list), not_entry(true, 1, listPaste));

    // The index window leaves the Edit items and the Search menu alone.
    EXPECT_EQ(states(focused(kIndexWindow, 2)), not_entry(true, 2, {}));

    // The search field: its own selection and the clipboard.
    MenuStateInput field = focused(kSearchField, 1);
    for (bool selection : {false, true}) {
        for (bool canPaste : {false, true}) {
            field.field = FieldMenuFacts{selection, canPaste};
            const Table edit = {
                {kCut, selection}, {kCopy, selection}, {kPaste, canPaste}, {kClear, selection}};
            EXPECT_EQ(states(field), not_entry(true, 1, edit)) << selection << canPaste;
        }
    }

    const Table noEdit = {{kCut, false}, {kCopy, false}, {kPaste, false}, {kClear, false}};
    MenuStateInput main = focused(0, 0);
    main.focusIsMain = true;
    EXPECT_EQ(states(main), not_entry(false, 0, noEdit, false));

    // While a window is created its record is not consulted.
    MenuStateInput creating = entry_focused(true, 5, 3);
    creating.creatingWindow = true;
    EXPECT_EQ(states(creating), not_entry(true, 3, noEdit, false));
}

TEST(MenuState, QuittingChangesNothingAndRedrawWaitsForTheFlags) {
    MenuStateInput quitting = entry_focused(true, 2, 2);
    quitting.quitting = true;
    quitting.redraw = true;
    EXPECT_TRUE(menu_state_changes(quitting).items.empty());
    EXPECT_FALSE(menu_state_changes(quitting).redrawMenuBar);

    MenuStateInput in = entry_focused(true, 2, 2);
    in.redraw = true;
    EXPECT_TRUE(menu_state_changes(in).redrawMenuBar);
    for (bool MenuStateInput::*flag :
         {&MenuStateInput::restoringSession, &MenuStateInput::closingAll,
          &MenuStateInput::creatingWindow}) {
        MenuStateInput held = in;
        held.*flag = true;
        EXPECT_FALSE(menu_state_changes(held).redrawMenuBar);
    }
    in.redraw = false;
    EXPECT_FALSE(menu_state_changes(in).redrawMenuBar);
}

}  // namespace
}  // namespace quillon
