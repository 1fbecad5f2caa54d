// The entry as one text for assistive technology: labels, tabs and line
// breaks around the runs, and positions mapped to offsets and back.
#include <gtest/gtest.h>

#include "entry_fixture.h"
#include "entryview/core/entry_access_text.h"

namespace quillon::testing {
namespace {

TEST(EntryAccessText, EachLineIsItsLabelATabAndItsText) {
    EntryView v = make_view(
        "\x1b"
        "Afirst words\x1b:second\x1b"
        "9third",
        500);
    EntryAccessText t = build_entry_access_text(v);
    // Label 8 is "ab", label 1 "one", label 0 has no text.
    EXPECT_EQ(t.text, "ab\tfirst words\none\tsecond\n\tthird");
    ASSERT_EQ(t.lineStart, (std::vector<int>{0, 15, 26}));
    EXPECT_EQ(access_offset(t, text_position(0, 0)), 3);
    EXPECT_EQ(access_offset(t, text_position(0, 5)), 8);
    EXPECT_EQ(access_offset(t, text_position(1, 0)), 19);
    // An offset past a run's end is held to it; a run past the last is the
    // text's end.
    EXPECT_EQ(access_offset(t, text_position(1, 999)), 25);
    EXPECT_EQ(access_offset(t, text_position(40, 0)), static_cast<int>(t.text.size()));
}

TEST(EntryAccessText, OffsetsOutsideRunsStandForTheNextRun) {
    EntryView v = make_view(
        "\x1b"
        "Afirst\x1b:second",
        500);
    EntryAccessText t = build_entry_access_text(v);
    ASSERT_EQ(t.text, "ab\tfirst\none\tsecond");
    struct Case {
        int offset;
        std::uint32_t pos;
        int run;
    };
    const Case cases[] = {
        {-5, text_position(0, 0), -1},  // before the text
        {0, text_position(0, 0), -1},   // in the label
        {2, text_position(0, 0), -1},   // the tab
        {3, text_position(0, 0), 0},   {7, text_position(0, 4), 0},
        {8, text_position(0, 5), -1},   // the line break: the end of "first"
        {10, text_position(1, 0), -1},  // in the next label
        {13, text_position(1, 0), 1},  {18, text_position(1, 5), 1},
        {19, text_position(1, 6), -1}, {99, text_position(1, 6), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(access_position(t, c.offset), c.pos) << "offset " << c.offset;
        EXPECT_EQ(access_run_at(t, c.offset), c.run) << "offset " << c.offset;
    }
}

// Colour runs split a line; every position of every run comes back from its
// offset.
TEST(EntryAccessText, EveryPositionRoundTripsThroughItsOffset) {
    EntryView v = make_view(
        "\x1b"
        "Aone {big} word \x02"
        "1red\x02"
        "0 end\x1b:two",
        500);
    EntryAccessText t = build_entry_access_text(v);
    ASSERT_GE(v.run_count(), 4);
    for (int r = 0; r < v.run_count(); ++r) {
        for (int o = 0; o <= v.run_length(r); ++o) {
            std::uint32_t pos = text_position(r, o);
            int off = access_offset(t, pos);
            std::uint32_t back = access_position(t, off);
            // A run's end and the next run's start on the same line are one
            // offset: either stands for it.
            if (back != pos) {
                EXPECT_EQ(o, v.run_length(r));
                EXPECT_EQ(back, text_position(r + 1, 0));
            }
            if (o < v.run_length(r)) {
                EXPECT_EQ(access_run_at(t, off), r);
                EXPECT_EQ(t.text[static_cast<std::size_t>(off)], v.run_bytes(r)[o]);
            }
        }
    }
    EXPECT_EQ(t.text.find('\x02'), std::string::npos);
}

TEST(EntryAccessText, AnEmptyViewIsAnEmptyText) {
    EntryView v;
    EntryAccessText t = build_entry_access_text(v);
    EXPECT_TRUE(t.text.empty());
    EXPECT_EQ(access_position(t, 5), text_position(0, 0));
    EXPECT_EQ(access_offset(t, text_position(0, 0)), 0);
}

}  // namespace
}  // namespace quillon::testing
