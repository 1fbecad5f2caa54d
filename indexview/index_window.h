#pragma once
// The index window of a book: the "Search for:" label, the search field, the
// headword list and the Close, Revert and Search buttons. Its destruction
// closes the book and releases the BookView.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/book_view.h"
#include "toolkit/text_field.h"
#include "toolkit/types.h"

namespace quillon {

// Creates the index window at `rect` titled with `title` (book code page) for
// `view`, which it owns from then on (also when creation fails). Returns the
// window, or none when it cannot be made.
tk::Win create_index_window(const tk::Rect& rect, const std::string& title,
                            std::unique_ptr<BookView> view);

// Shows entry `n` in the book's entry window (creating it when needed) and
// adds `n` to that window's history.
void show_entry(BookView& view, std::int32_t n);
// The same without touching the history.
void show_entry_quietly(BookView& view, std::int32_t n);
// Called by show_entry once it has shown entry `n` (a search uses it to
// select what matched); none by default.
void set_entry_shown_hook(std::function<void(BookView& view, std::int32_t n)> hook);

// The entry number of list row `row`: with a result list, the entry number
// stored at that row (the row itself past its end); otherwise the row.
std::int32_t row_to_position(BookView& view, std::int32_t row);

// The book view of an index window, search field host or headword list, or
// none.
BookView* book_view_of(tk::Win w);
// The search field of the book's index window and the child window that
// holds it, or none.
tk::TextField* search_field_of(BookView& view);
tk::Win search_field_host_of(BookView& view);
// Makes the book's search field the active field and gives it the focus.
void activate_search_field(BookView& view);
// Lays the index window `w` out again in the current list font: its line
// height, its search field and its headword list.
void index_window_refont(tk::Win w);
// The text of the field, or none when it is empty (display code page).
std::optional<std::string> search_field_text(tk::TextField* field);

}  // namespace quillon
