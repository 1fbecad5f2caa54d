/*
 * Checks the rules for a table of open books: which slot a new book takes, how its file name is
 * stored, where its window opens and how the Window menu lists it. The functions keep no state
 * between calls here, so each expectation follows from its arguments alone.
 */
#include "shell/core/book_table.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Builds a table in which only the listed slots are used; the value initialisation leaves the
// others free.
SlotUse slots(std::initializer_list<int> used) {
    SlotUse u{};
    for (int s : used) {
        u[s] = true;
    }
    return u;
}

TEST(BookTable, SlotsAreTakenLowestFirstAndCountedInSlotOrder) {
    EXPECT_EQ(lowest_free_slot(slots({})), 0);
    EXPECT_EQ(lowest_free_slot(slots({0, 1, 3})), 2);
    SlotUse all{};
    all.fill(true);
    EXPECT_EQ(lowest_free_slot(all), -1);

    SlotUse u = slots({0, 2, 5});
    // The ordinal counts used slots from 1 and skips free ones, so the third of slots 0, 2 and 5
    // is slot 5. An ordinal of 0 or past the last used slot gives -1.
    EXPECT_EQ(nth_used_slot(u, 1), 0);
    EXPECT_EQ(nth_used_slot(u, 2), 2);
    EXPECT_EQ(nth_used_slot(u, 3), 5);
    EXPECT_EQ(nth_used_slot(u, 4), -1);
    EXPECT_EQ(nth_used_slot(u, 0), -1);
}

TEST(BookTable, RegisteredNameLosesItsDrivePart) {
    struct Case {
        const char* given;
        const char* known;
    };
    // The name is cut after its last colon, unless the only colon stands first; "C:" leaves an
    // empty name.
    for (const Case& c : {Case{"D:DICT.VLX", "DICT.VLX"}, Case{"DICT.VLX", "DICT.VLX"},
                          Case{":DICT.VLX", ":DICT.VLX"},  // a ':' at position 0 stays
                          Case{"A:B:C.VLX", "C.VLX"}, Case{"C:", ""}}) {
        EXPECT_EQ(registered_file_name(c.given), c.known) << c.given;
    }
    EXPECT_EQ(clipped_file_name(std::string(130, 'x')), std::string(127, 'x'));
    EXPECT_EQ(clipped_file_name("short.vlx"), "short.vlx");
}

TEST(BookTable, ThirdBookCascadesTwoStepsDownAndRight) {
    CascadeRect r = cascade_rect(2, 24, 4, 15);
    // With these arguments the corner is at top 88 and left 28, and the window reaches bottom 343
    // and right 312.
    EXPECT_EQ(r.top, 40 + 2 * 24);
    EXPECT_EQ(r.left, 20 + 2 * 4);
    EXPECT_EQ(r.bottom, r.top + 17 * 15);
    EXPECT_EQ(r.right, r.left + 284);
}

TEST(BookTable, WindowMenuNumbersOpenBooksWithoutGaps) {
    auto none = window_menu_lines({});
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(none[0].id, 1025);
    EXPECT_EQ(none[0].text, "&Close All");
    EXPECT_FALSE(none[0].enabled);
    EXPECT_EQ(none[1].text, "&Save Settings");
    EXPECT_TRUE(none[1].enabled);

    auto three = window_menu_lines({"Alpha", "Beta", "Gamma"});
    // Three fixed lines come before the three books. The separator is there only when a book is
    // open, since the empty menu has two lines.
    ASSERT_EQ(three.size(), 6u);
    EXPECT_TRUE(three[0].enabled);
    EXPECT_TRUE(three[2].separator);
    EXPECT_EQ(three[3].id, 1028);
    EXPECT_EQ(three[3].text, "&Alpha\tCtrl+1");
    EXPECT_EQ(three[5].id, 1030);
    EXPECT_EQ(three[5].text, "&Gamma\tCtrl+3");

    // The tenth book is reached by Ctrl+0; the 11th to 16th by no key.
    std::vector<std::string> sixteen;
    for (int i = 1; i <= 16; ++i) {
        sixteen.push_back("B" + std::to_string(i));
    }
    auto all = window_menu_lines(sixteen);
    ASSERT_EQ(all.size(), 19u);
    // Index 3 is the first book, so 3 + 8 is the ninth.
    EXPECT_EQ(all[3 + 8].text, "&B9\tCtrl+9");
    EXPECT_EQ(all[3 + 9].text, "&B10\tCtrl+0");
    EXPECT_EQ(all[3 + 10].text, "&B11");
    EXPECT_EQ(all[3 + 15].text, "&B16");

    // An '&' of a title shows as itself.
    EXPECT_EQ(window_menu_lines({"Words & Phrases"})[3].text, "&Words && Phrases\tCtrl+1");
    // Each '&' is doubled on its own, so three become six.
    EXPECT_EQ(menu_text_of("&&A&"), "&&&&A&&");

    auto longTitle = window_menu_lines({std::string(200, 'T')});
    // The limit covers the whole line, including the leading '&'.
    EXPECT_EQ(longTitle[3].text.size(), 127u);

    // Ids 1028 to 1043 stand for books 1 to 16; the ids on either side give 0.
    EXPECT_EQ(window_book_number(1027), 0);
    EXPECT_EQ(window_book_number(1028), 1);
    EXPECT_EQ(window_book_number(1036), 9);  // Ctrl+9
    EXPECT_EQ(window_book_number(1043), 16);
    EXPECT_EQ(window_book_number(1044), 0);
}

}  // namespace
}  // namespace quillon
