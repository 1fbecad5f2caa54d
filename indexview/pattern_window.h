#pragma once
// The wildcard search of an index window: the matcher of
// search/core/pattern_search.h run over a book's headwords with the progress
// window "Quillon: Searching", Escape polled every few milliseconds, and the
// hit limit's message.

#include <memory>
#include <string_view>

#include "bookdata/index.h"
#include "search/core/pattern_search.h"
#include "toolkit/string_list.h"
#include "toolkit/types.h"

namespace quillon {

// Searches the headwords of `index` for `pattern` (book code page). The
// progress window opens at the top-left corner of `indexWindow`'s client
// area. Returns the result list in index order (text: headword, value: its
// entry number), possibly empty.
std::unique_ptr<tk::StringList> pattern_search(tk::Win indexWindow, Index& index,
                                               std::string_view pattern,
                                               PatternCase matchCase = PatternCase::Exact);

// The progress window while a search runs, else none; and the hit count it
// shows ("" before the first hit).
tk::Win progress_window();
const std::string& progress_hits_text();

}  // namespace quillon
