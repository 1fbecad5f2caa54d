#include "tools/vlx/library.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace quillon {

std::string books_folder() {
    namespace fs = std::filesystem;
    // XDG: a relative path in the variable is to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return (fs::path(xdg) / "quillon" / "books").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".local" / "share" / "quillon" / "books")
        .string();
}

std::optional<std::string> library_output(const std::string& command, const std::string& fileName,
                                          std::ostream& err) {
    namespace fs = std::filesystem;
    const fs::path folder = books_folder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        err << "vlx " << command << ": cannot make " << folder.string() << ": "
            << (ec ? ec.message() : "not a folder") << "\n";
        return std::nullopt;
    }
    return (folder / fileName).string();
}

}  // namespace quillon
