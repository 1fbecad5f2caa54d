/*
 * Checks the two ways of moving between entries: the history of entries shown, and the step to a
 * neighbouring word. The history tests fill an EntryHistory through history_add, move its cursor
 * with history_back or history_row_entry, and compare the lists read back, newest first. The step
 * tests build a WordStepInput and check the entry and row chosen from it. In both halves -1 means
 * there is no entry to go to.
 */
#include "entryview/core/entry_history.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillon {
namespace {

// Adds in the order given, so the last element becomes the newest entry and row 0.
EntryHistory history_of(const std::vector<std::int32_t>& shown) {
    EntryHistory h;
    history_init(h);
    for (std::int32_t n : shown) {
        history_add(h, n);
    }
    return h;
}

TEST(EntryHistory, ReturnToLastWalksBackAndANewEntryGoesAfterTheNewest) {
    EntryHistory h = history_of({1, 2, 3});
    EXPECT_EQ(history_back(h), 2);
    EXPECT_EQ(history_back(h), 1);
    EXPECT_EQ(history_back(h), -1);
    EXPECT_EQ(history_back(h), -1);

    // The cursor now rests on the oldest entry, 1. Adding must neither cut off 2 and 3 nor insert
    // beside the cursor, and it brings the cursor to the new entry, so the next step back gives 3.
    history_add(h, 4);
    EXPECT_EQ(history_items(h), (std::vector<std::int32_t>{4, 3, 2, 1}));
    EXPECT_EQ(history_rows(h), (std::vector<std::int32_t>{4, 3, 2, 1}));
    EXPECT_EQ(history_newest(h), 4);
    EXPECT_EQ(history_back(h), 3);
}

TEST(EntryHistory, TwentyOneEntriesLeaveTheLastTwenty) {
    EntryHistory h;
    history_init(h);
    for (std::int32_t n = 1; n <= 21; ++n) {
        history_add(h, n);
    }
    EXPECT_EQ(history_count(h), 20);
    std::vector<std::int32_t> rows = history_rows(h);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows.front(), 21);
    EXPECT_EQ(rows.back(), 2);
    // The ring keeps turning well past one lap.
    for (std::int32_t n = 22; n <= 65; ++n) {
        history_add(h, n);
    }
    rows = history_rows(h);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows.front(), 65);
    // Twenty entries ending at 65 begin at 65 - 19 = 46.
    EXPECT_EQ(rows.back(), 46);
    EXPECT_EQ(history_items(h), rows);
}

TEST(EntryHistory, EmptyAndSingleHistories) {
    EntryHistory h = history_of({});
    EXPECT_EQ(history_count(h), 0);
    EXPECT_EQ(history_newest(h), -1);
    EXPECT_EQ(history_back(h), -1);
    EXPECT_TRUE(history_rows(h).empty());
    EXPECT_EQ(history_row_entry(h, 0), -1);

    history_add(h, 7);
    EXPECT_EQ(history_count(h), 1);
    EXPECT_EQ(history_back(h), -1);
    EXPECT_EQ(history_rows(h), (std::vector<std::int32_t>{7}));

    // The same entry twice gives two equal items.
    history_add(h, 7);
    EXPECT_EQ(history_rows(h), (std::vector<std::int32_t>{7, 7}));
}

TEST(EntryHistory, GotoOnARowLeavesTheCursorAtTheNewest) {
    EntryHistory h = history_of({10, 11, 12, 13});
    history_back(h);  // a Return to Last before the list is opened
    // Rows count down from the newest: row 0 is 13, row 1 is 12, row 2 is 11. The earlier step
    // back had left the cursor on 12, so the next check shows that the cursor is moved.
    EXPECT_EQ(history_row_entry(h, 2), 11);
    EXPECT_EQ(h.cursor, h.newest);
    EXPECT_EQ(history_row_entry(h, 0), 13);
    EXPECT_EQ(history_row_entry(h, 3), 10);
    EXPECT_EQ(history_row_entry(h, 4), -1);
    EXPECT_EQ(history_row_entry(h, -1), -1);
}

WordStepInput plain(std::int32_t count, std::int32_t shown) {
    WordStepInput in;
    in.count = count;
    in.shown = shown;
    return in;
}

// The shown entry is the first result whatever row is selected, so a step that wrongly started
// from it would give a different answer.
WordStepInput with_results(std::vector<std::int32_t> entries, std::int32_t selected) {
    WordStepInput in;
    in.count = 100;
    in.shown = entries.empty() ? 0 : entries[0];
    in.selected = selected;
    in.hasResults = true;
    in.resultCount = static_cast<int>(entries.size());
    // Captures a copy, because the parameter is gone once the input is returned. The index is
    // unchecked: only rows 0 to resultCount - 1 may be asked for.
    in.resultEntry = [entries](int i) { return entries[static_cast<std::size_t>(i)]; };
    return in;
}

TEST(WordStep, NeighbouringHeadwordsStopAtTheEndsOfTheBook) {
    struct Case {
        std::int32_t count, shown, next, previous;
    } cases[] = {
        {5, 2, 3, 1}, {5, 4, -1, 3}, {5, 0, 1, -1}, {1, 0, -1, -1}, {0, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " shown " << c.shown);
        EXPECT_EQ(next_word_step(plain(c.count, c.shown)).entry, c.next);
        EXPECT_EQ(previous_word_step(plain(c.count, c.shown)).entry, c.previous);
        EXPECT_FALSE(next_word_step(plain(c.count, c.shown)).selectRow);
    }
}

TEST(WordStep, StepsThroughAResultListAndStopsAtItsEnds) {
    std::vector<std::int32_t> entries{40, 55, 71};
    // From row 1 the step goes to row 2, entry 71; the headword after the shown entry 40 would be
    // 41.
    WordStep step = next_word_step(with_results(entries, 1));
    EXPECT_EQ(step.entry, 71);
    EXPECT_EQ(step.selectRow, 2);
    // On the last row there is nothing further: no re-showing of the entry.
    EXPECT_EQ(next_word_step(with_results(entries, 2)).entry, -1);
    step = previous_word_step(with_results(entries, 1));
    EXPECT_EQ(step.entry, 40);
    EXPECT_EQ(step.selectRow, 0);
    EXPECT_EQ(previous_word_step(with_results(entries, 0)).entry, -1);
    // A selected row beyond the list (its row count kept from before).
    EXPECT_EQ(previous_word_step(with_results(entries, 9)).entry, -1);
    EXPECT_EQ(next_word_step(with_results(entries, 9)).entry, -1);
    // An empty result list does not fall back to the headwords, where entry 1 would follow 0.
    EXPECT_EQ(next_word_step(with_results({}, 0)).entry, -1);
}

}  // namespace
}  // namespace quillon
