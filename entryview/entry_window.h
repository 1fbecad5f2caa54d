#pragma once
// The entry window's interface towards the index window: a book has at most
// one entry window, created with the first entry it shows, refilled for later
// ones, only hidden by Close, and destroyed with the book.

#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/types.h"

namespace quillon {

struct BookView;

// Creates the book's entry window showing entry `entry` and stores it in
// `view.entryWindow`. Returns the window, or none when it cannot be made.
tk::Win entry_window_create(BookView& view, std::int32_t entry);
// Shows entry `entry` in the existing entry window `w` (showing it again
// when Close hid it).
void entry_window_refill(tk::Win w, std::int32_t entry);
// The entry number `w` shows, or -1 (also while it is hidden after Close).
std::int32_t entry_window_shown_entry(tk::Win w);
// Destroys the entry window `w`; its book view's `entryWindow` becomes none.
void entry_window_close(tk::Win w);
// Adds `entry` to the history of the entry window `w`.
void entry_window_history_add(tk::Win w, std::int32_t entry);

// For an entry window, the index window of its book; otherwise none.
tk::Win entry_book_window(tk::Win w);
// As much of a selection as Find Selection (and Similar Words) looks up.
inline constexpr std::size_t kFindSelectionLimit = 256;
// Find Selection (command 769 and Enter): looks the selected text of the
// entry window `w` up in its book.
void entry_find_selection(tk::Win w);
// The selected text of `w` (CR LF between text lines), at most `limit`
// bytes plus a CR LF; empty for a window that is not an entry window.
std::string entry_selected_text(tk::Win w, std::size_t limit);

// The lookup Find Selection runs on the selected text (display code page);
// the program sets the index window's look_up_selection. Without one, Find
// Selection beeps.
using SelectionLookup = std::function<void(BookView& view, const std::string& text)>;
void set_selection_lookup(SelectionLookup lookup);

}  // namespace quillon
