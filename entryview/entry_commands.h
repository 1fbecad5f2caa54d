#pragma once
// What the entry window does for the Edit and File menus and what the
// Search menu commands reach through it: Copy, Print, and the window's book
// view, history and shown entry.

#include <cstdint>
#include <string>
#include <vector>

#include "entryview/core/entry_history.h"
#include "entryview/core/entry_view.h"
#include "entryview/core/print_layout.h"
#include "toolkit/types.h"

namespace quillon {

struct BookView;
struct EntryWindow;

// The entry window's edit-command handler: Copy (516) puts the whole
// selection on the clipboard; the other Edit commands do nothing.
void entry_edit_command(tk::Win w, int command, EntryWindow& e);

// The entry window's print handler, run inside a print job: prints the
// shown entry, laid out for the page, on as many pages of the default
// printer as it needs. 1 when a document was printed; without a default
// printer it beeps and gives 0.
short print_entry(EntryWindow& e);

// The display lines of `v` as the printed page shows them: from display
// line 0, each with its label when it starts a text line.
std::vector<PrintLine> printed_lines(const EntryView& v);

// A print job that produced a document, for the script mode.
struct PrintedJob {
    std::string printer;  // as the system names the default printer
    int pages = 0;
};
// The jobs printed since the previous call.
std::vector<PrintedJob> take_printed_jobs();

// For an entry window: its history, its book view, or none.
EntryHistory* entry_window_history(tk::Win w);
BookView* entry_window_book_view(tk::Win w);
// Whether the selection of entry window `w` is more than a caret.
bool entry_selection_not_empty(tk::Win w);

}  // namespace quillon
