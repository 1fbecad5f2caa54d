#pragma once
// Search Text (command 780): the entries whose text matches a query, in the
// current book or in every open book, on each book's full-text index
// (fulltext/). A book without an index has it built on a thread of its own
// while the program goes on; a small window shows the progress and Escape or
// its Cancel button stops it. Each book's hits become its index window's
// result list, best first, and opening a hit selects the first word that
// matched.

namespace quillon {

// Registers the command, the entry hook and the dump member "fulltext" (whether
// an index is being built, for which book, and the percentage shown).
void install_text_search();

// Stops a build that is running and waits for its thread (the program's end).
void stop_text_search();

}  // namespace quillon
