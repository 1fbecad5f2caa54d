#pragma once
// The entry window's interface towards the index window: a book has at most
// one entry window, created with the first entry it shows, refilled for later
// ones and closed with the book.

#include <cstdint>

#include "toolkit/types.h"

namespace quillon {

struct BookView;

// Creates the book's entry window showing entry `entry` and stores it in
// `view.entryWindow`. Returns the window, or none when it cannot be made (the
// entry window reports why).
tk::Win entry_window_create(BookView& view, std::int32_t entry);
// Shows entry `entry` in the existing entry window `w`.
void entry_window_refill(tk::Win w, std::int32_t entry);
// The entry number `w` shows, or -1.
std::int32_t entry_window_shown_entry(tk::Win w);
// Closes (destroys) the entry window `w`; its book view's `entryWindow`
// becomes none.
void entry_window_close(tk::Win w);
// Adds `entry` to the history of the entry window `w`.
void entry_window_history_add(tk::Win w, std::int32_t entry);

}  // namespace quillon
