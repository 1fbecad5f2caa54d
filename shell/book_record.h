#pragma once
// The open-books table: one book record per open book in one of 16 slots.
// Opening books fills a slot and closing the book's index window empties it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "shell/core/book_table.h"
#include "toolkit/types.h"

namespace quillon {

// One open book: the file it was opened from and what its header says.
struct BookRecord {
    // The book's index window; none until the book is attached and again
    // once that window is destroyed.
    tk::Win indexWindow = nullptr;
    // The name the book was opened by, relative to `directory` (at most 127
    // characters); once registered, without any drive part ("D:" and the
    // like).
    std::string fileName;
    // The directory the book was opened from.
    std::string directory;
    // The file as opened (directory and the name as given): the sections
    // are read from it.
    std::string path;
    std::string title;  // book code page, at most 19 bytes
    std::uint32_t infoOffset = 0;
    std::uint32_t indexOffset = 0;
    std::uint32_t textOffset = 0;
    std::uint32_t reserved = 0;
    std::uint16_t wordA = 0;
    std::uint16_t wordB = 0;
    short slot = -1;
    std::uint16_t byteOrder = 0;  // 1 when the header was byte-swapped
};

using OpenBooks = std::array<std::unique_ptr<BookRecord>, kBookSlotCount>;

}  // namespace quillon
