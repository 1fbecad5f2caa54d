#pragma once
// The books folder, one library of books for the program and vlx:
// $XDG_DATA_HOME/quillon/books, or ~/.local/share/quillon/books.

#include <string>

namespace quillon {

std::string books_folder();

}  // namespace quillon
