#pragma once
// Reading a small file whole, as the word lists and caches beside the
// books are read: only a regular file (a pipe or device in its place is
// never waited on), only up to a size it can sensibly have.

#include <cstddef>
#include <optional>
#include <string>

namespace quillon {

// The file's bytes; nullopt when it is missing, unreadable, not a regular
// file, empty or larger than `maxBytes`.
std::optional<std::string> read_small_file(const std::string& path, std::size_t maxBytes);

}  // namespace quillon
