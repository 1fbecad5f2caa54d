#pragma once
// The Search menu's commands on an entry window: Search Open Books, Return
// to Last, View History (dialog 1967), Next Word and Previous Word; and the
// headword list's Copy and Paste.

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

// The headword list's edit-command handler: Copy (516) copies the selected
// row's text, Paste (517) searches for the clipboard's text.
void list_edit_command(tk::Win list, int command, void* state);

// Registers the commands with the dispatcher and "printed" with the dump.
void install_history_commands();

}  // namespace quillon
