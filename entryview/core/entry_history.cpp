/*
 * Keeps recent entry numbers in a fixed ring with a cursor for walking back, and works out which
 * entry a step to a neighbouring headword reaches. Adding moves the newest slot, and the oldest
 * too once the ring is full; walking back moves only the cursor. history_rows and
 * history_row_entry borrow that same cursor, so calling them ends a walk in progress. The step
 * functions do not touch the ring.
 */
#include "entryview/core/entry_history.h"

namespace quillon {

namespace {

std::int16_t ring_next(std::int16_t slot) {
    return static_cast<std::int16_t>((slot + 1) % kHistorySize);
}

std::int16_t ring_previous(std::int16_t slot) {
    // Adding the size first keeps the dividend from going negative: slot 0 gives 19.
    return static_cast<std::int16_t>((slot + kHistorySize - 1) % kHistorySize);
}

}  // namespace

void history_init(EntryHistory& h) {
    h.oldest = 0;
    h.count = 0;
    h.newest = 0;
    h.cursor = 0;
    h.items.fill(-1);
}

void history_add(EntryHistory& h, std::int32_t n) {
    if (h.count == 0) {
        h.count = 1;
        // The first item fills the current newest slot without advancing, so oldest and newest
        // coincide.
        h.cursor = h.newest;
    } else {
        if (h.count < kHistorySize) {
            ++h.count;
        } else {
            // In a full ring the next slot is the oldest item's. With oldest 0 and newest 19, an
            // addition makes oldest 1 and overwrites slot 0.
            h.oldest = ring_next(h.oldest);
        }
        h.newest = ring_next(h.newest);
        h.cursor = h.newest;
    }
    h.items[static_cast<std::size_t>(h.cursor)] = n;
}

std::int32_t history_back(EntryHistory& h) {
    // Also covers an empty ring, where both slots are equal.
    if (h.cursor == h.oldest) {
        return -1;
    }
    h.cursor = ring_previous(h.cursor);
    return h.items[static_cast<std::size_t>(h.cursor)];
}

int history_count(const EntryHistory& h) {
    return h.count;
}

void history_reset_cursor(EntryHistory& h) {
    h.cursor = h.newest;
}

std::int32_t history_newest(const EntryHistory& h) {
    return h.count == 0 ? -1 : h.items[static_cast<std::size_t>(h.newest)];
}

std::vector<std::int32_t> history_items(const EntryHistory& h) {
    std::vector<std::int32_t> items;
    std::int16_t slot = h.newest;
    // Counts items rather than watching for -1, and walks a local slot so the ring can stay const.
    for (int i = 0; i < h.count; ++i) {
        items.push_back(h.items[static_cast<std::size_t>(slot)]);
        slot = ring_previous(slot);
    }
    return items;
}

std::vector<std::int32_t> history_rows(EntryHistory& h) {
    std::vector<std::int32_t> rows;
    history_reset_cursor(h);
    if (h.count > 0) {
        // -1 ends the walk, so a stored -1 would cut the list short.
        for (std::int32_t n = history_newest(h); n != -1; n = history_back(h)) {
            rows.push_back(n);
        }
    }
    history_reset_cursor(h);
    return rows;
}

std::int32_t history_row_entry(EntryHistory& h, int row) {
    if (row < 0 || row >= h.count) {
        return -1;
    }
    history_reset_cursor(h);
    std::int32_t n = history_newest(h);
    // Since row is below count, these steps cannot run past the oldest item.
    for (int i = 0; i < row; ++i) {
        n = history_back(h);
    }
    history_reset_cursor(h);
    return n;
}

WordStep next_word_step(const WordStepInput& in) {
    WordStep out;
    if (in.hasResults) {
        int item = in.selected + 1;
        // A selected row of -1 passes and leads to row 0.
        if (in.selected >= in.count || item < 0 || item >= in.resultCount || !in.resultEntry) {
            return out;
        }
        std::int32_t e = in.resultEntry(item);
        if (e < 0) {
            return out;
        }
        out.entry = e;
        out.selectRow = item;
    } else {
        out.entry = in.shown + 1;
    }
    if (out.entry >= in.count || out.entry < 0) {
        // A fresh result also discards a selectRow set above, so the list does not move without an
        // entry.
        return WordStep{};
    }
    return out;
}

WordStep previous_word_step(const WordStepInput& in) {
    WordStep out;
    if (in.hasResults) {
        int item = in.selected - 1;
        // The first row has nothing before it, so the step ends there.
        if (in.selected <= 0 || item >= in.resultCount || !in.resultEntry) {
            return out;
        }
        out.entry = in.resultEntry(item);
        out.selectRow = item;
    } else {
        out.entry = in.shown - 1;
    }
    // Catches a negative result entry as well as stepping back from entry 0.
    if (out.entry < 0 || out.entry >= in.count) {
        return WordStep{};
    }
    return out;
}

}  // namespace quillon
