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

// Reads a whole regular file as text; fails with "cannot read PATH: WHY",
// at once for a device, a directory or a FIFO.
Result<std::string> read_text_file(const std::string& path);
// Reads an input that may be a stream: a regular file, a pipe or FIFO, or
// "-" for standard input. Fails (code -2) as soon as one line grows past
// `maxLine` bytes, so an endless input without line breaks ends too.
Result<std::string> read_text_stream(const std::string& path, std::size_t maxLine);

}  // namespace quillon
