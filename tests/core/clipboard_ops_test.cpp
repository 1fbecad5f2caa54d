/*
 * Checks copying to and pasting from the clipboard through a ClipboardPort, with a fake that can
 * fail at one chosen step. Copying opens, empties, reserves, puts and closes, and the tests look
 * at what is left on the clipboard and which messages the user saw. Pasting hands the text to a
 * search callback and leaves the clipboard's contents alone. Whatever fails, the clipboard must
 * not stay open.
 */
#include "entryview/core/clipboard_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

// A clipboard that fails at one named step and records what happened.
class FakeClipboard : public ClipboardPort {
  public:
    // Holds the name of the step that is to fail; left empty it matches no step, so all succeed.
    std::string failAt;
    std::optional<std::string> held = std::string("old");
    bool isOpen = false;
    std::vector<std::string> boxes;

    // The short circuit leaves isOpen false when opening fails.
    bool open() override { return step("open") && (isOpen = true); }
    bool empty() override {
        if (!step("empty")) {
            return false;
        }
        held.reset();
        return true;
    }
    bool reserve(std::size_t) override { return step("reserve"); }
    bool put_text(const std::string& bytes) override {
        if (!step("put")) {
            return false;
        }
        held = bytes;
        return true;
    }
    std::optional<std::string> text() override { return held; }
    bool close() override {
        // Cleared before the step can fail, so isOpen shows whether close was called, not whether
        // it succeeded.
        isOpen = false;
        return step("close");
    }
    void error_box(const std::string& message) override { boxes.push_back(message); }

  private:
    bool step(const std::string& name) const { return failAt != name; }
};

TEST(ClipboardCopy, AWholeLargeSelectionArrivesCutOnlyAtANul) {
    std::string big;
    for (int i = 0; big.size() < 9000; ++i) {
        big += "line " + std::to_string(i) + "\r\n";
    }
    FakeClipboard clip;
    bool noMemory = false;
    copy_selection(
        clip, [&] { return big; }, [&] { noMemory = true; });
    // Lines end in LF on the clipboard.
    std::string lf = big;
    // Erasing one byte at the match drops the CR and keeps the LF. The expected text is built here
    // without with_lf_line_ends, so the two check each other.
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;)
        lf.erase(at, 1);
    EXPECT_EQ(clip.held, lf);
    EXPECT_TRUE(clip.boxes.empty());
    EXPECT_FALSE(clip.isOpen);
    EXPECT_FALSE(noMemory);

    // The explicit length of 9 keeps the NUL and the tail in the string; without it the
    // constructor would stop at "head".
    copy_text_to_clipboard(clip, std::string("head\0tail", 9));
    EXPECT_EQ(clip.held, "head");
}

TEST(ClipboardCopy, OnlyCrLfBecomesLf) {
    struct Case {
        std::string in, want;
    };
    // In the third case only the CR directly before the LF goes. The CR left in front of that LF
    // is not taken in turn, so the text is scanned once.
    for (const Case& c : {Case{"a\r\nb", "a\nb"}, Case{"a\rb\n", "a\rb\n"},
                          Case{"\r\r\n\r", "\r\n\r"}, Case{"", ""}})
        EXPECT_EQ(with_lf_line_ends(c.in), c.want) << c.in;
}

TEST(ClipboardCopy, EveryFailureHasItsMessage) {
    struct Case {
        const char* failAt;
        std::vector<std::string> boxes;
        std::optional<std::string> held;
    } cases[] = {
        {"open", {}, "old"},
        {"empty", {}, "old"},
        {"reserve", {kClipboardNoMemory}, std::nullopt},
        {"put", {kClipboardPutFailed}, std::nullopt},
        {"close", {kClipboardCloseFailed}, "new"},
    };
    // A failed open or empty is silent and keeps the old text. Once emptying has succeeded, a
    // failed reserve or put leaves nothing, while a failed close comes after the new text is in
    // place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failAt);
        FakeClipboard clip;
        clip.failAt = c.failAt;
        copy_text_to_clipboard(clip, "new");
        EXPECT_EQ(clip.boxes, c.boxes);
        EXPECT_EQ(clip.held, c.held);
        EXPECT_FALSE(clip.isOpen);
    }
}

TEST(ClipboardCopy, NoMemoryForTheSelectionTellsTheUserAndLeavesTheClipboard) {
    FakeClipboard clip;
    bool noMemory = false;
    // The exception comes from fetching the selection, and the old text must survive it, so the
    // clipboard may not be emptied before the selection is in hand.
    copy_selection(
        clip, []() -> std::string { throw std::bad_alloc(); }, [&] { noMemory = true; });
    EXPECT_TRUE(noMemory);
    EXPECT_EQ(clip.held, "old");
    EXPECT_FALSE(clip.isOpen);
}

TEST(ClipboardPaste, SearchesTheTextBeforeANul) {
    FakeClipboard clip;
    clip.held = std::string("colour\0junk", 11);
    std::vector<std::string> searched;
    paste_text(clip, [&](const std::string& t) { searched.push_back(t); });
    EXPECT_EQ(searched, (std::vector<std::string>{"colour"}));
    EXPECT_TRUE(clip.boxes.empty());
    EXPECT_EQ(clip.held, std::string("colour\0junk", 11));  // not emptied
    EXPECT_FALSE(clip.isOpen);
}

TEST(ClipboardPaste, FailuresAndAListWithoutSearch) {
    FakeClipboard none;
    none.held.reset();
    int searches = 0;
    paste_text(none, [&](const std::string&) { ++searches; });
    EXPECT_EQ(none.boxes, (std::vector<std::string>{kClipboardNoText}));
    EXPECT_FALSE(none.isOpen);

    FakeClipboard closed;
    // A close that fails is reported, yet the search still runs.
    closed.failAt = "close";
    paste_text(closed, [&](const std::string&) { ++searches; });
    EXPECT_EQ(closed.boxes, (std::vector<std::string>{kClipboardCloseFailed}));

    FakeClipboard shut;
    shut.failAt = "open";
    paste_text(shut, [&](const std::string&) { ++searches; });
    EXPECT_TRUE(shut.boxes.empty());
    // The one search is from the clipboard that failed to close; the one without text and the one
    // that would not open add none.
    EXPECT_EQ(searches, 1);

    FakeClipboard plain;
    // A null callback means there is nothing to search with, and pasting then shows no message.
    paste_text(plain, nullptr);
    EXPECT_TRUE(plain.boxes.empty());
}

}  // namespace
}  // namespace quillon
