#pragma once
// Writes the index section of a book from its stored keys. Implemented next
// to the index reader; the book writer calls it.

#include <cstdint>
#include <string>
#include <vector>

#include "bookdata/key_encoding.h"
#include "bookdata/status.h"

namespace quillon {

struct IndexWriterOptions {
    int version = 1;                    // 1: folded keys; 2: collation tables below
    const CollationTables* collation = nullptr;  // REQUIRES for version 2
    bool otherByteOrder = false;        // write the 16-bit fields byte-swapped
    std::uint16_t pageSize = 1024;      // bytes per page
    std::uint16_t maxKeyLength = 0;     // M; 0 chooses the smallest that fits
    std::uint16_t entriesPerPage = 0;   // G; 0 chooses the mean keys per page
};

// REQUIRES: `storedKeys` strictly ascending by unsigned byte comparison and
// not empty. Returns the section's bytes, or an error naming the format
// limit that the keys or options break (page count, M, a key that does not
// fit a page, ...).
Result<std::vector<std::uint8_t>> write_index_section(const std::vector<std::string>& storedKeys,
                                                      const IndexWriterOptions& options);

}  // namespace quillon
