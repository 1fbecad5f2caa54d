#pragma once
// The ring of the last entries an entry window showed, and stepping to the
// neighbouring headword. Window-free: the entry window owns one
// EntryHistory and passes what the book view holds to the stepping rules.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quillon {

inline constexpr int kHistorySize = 20;

struct EntryHistory;
void history_init(EntryHistory& h);

struct EntryHistory {
    EntryHistory() { history_init(*this); }

    std::int16_t oldest = 0;
    std::int16_t count = 0;
    std::int16_t newest = 0;
    // The slot reached by stepping back; equals `newest` after an addition.
    std::int16_t cursor = 0;
    std::array<std::int32_t, kHistorySize> items{};
};

// Records entry `n` after the newest item, whatever the cursor; a full ring
// drops its oldest item.
void history_add(EntryHistory& h, std::int32_t n);
// Steps the cursor one item back and returns that item, or -1 at the oldest.
std::int32_t history_back(EntryHistory& h);
int history_count(const EntryHistory& h);
void history_reset_cursor(EntryHistory& h);
// The newest item (-1 in an empty history).
std::int32_t history_newest(const EntryHistory& h);

// The items from the newest to the oldest, leaving the cursor where it is.
std::vector<std::int32_t> history_items(const EntryHistory& h);
// The History List's rows: the items from the newest to the oldest. Leaves
// the cursor at the newest item.
std::vector<std::int32_t> history_rows(EntryHistory& h);
// The entry of History List row `row` (0 the newest), or -1 when there is
// no such row. Leaves the cursor at the newest item.
std::int32_t history_row_entry(EntryHistory& h, int row);

// What Next Word and Previous Word read from the entry window's book.
struct WordStepInput {
    std::int32_t count = 0;     // headwords in the book
    std::int32_t shown = -1;    // the entry the window shows
    std::int32_t selected = 0;  // the selected row of the book's list
    // With a result list: its item count and the entry number of item i.
    bool hasResults = false;
    int resultCount = 0;
    std::function<std::int32_t(int item)> resultEntry;
};

struct WordStep {
    std::int32_t entry = -1;  // -1: nothing further
    // The row the list is to select, when the step moved in the result list.
    std::optional<std::int32_t> selectRow;
};

WordStep next_word_step(const WordStepInput& in);
WordStep previous_word_step(const WordStepInput& in);

}  // namespace quillon
