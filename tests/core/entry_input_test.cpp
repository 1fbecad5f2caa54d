#include <gtest/gtest.h>

#include <random>

#include "entry_fixture.h"

namespace quillon {
namespace {

using testing::at;
using testing::make_view;
using testing::mid_x;
using testing::mid_y;
using testing::RecordingPort;

// Run 0 "hello world, again" (text line 0), run 1 "second line here".
constexpr const char* kTwoLines = "\x1b:hello world, again\x1b;second line here";
// One text line in six display lines: "aaaa" .. "ffff".
constexpr const char* kSixLines = "\x1b:aaaa bbbb cccc dddd eeee ffff";

struct Shown {
    EntryView v;
    RecordingPort port{v};
    explicit Shown(const char* stored, int width = 400, int rows = 10)
        : v(make_view(stored, width, rows)) {
        select_first_word(v, port);
    }
    void key(int code, bool shift = false, bool control = false) {
        entry_key(v, port, code, shift, control);
        port.flush();
    }
    void mouse(MouseEvent e, int y, int x, bool shift = false) {
        entry_mouse(v, port, tracking, e, y, x, shift);
    }
    void click(int y, int x, bool shift = false) {
        mouse(MouseEvent::Press, y, x, shift);
        mouse(MouseEvent::Release, y, x, shift);
    }
    void double_click(int y, int x) {
        click(y, x);
        mouse(MouseEvent::Double, y, x);
        mouse(MouseEvent::Release, y, x);
    }
    std::string text() const { return selected_text(v, 256); }
    // Sets the selection and repaints, as showing an entry does.
    void set(std::uint32_t anchor, std::uint32_t end) {
        v.anchor = anchor;
        v.end = end;
        port.pendingFull = true;
        port.flush();
    }
    MouseTracking tracking;
};

TEST(EntryMouse, FirstWordIsSelectedWhenShown) {
    Shown s(kTwoLines);
    EXPECT_EQ(s.text(), "hello");
    EXPECT_EQ(s.port.columns_on(0), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(s.port.caretX, testing::kTextLeft + 50);
    EXPECT_EQ(s.port.caretY, 16);  // baseline: line height less the descent
}

TEST(EntryMouse, ClickLeftOfTheTextPutsTheCaretAtTheLineStart) {
    Shown s(kTwoLines);
    s.click(mid_y(s.v, 1), 3);
    EXPECT_EQ(s.v.anchor, at(1, 0));
    EXPECT_EQ(s.v.end, at(1, 0));
    EXPECT_TRUE(s.port.inverted.empty());
    EXPECT_EQ(s.port.caretX, testing::kTextLeft);
    EXPECT_EQ(s.port.caretY, 36);
    EXPECT_FALSE(s.port.captured);
    EXPECT_EQ(s.text(), "s");  // Find Selection would look up the byte there
}

TEST(EntryMouse, DoubleClickSelectsTheWord) {
    Shown s(kTwoLines);
    s.double_click(mid_y(s.v, 0), mid_x(8));
    EXPECT_EQ(s.text(), "world");
    EXPECT_EQ(s.port.columns_on(0), (std::vector<int>{6, 7, 8, 9, 10}));
    EXPECT_EQ(s.port.caretX, testing::kTextLeft + 110);
    s.double_click(mid_y(s.v, 0), mid_x(12));  // the space after the comma
    EXPECT_EQ(s.text(), "world");
    s.double_click(mid_y(s.v, 0), mid_x(5));
    EXPECT_EQ(s.text(), "hello");
    EXPECT_TRUE(s.port.consistent());
}

TEST(EntryMouse, ShiftClickExtendsFromTheOldStart) {
    Shown s(kTwoLines);
    s.double_click(mid_y(s.v, 0), mid_x(8));  // "world"
    s.click(mid_y(s.v, 1), mid_x(3), true);
    EXPECT_EQ(s.v.anchor, at(0, 6));
    EXPECT_EQ(s.v.end, at(1, 3));
    EXPECT_EQ(s.text(), "world, again\r\nsec");
    EXPECT_EQ(s.port.columns_on(1), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(s.port.consistent());
}

TEST(EntryMouse, DragAcrossTextLines) {
    Shown s(kTwoLines);
    s.mouse(MouseEvent::Press, mid_y(s.v, 0), mid_x(13));
    s.mouse(MouseEvent::Move, mid_y(s.v, 0), mid_x(15));
    s.mouse(MouseEvent::Move, mid_y(s.v, 1), mid_x(2));
    EXPECT_TRUE(s.port.consistent());
    s.mouse(MouseEvent::Move, mid_y(s.v, 1), mid_x(6));
    s.mouse(MouseEvent::Release, mid_y(s.v, 1), mid_x(6));
    EXPECT_EQ(s.text(), "again\r\nsecond");
    EXPECT_TRUE(s.port.consistent());
    EXPECT_EQ(s.port.columns_on(1), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(EntryMouse, ReleaseAwayFromTheLastMoveKeepsTheHighlightRight) {
    Shown s(kTwoLines);
    s.mouse(MouseEvent::Press, mid_y(s.v, 0), mid_x(0));
    s.mouse(MouseEvent::Move, mid_y(s.v, 0), mid_x(3));
    s.mouse(MouseEvent::Release, mid_y(s.v, 0), mid_x(7));
    EXPECT_EQ(s.text(), "hello w");
    EXPECT_TRUE(s.port.consistent());
}

TEST(EntryMouse, DraggingBelowScrollsUntilTheLastLine) {
    Shown s(kSixLines, 120, 3);
    ASSERT_EQ(s.v.lineCount, 6);
    s.mouse(MouseEvent::Press, mid_y(s.v, 0), mid_x(1));
    const int below = 3 * testing::kLineHeight + 5;
    for (int i = 0; i < 5; ++i)
        s.mouse(MouseEvent::Move, below, mid_x(2));
    EXPECT_EQ(s.port.scrolled, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(s.v.topLine, 3);
    EXPECT_TRUE(s.port.consistent());
    s.mouse(MouseEvent::Release, below, mid_x(2));
    EXPECT_EQ(s.v.end, at(0, 27));
    EXPECT_EQ(s.text(), "aaa bbbb cccc dddd eeee ff");
    EXPECT_TRUE(s.port.consistent());
}

TEST(EntryMouse, DraggingAboveScrollsUpOneLinePerMove) {
    Shown s(kSixLines, 120, 3);
    s.v.topLine = 3;
    s.mouse(MouseEvent::Press, mid_y(s.v, 4), mid_x(2));
    s.mouse(MouseEvent::Move, -25, mid_x(1));
    s.mouse(MouseEvent::Move, -25, mid_x(1));
    EXPECT_EQ(s.port.scrolled, (std::vector<int>{-1, -1}));
    EXPECT_EQ(s.v.topLine, 1);
    EXPECT_TRUE(s.port.consistent());
    s.mouse(MouseEvent::Move, -25, mid_x(1));
    s.mouse(MouseEvent::Move, -25, mid_x(1));
    s.mouse(MouseEvent::Move, -25, mid_x(1));  // at the top: no more
    EXPECT_EQ(s.v.topLine, 0);
    s.mouse(MouseEvent::Release, -25, mid_x(1));
    EXPECT_EQ(s.v.anchor, at(0, 22));
    EXPECT_EQ(s.v.end, at(0, 1));
    EXPECT_EQ(s.text(), "aaa bbbb cccc dddd ee");
    EXPECT_TRUE(s.port.consistent());
}

TEST(EntryKeys, RightAndLeft) {
    Shown s(kTwoLines);  // "hello" selected
    s.key(key::kRight);
    EXPECT_EQ(s.v.end, at(0, 6));
    EXPECT_EQ(s.v.anchor, s.v.end);
    s.key(key::kRight, true);
    s.key(key::kRight, true);
    EXPECT_EQ(s.v.anchor, at(0, 6));
    EXPECT_EQ(s.text(), "wo");
    EXPECT_TRUE(s.port.consistent());

    s.set(at(1, 0), at(1, 0));
    s.key(key::kLeft);  // first byte of a run: to the previous run's last byte
    EXPECT_EQ(s.v.end, at(0, 17));
    s.set(at(0, 0), at(0, 0));
    s.key(key::kLeft);  // the very start: nothing moves
    EXPECT_EQ(s.v.end, at(0, 0));

    s.set(at(1, 15), at(1, 15));
    s.key(key::kRight);  // the last byte of the last run: to the end of the text
    EXPECT_EQ(s.v.end, at(2, 0));
    s.key(key::kRight);
    EXPECT_EQ(s.v.end, at(2, 0));
    EXPECT_EQ(s.port.menuUpdates, 7);
}

TEST(EntryKeys, UpAndDown) {
    Shown s(kTwoLines);
    s.key(key::kUp);  // on the first line: stays there
    EXPECT_EQ(display_line_of(s.v, s.v.end), 0);
    s.set(at(0, 3), at(0, 3));
    s.key(key::kDown);
    EXPECT_EQ(s.v.end, at(1, 3));
    EXPECT_EQ(s.v.anchor, s.v.end);
    const std::uint32_t before = s.v.end;
    s.key(key::kDown);  // the end is on the last line: ignored
    EXPECT_EQ(s.v.end, before);

    // Shift+Up and Shift+Down both move the end and keep the anchor: again
    // and again, without alternating, and a plain key after them moves from
    // the end by one line.
    s.set(at(1, 2), at(1, 5));
    s.key(key::kUp, true);
    EXPECT_EQ(s.v.anchor, at(1, 2));
    EXPECT_EQ(s.v.end, at(0, 5));
    EXPECT_EQ(s.text(), " world, again\r\nse");
    s.key(key::kUp, true);  // on the first line: stays
    EXPECT_EQ(s.v.end, at(0, 5));
    EXPECT_EQ(s.text(), " world, again\r\nse");
    s.key(key::kDown, true);
    EXPECT_EQ(s.v.end, at(1, 5));
    EXPECT_EQ(s.text(), "con");
    s.key(key::kUp, true);
    s.key(key::kDown);
    EXPECT_EQ(s.v.end, at(1, 5));
    EXPECT_EQ(s.v.anchor, s.v.end);
    EXPECT_TRUE(s.port.consistent());
}

TEST(EntryKeys, UpAndDownKeepTheColumnAndShiftDownGoesOn) {
    Shown s(kSixLines, 120, 10);  // "aaaa" .. "ffff", one display line each
    s.set(at(0, 2), at(0, 2));
    s.key(key::kDown);
    s.key(key::kDown);
    EXPECT_EQ(s.v.end, at(0, 12));
    s.key(key::kUp);
    s.key(key::kUp);
    EXPECT_EQ(s.v.end, at(0, 2));
    s.key(key::kDown, true);
    s.key(key::kDown, true);
    EXPECT_EQ(s.v.anchor, at(0, 2));
    EXPECT_EQ(s.v.end, at(0, 12));
    EXPECT_EQ(s.text(), "aa bbbb cc");
    EXPECT_TRUE(s.port.consistent());
}

TEST(EntryKeys, UpAndDownBringTheEndIntoView) {
    Shown s(kSixLines, 120, 2);
    s.v.topLine = 2;
    s.set(at(0, 11), at(0, 11));  // line 2, "cccc"
    s.key(key::kUp);
    EXPECT_EQ(display_line_of(s.v, s.v.end), 1);
    EXPECT_EQ(s.v.topLine, 1);
    s.key(key::kDown);
    s.key(key::kDown);
    s.key(key::kDown);
    EXPECT_EQ(display_line_of(s.v, s.v.end), 4);
    EXPECT_EQ(s.v.topLine, 3);  // the end's line is the last row shown
    EXPECT_TRUE(s.port.consistent());
}

TEST(EntryKeys, UpAndDownKeepTheColumnAcrossShortLines) {
    // "aaaaaaaa" | "bb" | "cccccccc": Down, Down from column 6 comes back
    // to column 6 on the third line, past the short one.
    Shown s("\x1b:aaaaaaaa\x1b;bb\x1b;cccccccc");
    s.set(at(0, 6), at(0, 6));
    s.key(key::kDown);
    EXPECT_EQ(s.v.end, at(1, 2));
    s.key(key::kDown);
    EXPECT_EQ(s.v.end, at(2, 6));
    s.key(key::kUp);
    s.key(key::kUp);
    EXPECT_EQ(s.v.end, at(0, 6));
    EXPECT_EQ(s.port.caretX, testing::kTextLeft + 60);
}

TEST(EntryKeys, CtrlArrowsSelectWords) {
    Shown s(kTwoLines);
    s.key(key::kCtrlRight);
    EXPECT_EQ(s.text(), "world");
    s.key(key::kRight, false, true);  // Right with Ctrl acts as Ctrl+Right
    EXPECT_EQ(s.text(), "again");
    s.key(key::kCtrlRight);  // on into the next run
    EXPECT_EQ(s.text(), "second");
    s.set(at(0, 13), at(0, 18));
    s.key(key::kCtrlLeft);
    EXPECT_EQ(s.text(), "world");
    s.key(key::kLeft, false, true);
    EXPECT_EQ(s.text(), "hello");
    s.key(key::kLeft, false, true);  // no word before the first
    EXPECT_EQ(s.text(), "hello");
    s.key(key::kCtrlRight);
    s.key(key::kCtrlRight, true);  // with Shift, from the old anchor
    EXPECT_EQ(s.v.anchor, at(0, 6));
    EXPECT_EQ(s.text(), "world, again");
    EXPECT_TRUE(s.port.consistent());

    s.key(key::kDown, false, true);  // the word below the end
    EXPECT_EQ(s.text(), "here");
    s.key(key::kUp, false, true);  // and above it
    EXPECT_EQ(s.text(), "again");
    s.set(at(1, 0), at(1, 6));
    s.key(key::kUp, true, true);  // with Shift: from the old anchor to the word
    EXPECT_EQ(s.v.anchor, at(1, 0));
    EXPECT_EQ(s.v.end, at(0, 0));
    EXPECT_EQ(s.text(), "hello world, again\r\n");
}

TEST(EntryKeys, HomeAndEnd) {
    Shown s(kTwoLines);
    s.key(key::kCtrlRight);  // "world"
    s.key(key::kHome, true);
    // The anchor goes to the very start; the end stays.
    EXPECT_EQ(s.v.anchor, at(0, 0));
    EXPECT_EQ(s.v.end, at(0, 11));
    EXPECT_EQ(s.text(), "hello world");
    EXPECT_EQ(s.v.topLine, 0);
    s.key(key::kEnd);
    EXPECT_EQ(s.v.end, at(1, 16));
    EXPECT_EQ(s.v.anchor, s.v.end);
    s.key(key::kCtrlHome);
    EXPECT_EQ(s.v.anchor, at(0, 0));
    EXPECT_EQ(s.v.end, at(0, 0));
    EXPECT_EQ(s.port.caretX, testing::kTextLeft);
    s.key(key::kCtrlEnd, true);
    EXPECT_EQ(s.v.anchor, at(0, 0));
    EXPECT_EQ(s.text(), "hello world, again\r\nsecond line here");
    EXPECT_TRUE(s.port.consistent());
    // Home then Shift+End: all of a one-line entry.
    Shown one("\x1b:House");
    one.key(key::kHome);
    one.key(key::kEnd, true);
    EXPECT_EQ(one.text(), "House");
}

TEST(EntryKeys, EndOfALongEntryScrollsToItsLastLine) {
    Shown s(kSixLines, 120, 2);
    s.key(key::kEnd);
    EXPECT_EQ(s.v.topLine, 4);
    EXPECT_GT(s.port.topSets, 0);
    s.key(key::kHome);
    EXPECT_EQ(s.v.topLine, 0);
}

TEST(EntryKeys, PagesScrollAndLeaveTheSelection) {
    Shown s(kSixLines, 120, 2);
    struct Step {
        int code;
        int top;
    };
    for (const Step& st :
         {Step{key::kPageDown, 2}, Step{key::kPageDown, 4}, Step{key::kPageDown, 4},
          Step{key::kPageUp, 2}, Step{'x', 2}, Step{27, 2}, Step{key::kPageUp, 0}}) {
        s.key(st.code);
        EXPECT_EQ(s.text(), "aaaa") << st.code;
        EXPECT_EQ(s.v.topLine, st.top) << st.code;
        EXPECT_TRUE(s.port.consistent()) << st.code;
        // The caret stays with the selection's end, out of view if need be.
        EXPECT_EQ(s.port.caretX, testing::kTextLeft + 40);
        EXPECT_EQ(s.port.caretY, (1 - s.v.topLine) * testing::kLineHeight - 4);
    }
}

TEST(EntryKeys, EnterLooksUpTheSelection) {
    Shown s(kTwoLines);
    s.key(key::kEnter);
    s.set(at(0, 7), at(0, 7));  // an empty selection: the byte at the caret
    s.key(key::kEnter);
    EXPECT_EQ(s.port.lookedUp, (std::vector<std::string>{"hello", "o"}));
    EXPECT_TRUE(s.port.consistent());
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// Random entries (escape pairs, colour codes, spaces, punctuation, empty
// lines) at random widths, under random keys and mouse input: positions stay
// inside the text and what shows stays what the stored points invert.
TEST(EntryInput, RandomInputKeepsPositionsInsideAndTheHighlightTrue) {
    std::mt19937 rng(6);
    const std::string alphabet =
        "ab c,.{}\x02"
        "1\x02"
        "4\xb1\xb2\x1b:;  xyz";
    const int keys[] = {key::kEnter,   key::kUp,       key::kDown,      key::kRight, key::kLeft,
                        key::kPageUp,  key::kPageDown, key::kHome,      key::kEnd,   key::kCtrlHome,
                        key::kCtrlEnd, key::kCtrlLeft, key::kCtrlRight, 'q'};
    for (int round = 0; round < 150; ++round) {
        std::string stored = "\x1b:";
        const int length = static_cast<int>(rng() % 120);
        for (int i = 0; i < length; ++i)
            stored += alphabet[rng() % alphabet.size()];
        Shown s(stored.c_str(), 60 + static_cast<int>(rng() % 200),
                1 + static_cast<int>(rng() % 4));
        for (int step = 0; step < 40; ++step) {
            const int what = static_cast<int>(rng() % 6);
            const int y = static_cast<int>(rng() % 140) - 30;
            const int x = static_cast<int>(rng() % 300) - 10;
            if (what < 3) {
                s.key(keys[rng() % std::size(keys)], rng() % 2, rng() % 2);
            } else if (what == 3) {
                s.click(y, x, rng() % 2);
            } else if (what == 4) {
                s.double_click(y, x);
            } else {
                s.mouse(MouseEvent::Press, y, x);
                s.mouse(MouseEvent::Move, y + 50, x);
                s.mouse(MouseEvent::Release, y + 50, x + 7);
            }
            s.port.flush();
            ASSERT_TRUE(s.port.consistent()) << "round " << round << " step " << step;
            for (std::uint32_t p : {s.v.anchor, s.v.end}) {
                ASSERT_LE(position_run(p), s.v.run_count());
                ASSERT_LE(position_offset(p), std::max(1, s.v.run_length(position_run(p))));
            }
            ASSERT_GE(s.v.topLine, 0);
            ASSERT_LE(s.v.topLine, s.v.topLineLimit);
            ASSERT_LE(selected_text(s.v, 50).size(), 52u);
        }
    }
}

}  // namespace
}  // namespace quillon
