#pragma once
// Opening books: recognising a book file, reading its header and title,
// opening its sections, creating its index window and registering it in the
// lowest free of the 16 slots of the open-books table.

#include <memory>
#include <optional>
#include <string>

#include "shell/book_record.h"

namespace quillon {

// The Open command: the user picks a book in the open-file dialog. A file
// that is already open is only brought forward.
void book_open_dialog();
// Opens the book file `name`, relative to the current directory, which the
// caller has made the book's directory. 1 when the book is open, 0 when not
// (the user has been told why).
int book_open_file(const std::string& name);
// The title of the book file `name` (book code page), or none (the user has
// been told why).
std::optional<std::string> book_read_title(const std::string& name);
// Opens the sections of a recognised book, creates its index window and
// registers it. 1 when the book is open (the table then owns `book`), 0 when
// not.
int book_attach(std::unique_ptr<BookRecord> book);

// Shows the index errors reported so far and not yet shown. Index errors are
// shown once per book and code, after the index operation that met them.
void show_pending_index_errors();

}  // namespace quillon
