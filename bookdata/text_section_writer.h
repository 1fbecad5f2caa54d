#pragma once
// Writes the text section of a book: the token table and the Huffman-coded
// text container with its block index. Implemented next to the entry reader;
// the book writer calls it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bookdata/status.h"

namespace quillon {

struct TextWriterOptions {
    bool separatorSymbol = true;     // false: one symbol per entry
    std::uint32_t blockSize = 4096;  // bytes per block
    std::uint32_t groupSize = 64;    // entries per block-index group
    int elementWidth = 2;            // 1 or 2
    bool otherByteOrder = false;     // swap the section's little-endian fields
    // Called once the entry texts are let go, before the coded text is
    // written: a program may hand the freed memory back to the system.
    std::function<void()> textsReleased;
};

// `entryTexts[n]` is entry n's stored text (code page 850 with the entry
// markup bytes); the texts are let go once they are cut into tokens, before
// the coded text is written. Returns the section's bytes, or an error naming the limit
// broken (token count or token bytes above 65,535, a block too small for a
// code, ...).
Result<std::vector<std::uint8_t>> write_text_section(std::vector<std::string> entryTexts,
                                                     const TextWriterOptions& options);

}  // namespace quillon
