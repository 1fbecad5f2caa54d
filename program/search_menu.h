#pragma once
// The Search menu's commands on an entry window: Search Open Books, Return
// to Last, View History (dialog 1967), Next Word and Previous Word.

#include <cstdint>
#include <string>

#include "toolkit/types.h"

namespace quillon {

// Looks `text` (display code page) up in every open book: each book that has
// it selects the headword in its list and gets a check mark in the Window
// menu; every book drops its result list.
void search_open_books(const std::string& text);

// The entry Next Word or Previous Word would show from entry window `w`, or
// -1. With a result list in the book's index window the step follows its
// rows and moves the list's selection (without redrawing it).
std::int32_t next_word_entry(tk::Win w);
std::int32_t previous_word_entry(tk::Win w);
// The same questions without moving anything.
bool can_step_next(tk::Win w);
bool can_step_previous(tk::Win w);

// The commands on the focus window `f`, which does nothing unless it is an
// entry window: Search Open Books with its selection, Return to Last, View
// History, and Next Word (`next`) or Previous Word.
void search_open_books_command(tk::Win f);
void return_to_last(tk::Win f);
void view_history(tk::Win f);
void word_command(tk::Win f, bool next);

// The print jobs run since the last dump ("printed"): printer and pages.
std::string printed_json();

}  // namespace quillon
