#pragma once
// Word lookup in an index window: type-ahead while typing in the search
// field, the searches that Enter and the Search button start, and Find
// Selection. Texts come in the display code page and are converted to the
// book code page before any lookup. The matching order itself is the
// window-free logic of search/core/word_lookup.h.

#include <memory>
#include <string_view>

#include "toolkit/string_list.h"

namespace quillon {

struct BookView;

// After every edit of the search field: moves the list to the nearest
// headword (a shown result list is not moved; a pattern waits for Enter).
void incremental_lookup(BookView& view, std::string_view text);
// Enter in the search field (and Paste in the headword list).
void enter_search(BookView& view, std::string_view text);
// The Search button.
void button_search(BookView& view, std::string_view text);
// Find Selection from the book's entry window: "*" and "?" are ordinary
// characters here.
void look_up_selection(BookView& view, std::string_view text);
// Shows a search's result list (at least one item) in the book's list, as a
// wildcard search's is shown, with Revert enabled.
void show_result_list(BookView& view, std::unique_ptr<tk::StringList> results);
// Similar Words: the headwords close to `text` become the list's result
// list, closest first, as a wildcard search's hits do; message 129 when
// none is close.
void similar_search(BookView& view, std::string_view text);

}  // namespace quillon
