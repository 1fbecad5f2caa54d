#pragma once
// Search Text (command 780): the entries whose text matches a query, in the
// current book or in every open book, on each book's full-text index
// (fulltext/). A book without an index has it built on a thread of its own
// while the program goes on; a small window shows the progress and Escape or
// its Cancel button stops it. Each book's hits become its index window's
// result list, best first, and opening a hit selects the first word that
// matched.

#include <string>

#include "toolkit/types.h"

namespace quillon {

// Search Text on the focus window `f`.
void search_text_command(tk::Win f);
// Hooks show_entry so that opening a hit selects the match.
void install_text_search_hook();
// Whether an index is being built, for which book, and the percentage shown
// (the dump's "fulltext").
std::string fulltext_json();

// Stops a build that is running and waits for its thread (the program's end).
void stop_text_search();

}  // namespace quillon
