#include "shell/core/books_folder.h"

#include <cstdlib>
#include <filesystem>

namespace quillon {

std::string books_folder() {
    namespace fs = std::filesystem;
    // A relative path in the variable is to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return (fs::path(xdg) / "quillon" / "books").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".local" / "share" / "quillon" / "books")
        .string();
}

}  // namespace quillon
