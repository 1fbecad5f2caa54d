#pragma once
// The books folder: where vlx import and vlx build write a book when no -o
// is given, and what vlx list lists. $XDG_DATA_HOME/quillon/books, or
// ~/.local/share/quillon/books.

#include <iosfwd>
#include <optional>
#include <string>

namespace quillon {

std::string books_folder();

// FILE_NAME in the books folder, which is made when missing; none (with
// "vlx COMMAND: cannot make FOLDER: why" on `err`) when it cannot be made.
std::optional<std::string> library_output(const std::string& command, const std::string& fileName,
                                          std::ostream& err);

}  // namespace quillon
