/*
 * Works out slots, names, window positions and menu lines from its arguments alone, keeping no
 * state. A Window menu command becomes a book number counted from 1, which is the form
 * nth_used_slot takes to find the slot.
 */
#include "shell/core/book_table.h"

namespace quillon {

int lowest_free_slot(const SlotUse& used) {
    for (int slot = 0; slot < kBookSlotCount; ++slot) {
        if (!used[slot]) {
            return slot;
        }
    }
    return -1;
}

int nth_used_slot(const SlotUse& used, int n) {
    if (n < 1) {
        return -1;
    }
    for (int slot = 0; slot < kBookSlotCount; ++slot) {
        // Empty slots do not lower n. With slots 0, 2 and 5 used and n = 2, slot 0 leaves 1 and
        // slot 2 is returned.
        if (used[slot] && --n == 0) {
            return slot;
        }
    }
    return -1;
}

std::string clipped_file_name(std::string_view name) {
    return std::string(name.substr(0, kBookFileNameMax));
}

std::string registered_file_name(std::string_view name) {
    std::size_t colon = name.rfind(':');
    // A colon in first position is kept, so ":X" stays whole, while "A:B:C" gives "C".
    if (colon == std::string_view::npos || colon < 1) {
        return std::string(name);
    }
    return std::string(name.substr(colon + 1));
}

// With two books open, heights of 20 and 16 and a frame width of 4, top is 80, left 28, bottom 352
// and right 312.
CascadeRect cascade_rect(int openBefore, int captionAndFrameHeight, int frameWidth,
                         int lineHeight) {
    CascadeRect r;
    r.top = 40 + openBefore * captionAndFrameHeight;
    r.left = 20 + openBefore * frameWidth;
    r.bottom = r.top + 17 * lineHeight;
    r.right = r.left + 284;
    return r;
}

std::vector<WindowMenuLine> window_menu_lines(const std::vector<std::string>& titles) {
    std::vector<WindowMenuLine> lines;
    const bool any = !titles.empty();
    lines.push_back({cmd::kCloseAll, "&Close All", any, false});
    lines.push_back({cmd::kSaveSettings, "&Save Settings", true, false});
    if (any) {
        lines.push_back({cmd::kWindowSeparator, "", true, true});
    }
    // The bound on j keeps the ids below within the command range that window_book_number accepts.
    for (std::size_t j = 0; j < titles.size() && j < kBookSlotCount; ++j) {
        std::string text = "&" + menu_text_of(titles[j]);
        // The accelerators are Ctrl+1 to Ctrl+9 and Ctrl+0.
        if (j < 10) {
            text += "\tCtrl+" + std::to_string((j + 1) % 10);
        }
        if (text.size() > 127) {
            text.resize(127);
        }
        lines.push_back(
            {cmd::kFirstBookWindow + static_cast<int>(j), std::move(text), true, false});
    }
    return lines;
}

std::string menu_text_of(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '&') {
            out += '&';
        }
    }
    return out;
}

// The result 0 can stand for "not a book item" because book numbers start at 1.
int window_book_number(int command) {
    if (command < cmd::kFirstBookWindow || command > cmd::kLastBookWindow) {
        return 0;
    }
    return command - cmd::kFirstBookWindow + 1;
}

}  // namespace quillon
