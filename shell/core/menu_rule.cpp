/*
 * Works out from a snapshot of the program's state which menu items to enable, and returns the
 * list without touching a menu. The kind of the focus window picks the branch: an entry window
 * follows its selection and history, and the rest share one branch in which the Edit items depend
 * on the kind. An item absent from the list gets no new state.
 */
#include "shell/core/menu_rule.h"

#include "resources/ids.h"
#include "shell/core/window_kind.h"

namespace quillon {

using namespace cmd;

MenuStateChanges menu_state_changes(const MenuStateInput& in) {
    MenuStateChanges out;
    // An empty list and no redraw: nothing is to change while quitting.
    if (in.quitting) {
        return out;
    }
    auto set = [&](int id, bool on) { out.items.emplace_back(id, on); };
    // During creation the record's kind is ignored and the rules for a window without a record
    // apply.
    int kind = in.creatingWindow ? 0 : in.recordKind;
    if (kind == kEntryWindow) {
        const EntryMenuFacts& e = in.entry;
        set(kPrint, in.hasPrinter);
        set(kClose, true);
        set(kCut, false);
        set(kPaste, false);
        set(kClear, false);
        set(kCopy, e.selectionNotEmpty);
        set(kMenuSearch, true);
        set(kFindSelection, e.selectionNotEmpty);
        set(kSearchOpenBooks, e.selectionNotEmpty && in.openBookCount >= 2);
        set(kReturnToLast, e.historyCount > 1);
        set(kViewHistory, e.historyCount > 1);
        set(kNextWord, e.canStepNext);
        set(kPreviousWord, e.canStepPrevious);
        set(kSimilarWords, true);
        set(kMenuFont, true);
        set(kCloseAll, true);
        set(kSearchText, in.openBookCount > 0);
    } else {
        // True for a focus window other than the main one; Close and Close All both follow it.
        bool document = in.focusExists && !in.focusIsMain;
        set(kPrint, false);
        set(kClose, document);
        // A kind with no branch here, such as kIndexWindow, adds no Edit items to the list.
        if (kind == 0) {
            for (int id : {kCut, kCopy, kPaste, kClear}) {
                set(id, false);
            }
        } else if (kind == kHeadwordList) {
            set(kCut, false);
            set(kPaste, in.clipboardHasText);
            set(kClear, false);
            set(kCopy, true);
        } else if (kind == kSearchField) {
            // The field's own state, not what the last list or entry
            // window left in the menu.
            set(kCut, in.field.selection);
            set(kCopy, in.field.selection);
            set(kClear, in.field.selection);
            set(kPaste, in.field.canPaste);
        }
        for (int id : {kFindSelection, kSearchOpenBooks, kReturnToLast, kViewHistory, kNextWord,
                       kPreviousWord}) {
            set(id, false);
        }
        // The Font menu sets the list font from any part of an index window.
        set(kMenuFont, kind == kIndexWindow || kind == kHeadwordList || kind == kSearchField);
        set(kSimilarWords, in.openBookCount > 0);
        set(kCloseAll, document);
        set(kSearchText, in.openBookCount > 0);
    }
    // Restoring, closing all and creating hold back only the redraw; the item states are still
    // returned.
    out.redrawMenuBar = in.redraw && !in.restoringSession && !in.closingAll && !in.creatingWindow;
    return out;
}

}  // namespace quillon
