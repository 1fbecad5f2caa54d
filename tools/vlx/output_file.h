#pragma once
// Writing the files vlx produces. The bytes go into a temporary file of our
// own in the target's folder, which takes the target's name only when every
// byte is on disk, so a failed or killed run never leaves a half-written
// book or help file behind, and runs writing the same target at once each
// write a whole file. The temporary has no name until then where the file
// system allows (O_TMPFILE), so a killed run leaves nothing at all.
//
// A symbolic link at the target is written through: its final target is
// replaced. A target that exists and is not a regular file (a device, a
// FIFO, a folder) is refused, as is one whose folder does not exist.

#include <cstdint>
#include <string>
#include <vector>

#include "bookdata/status.h"

namespace quillon {

// Errors read "cannot write PATH: REASON", the reason as the system gives
// it ("No space left on device").
Status write_file_replacing(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Reads a whole regular file as text; fails with "cannot read PATH: WHY",
// at once for a device, a directory or a FIFO.
Result<std::string> read_text_file(const std::string& path);
// Opens `path` for reading if it is a regular file or a pipe (FIFO); the
// caller closes the descriptor. Fails with StatusCode::CannotOpen.
Result<int> open_file_or_pipe(const std::string& path);

// Reads an input that may be a stream: a regular file, a pipe or FIFO, or
// "-" for standard input. Fails (StatusCode::BadFormat) as soon as one line grows past
// `maxLine` bytes, so an endless input without line breaks ends too.
Result<std::string> read_text_stream(const std::string& path, std::size_t maxLine);

}  // namespace quillon
