/*
 * Collects the facts that decide which menu items are enabled, passes them to menu_state_changes,
 * and applies the changes it returns through the toolkit.
 */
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
    // While a window is being created its record is not looked up; the kind then stays 0, which
    // also skips the entry, field, printer and clipboard queries below.
    WindowRecord* r = in.creatingWindow ? nullptr : window_record(f);
    in.recordKind = r != nullptr ? r->kind : 0;
    // The entry facts come from an optional hook; when it is unset, in.entry keeps its default.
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
    // Items are updated before the redraw so that the bar shows their new state.
    for (auto [id, on] : changes.items) {
        tk::enable_menu_item(id, on);
    }
    if (changes.redrawMenuBar) {
        tk::redraw_menu_bar();
    }
}

}  // namespace quillon
