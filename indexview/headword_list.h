#pragma once
// The headword list: the child window in the lower part of an index window
// that shows a virtual list of rows, one line each, fetched from a row-text
// provider only while they are visible. It keeps a top row and a selected
// row (the arithmetic is ListScroller's), scrolls, moves the selection with
// keys and the mouse, and reports the choice of a row to its owner.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/core/list_scroller.h"
#include "toolkit/types.h"

namespace quillon {

struct BookView;

// Called when the user chooses row `row` (Enter, double-click).
using ChooseRowFn = void (*)(std::int32_t row, BookView* client);
// The text of a row in the book code page, or none; valid until the next
// call.
using RowTextFn = std::optional<std::string_view> (*)(std::int32_t row, BookView* client);
// Searches for a text (the list's Paste command).
using SearchTextFn = void (*)(BookView* client, std::string_view text);

struct HeadwordListState {
    ChooseRowFn chooseRow = nullptr;
    RowTextFn rowText = nullptr;
    // Reads a row as rowText does but changes nothing; none: rowText.
    RowTextFn peekText = nullptr;
    SearchTextFn searchText = nullptr;
    ListScroller rows{-1, 0, 0};
    std::int16_t lineHeight = 1;
    BookView* client = nullptr;
    tk::Win parent = nullptr;
    // The row whose band is drawn inverted, or -1.
    std::int32_t highlightedRow = -1;
    bool buttonHeld = false;
};

// Creates the list in `parent` at `rect` (parent client coordinates).
// `initialRow` is the row to show first and select, or -1 for none.
// Returns none when the window cannot be made.
tk::Win create_headword_list(const tk::Rect& rect, tk::Win parent, ChooseRowFn chooseRow,
                             RowTextFn rowText, SearchTextFn searchText, std::int32_t initialRow,
                             BookView* client, std::int32_t count);

// The list's state, or none when `list` is not a headword list.
HeadwordListState* headword_list_state(tk::Win list);
// Takes the row height from the current list font; the size event that
// follows fits the rows to it.
void headword_list_refont(tk::Win list);

void set_count(tk::Win list, std::int32_t n);
void select_row(tk::Win list, std::int32_t n, bool centre);
// Selects row n and makes it the first line where possible; never copies
// text into the search field.
void select_row_at_top(tk::Win list, std::int32_t n);
void set_count_and_select(tk::Win list, std::int32_t count, std::int32_t n, bool centre);
void set_count_and_select_at_top(tk::Win list, std::int32_t count, std::int32_t n);
std::int32_t get_selected_row(tk::Win list);
// Moves the selection without drawing (word stepping through a result
// list); the highlight follows when the list next gets the focus.
void set_selected_row_quietly(tk::Win list, std::int32_t n);

// While on (the default), every selection change made by select_row copies
// the selected row's text into the search field of the list's index window.
void set_echo_selection(bool on);
bool echo_selection();

// What the list shows, for the script mode: the texts of the lines drawn
// (display code page), and whether the selected row is shown inverted.
std::vector<std::string> visible_row_texts(tk::Win list);
bool selection_highlighted(tk::Win list);

// The list's edit-command handler: Copy copies the selected row's text,
// Paste searches for the clipboard's text.
void list_edit_command(tk::Win list, int command);

}  // namespace quillon
