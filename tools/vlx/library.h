#pragma once
// The books folder: where vlx import and vlx build write a book when no -o
// is given, and what vlx list lists. $XDG_DATA_HOME/quillon/books, or
// ~/.local/share/quillon/books.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/books_folder.h"

namespace quillon {

// FILE_NAME in the books folder, which is made when missing; none (with
// "vlx COMMAND: cannot make FOLDER: why" on `err`) when it cannot be made.
std::optional<std::string> library_output(const std::string& command, const std::string& fileName,
                                          std::ostream& err);

struct LibraryBook {
    std::string title;  // UTF-8
    std::string path;
    std::int32_t headwords = 0;
};

// The books of the folder by file name; a *.vlx file that is not a book is
// named on `err` ("vlx COMMAND: PATH: why") and left out.
std::vector<LibraryBook> library_books(const std::string& command, std::ostream& err);

// The reading commands take "-b TITLE" (the book of the folder with that
// title, case ignored) or "--all-books" (each book of the folder in turn,
// its answer headed by "[TITLE]") in place of BOOK. Runs `run` on the
// arguments with the book's path put first, and gives its exit code: for
// --all-books 0 when any book answered 0, else the first other code.
int run_on_library_books(const std::string& command, const std::vector<std::string>& args,
                         std::ostream& out, std::ostream& err,
                         int (*run)(const std::vector<std::string>&, std::ostream&, std::ostream&));

}  // namespace quillon
