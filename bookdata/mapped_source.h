#pragma once
// A book file mapped read-only into memory once, so that the header, the
// index and the text section read their tables and pages in place instead
// of copying them.
//
// The file may change while it is mapped. A file that shrinks would make
// every touch of a page past its new end raise SIGBUS; a process-wide
// handler (installed with the first mapping) catches the faults inside
// mappings made here, puts a page of zeros in place of the lost one and
// marks the source no longer intact. Readers check intact() after using
// bytes in place and report a read error instead of what they decoded.
// Faults elsewhere go on to the handler that was there before.

#include <memory>
#include <string>

#include "bookdata/byte_source.h"

namespace quillon {

// The regular file at `path` mapped, or (when it cannot be mapped, such as
// an empty file or too many mappings at once) read through the stream
// source; null when it cannot be opened or is not a regular file.
std::unique_ptr<ByteSource> open_mapped_source(const std::string& path);

}  // namespace quillon
