// The menu-state rule.
#include <gtest/gtest.h>

#include <map>

#include "shell/core/menu_rule.h"
#include "shell/core/program_ids.h"

namespace quillon {
namespace {

std::map<int, bool> states(const MenuStateInput& in) {
    std::map<int, bool> m;
    for (auto [id, on] : menu_state_changes(in).items) {
        m[id] = on;
    }
    return m;
}

MenuStateInput entry_focused(bool selection, int history, int books) {
    MenuStateInput in;
    in.focusExists = true;
    in.recordKind = kEntryWindow;
    in.entry.selectionNotEmpty = selection;
    in.entry.historyCount = history;
    in.openBookCount = books;
    return in;
}

TEST(MenuState, EntryWindowItemsFollowSelectionHistoryAndBooks) {
    auto one = states(entry_focused(true, 1, 1));
    EXPECT_TRUE(one[516]);
    EXPECT_TRUE(one[769]);
    EXPECT_FALSE(one[770]);  // one book: nothing else to search
    EXPECT_FALSE(one[772]);
    EXPECT_FALSE(one[773]);
    EXPECT_TRUE(one[768]);
    EXPECT_TRUE(one[5120]);
    EXPECT_FALSE(one[515]);
    EXPECT_FALSE(one[261]);  // no printer

    auto two = states(entry_focused(true, 2, 2));
    EXPECT_TRUE(two[770]);
    EXPECT_TRUE(two[772]);
    EXPECT_TRUE(two[773]);

    auto caret = states(entry_focused(false, 2, 2));
    EXPECT_FALSE(caret[516]);
    EXPECT_FALSE(caret[769]);
    EXPECT_FALSE(caret[770]);

    MenuStateInput printing = entry_focused(false, 0, 1);
    printing.hasPrinter = true;
    printing.entry.canStepNext = true;
    auto p = states(printing);
    EXPECT_TRUE(p[261]);
    EXPECT_TRUE(p[775]);
    EXPECT_FALSE(p[776]);
}

TEST(MenuState, OtherWindowsDisableTheEntryCommands) {
    MenuStateInput list;
    list.focusExists = true;
    list.recordKind = kHeadwordList;
    auto l = states(list);
    EXPECT_TRUE(l[516]);
    EXPECT_FALSE(l[515]);
    EXPECT_FALSE(l[517]);  // Paste: the clipboard holds no text
    EXPECT_FALSE(l[518]);
    EXPECT_TRUE(l[258]);
    list.clipboardHasText = true;
    EXPECT_TRUE(states(list)[517]);  // Paste looks the clipboard's text up
    list.clipboardHasText = false;
    EXPECT_TRUE(l[1025]);
    EXPECT_FALSE(l[5120]);
    EXPECT_EQ(l.count(768), 0u);  // the Search menu keeps its state

    MenuStateInput index = list;
    index.recordKind = kIndexWindow;
    auto i = states(index);
    for (int edit : {515, 516, 517, 518}) {
        EXPECT_EQ(i.count(edit), 0u) << edit;  // the Edit items keep their state
    }

    // The search field: its own selection and the clipboard.
    MenuStateInput field = list;
    field.recordKind = kSearchField;
    for (bool selection : {false, true}) {
        for (bool canPaste : {false, true}) {
            field.field = FieldMenuFacts{selection, canPaste};
            auto f = states(field);
            EXPECT_EQ(f[515], selection);
            EXPECT_EQ(f[516], selection);
            EXPECT_EQ(f[518], selection);
            EXPECT_EQ(f[517], canPaste);
        }
    }

    MenuStateInput main;
    main.focusExists = true;
    main.focusIsMain = true;
    auto m = states(main);
    EXPECT_FALSE(m[258]);
    EXPECT_FALSE(m[1025]);
    EXPECT_FALSE(m[516]);
    EXPECT_FALSE(m[261]);

    // While a window is created its record is not consulted.
    MenuStateInput creating = entry_focused(true, 5, 3);
    creating.creatingWindow = true;
    EXPECT_FALSE(states(creating)[516]);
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
