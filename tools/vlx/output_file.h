#pragma once
// Writing the files vlx produces: into a temporary file next to the target,
// renamed over it only when every byte is written, so a failed run never
// leaves a half-written book or help file behind.

#include <cstdint>
#include <string>
#include <vector>

#include "bookdata/status.h"

namespace quillon {

Status write_file_replacing(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Reads a whole file as text; fails with "cannot read PATH".
Result<std::string> read_text_file(const std::string& path);

}  // namespace quillon
