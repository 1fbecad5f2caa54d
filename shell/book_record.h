#pragma once
// The open-books table: one book record per open book in one of 16 slots.
// Opening books fills a slot and closing the book's index window empties it.

#include <array>
#include <memory>

#include "toolkit/types.h"

namespace quillon {

constexpr int kBookSlots = 16;

// One open book. Opening books adds its file, sections and title; the shell
// itself needs only the book's index window.
struct BookRecord {
    tk::Win indexWindow = nullptr;
};

using OpenBooks = std::array<std::unique_ptr<BookRecord>, kBookSlots>;

}  // namespace quillon
