// Selecting a stretch of a text line given by its bytes without colour codes.
#include <gtest/gtest.h>

#include "entry_fixture.h"
#include "entryview/core/text_range.h"

namespace quillon {
namespace {

using testing::at;
using testing::make_view;
using testing::RecordingPort;

// Line 0 is "plain red text" in three runs (the middle one red); line 1 is
// "next".
constexpr const char* kColoured = "\x1b:plain \x02" "1red\x02" "0 text\x1b;next";

TEST(TextRange, BytesAreCountedOverTheLinesRuns) {
    EntryView v = make_view(kColoured, 400);
    ASSERT_EQ(v.run_count(), 4);
    struct Case {
        int line, start, length;
        bool found;
        std::uint32_t from, to;
    };
    const Case cases[] = {
        {0, 0, 5, true, at(0, 0), at(0, 5)},    // "plain"
        {0, 6, 3, true, at(1, 0), at(1, 3)},    // "red", the whole coloured run
        {0, 4, 6, true, at(0, 4), at(2, 1)},    // "n red " across three runs
        {0, 10, 4, true, at(2, 1), at(2, 5)},   // "text", at the line's end
        {1, 0, 4, true, at(3, 0), at(3, 4)},    // "next"
        {0, 11, 4, false, 0, 0},                // runs past the line
        {2, 0, 1, false, 0, 0},                 // no such line
        {0, -1, 2, false, 0, 0},
        {0, 2, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t from = 0, to = 0;
        EXPECT_EQ(line_range_positions(v, c.line, c.start, c.length, from, to), c.found)
            << c.line << ":" << c.start << "+" << c.length;
        if (c.found) {
            EXPECT_EQ(from, c.from) << c.start;
            EXPECT_EQ(to, c.to) << c.start;
        }
    }
}

TEST(TextRange, SelectingScrollsTheStretchIntoViewAndShowsIt) {
    // One text line broken into six display lines, two of them shown.
    EntryView v = make_view("\x1b:aaaa bbbb cccc dddd eeee ffff", 60, 2);
    RecordingPort port(v);
    select_first_word(v, port);
    ASSERT_TRUE(select_line_range(v, port, 0, 25, 4));
    port.flush();
    EXPECT_EQ(selected_text(v, 100), "ffff");
    EXPECT_GT(v.topLine, 0);
    EXPECT_TRUE(port.consistent());
    EXPECT_EQ(port.caretX, v.points.endX);
    // A stretch that is not there changes nothing.
    EntryView before = v;
    EXPECT_FALSE(select_line_range(v, port, 0, 40, 2));
    EXPECT_EQ(v.anchor, before.anchor);
    EXPECT_EQ(v.end, before.end);
}

}  // namespace
}  // namespace quillon
