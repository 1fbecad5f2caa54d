#include "shell/menu_state.h"

#include "shell/shell_state.h"
#include "shell/window_record.h"
#include "toolkit/app.h"
#include "toolkit/clipboard.h"
#include "toolkit/menu.h"
#include "toolkit/print.h"
#include "toolkit/text_field.h"
#include "toolkit/window.h"

namespace quillon {

namespace {
constexpr int kPrint = 261, kClose = 258, kCut = 515, kCopy = 516, kPaste = 517, kClear = 518;
constexpr int kSearchMenu = 768, kFindSelection = 769, kSearchOpenBooks = 770;
constexpr int kReturnToLast = 772, kViewHistory = 773, kNextWord = 775, kPreviousWord = 776;
constexpr int kFontMenu = 5120, kCloseAll = 1025, kSimilarWords = 777;
constexpr int kSearchText = 780;
}  // namespace

MenuStateChanges menu_state_changes(const MenuStateInput& in) {
    MenuStateChanges out;
    if (in.quitting) {
        return out;
    }
    auto set = [&](int id, bool on) { out.items.emplace_back(id, on); };
    int kind = in.creatingWindow ? 0 : in.recordKind;
    if (kind == kEntryWindow) {
        const EntryMenuFacts& e = in.entry;
        set(kPrint, in.hasPrinter);
        set(kClose, true);
        set(kCut, false);
        set(kPaste, false);
        set(kClear, false);
        set(kCopy, e.selectionNotEmpty);
        set(kSearchMenu, true);
        set(kFindSelection, e.selectionNotEmpty);
        set(kSearchOpenBooks, e.selectionNotEmpty && in.openBookCount >= 2);
        set(kReturnToLast, e.historyCount > 1);
        set(kViewHistory, e.historyCount > 1);
        set(kNextWord, e.canStepNext);
        set(kPreviousWord, e.canStepPrevious);
        set(kSimilarWords, true);
        set(kFontMenu, true);
        set(kCloseAll, true);
        set(kSearchText, in.openBookCount > 0);
    } else {
        bool document = in.focusExists && !in.focusIsMain;
        set(kPrint, false);
        set(kClose, document);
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
                       kPreviousWord, kFontMenu}) {
            set(id, false);
        }
        set(kSimilarWords, in.openBookCount > 0);
        set(kCloseAll, document);
        set(kSearchText, in.openBookCount > 0);
    }
    out.redrawMenuBar = in.redraw && !in.restoringSession && !in.closingAll && !in.creatingWindow;
    return out;
}

void run_menu_state_update(bool redraw) {
    ShellState& s = shell();
    MenuStateInput in;
    in.quitting = s.flags.quitting;
    in.creatingWindow = s.flags.creatingWindow;
    in.restoringSession = s.flags.restoringSession;
    in.closingAll = s.flags.closingAll;
    tk::Win f = tk::focus_window();
    in.focusExists = f != nullptr;
    in.focusIsMain = f == tk::main_window();
    WindowRecord* r = in.creatingWindow ? nullptr : window_record(f);
    in.recordKind = r != nullptr ? r->kind : 0;
    if (in.recordKind == kEntryWindow && shell_parts().entryMenuFacts) {
        in.entry = shell_parts().entryMenuFacts(f);
    }
    if (in.recordKind == kSearchField) {
        tk::FieldEditState field = tk::field_edit_state(tk::focus_active_field());
        in.field = FieldMenuFacts{field.selection, field.canPaste};
    }
    in.openBookCount = s.openBookCount;
    in.redraw = redraw;
    if (in.recordKind == kEntryWindow) {
        in.hasPrinter = !tk::default_printer_name().empty();
    }
    if (in.recordKind == kHeadwordList) {
        in.clipboardHasText = tk::clipboard_has_text();
    }
    MenuStateChanges changes = menu_state_changes(in);
    for (auto [id, on] : changes.items) {
        tk::enable_menu_item(id, on);
    }
    if (changes.redrawMenuBar) {
        tk::redraw_menu_bar();
    }
}

}  // namespace quillon
