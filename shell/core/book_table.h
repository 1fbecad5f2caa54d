#pragma once
// The arithmetic of the open-books table, without windows: which slot a new
// book takes, the name a registered book is known by, where its index window
// cascades to, and the items of the Window menu.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "resources/ids.h"

namespace quillon {

inline constexpr int kBookSlotCount = 16;
inline constexpr std::size_t kBookFileNameMax = 127;
inline constexpr std::size_t kBookDirectoryMax = 67;

// Which slots hold a book.
using SlotUse = std::array<bool, kBookSlotCount>;

// The lowest empty slot, or -1 when all are taken.
int lowest_free_slot(const SlotUse& used);
// The slot of the n-th open book (n from 1, counted in slot order), or -1.
int nth_used_slot(const SlotUse& used, int n);

// A name given for opening, cut to the 127 characters the record holds.
std::string clipped_file_name(std::string_view name);
// The name a registered book is known by: everything up to and including
// the last ':' at position 1 or later removed ("D:DICT.VLX" gives
// "DICT.VLX").
std::string registered_file_name(std::string_view name);

struct CascadeRect {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};
// The index window of a book opened while `openBefore` books are open:
// V is the caption plus sizing-frame height, H the sizing-frame width.
CascadeRect cascade_rect(int openBefore, int captionAndFrameHeight, int frameWidth, int lineHeight);

static_assert(cmd::kLastBookWindow == cmd::kFirstBookWindow + kBookSlotCount - 1);

struct WindowMenuLine {
    int id = 0;
    std::string text;
    bool enabled = true;
    bool separator = false;
};
// The Window menu for the open books' display titles in slot order. Each
// book's line names the key that reaches it: Ctrl+1 to Ctrl+9 for the first
// nine, Ctrl+0 for the tenth, none for the others.
std::vector<WindowMenuLine> window_menu_lines(const std::vector<std::string>& titles);
// `text` for a menu item: every '&' doubled, so that it shows as itself and
// not as the mark of the next letter.
std::string menu_text_of(std::string_view text);
// For a command of the Window menu's book items, the n of
// the n-th open book it names; 0 for any other command.
int window_book_number(int command);

}  // namespace quillon
