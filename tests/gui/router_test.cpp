// The router, focus handling and the toolkit driven in-process through Qt's
// event path.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include <QMdiSubWindow>
#include "gui_fixture.h"
#include "shell/messages.h"
#include "shell/router.h"
#include "shell/shell_state.h"

#include "toolkit/internal.h"
#include "toolkit/toolkit.h"

namespace quillon::testing {
namespace {

using Log = std::vector<std::string>;

// Entries are compared whole, not by substring: "mouse 0 5,5" does not match "mouse 0 5,50".
bool contains(const Log& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// The cast gives a signed result, so the checks can compare it with plain int literals without a
// mixed-sign comparison.
int count(const Log& log, const std::string& entry) {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

using RouterTest = GuiTest;

// Builds a record with just its index window set, which is enough for the code that walks the book
// slots. The caller moves the result into shell().books, which then owns the record.
std::unique_ptr<BookRecord> book_with(tk::Win indexWindow) {
    auto b = std::make_unique<BookRecord>();
    b->indexWindow = indexWindow;
    return b;
}

// Two invalidations before the queue runs merge into one update event. update_now does not wait
// for the queue: the count goes from 1 to 2 with no pump between.
TEST_F(RouterTest, UpdatesComeFromTheQueueOnceAndUpdateNowAtOnce) {
    Probe& w = make_document(kEntryWindow);
    pump();
    w.log.clear();
    tk::invalidate(w.win);
    tk::invalidate(w.win);
    EXPECT_FALSE(contains(w.log, "update"));
    pump();
    EXPECT_EQ(count(w.log, "update"), 1);
    tk::invalidate(w.win);
    tk::update_now(w.win);
    EXPECT_EQ(count(w.log, "update"), 2);
}

// Seven keys and four characters go in and ten entries come out, as F16 leaves none. Shift+Tab
// gets a code of its own, 315 instead of 9, and the last two characters both arrive as 63, the
// question mark.
TEST_F(RouterTest, KeysAreTranslatedOnTheirWayToTheFocusWindow) {
    Probe& w = make_document(kEntryWindow);
    tk::bring_to_front(w.win);
    pump();
    // Keys go to whichever window has the focus, so the rest of the test means nothing unless this
    // holds.
    ASSERT_EQ(tk::focus_window(), w.win);
    w.log.clear();
    tk::send_key(tk::kVkDelete, true, false, false);  // Cut is grayed: no accelerator
    tk::send_key(tk::kVkUp, true, false, false);
    tk::send_key(tk::kVkF1 + 15, false, false, false);  // F16
    tk::send_key(tk::kVkHome, false, true, false);
    tk::send_key(tk::kVkTab, false, false, false);
    tk::send_key(tk::kVkTab, true, false, false);
    tk::send_key(tk::kVkEscape, false, false, false);
    tk::type_text("a\xc3\xa9\xe2\x82\xac\xe4\xb8\x80");  // a, é, €, a character outside 1252
    EXPECT_EQ(w.log,
              (Log{"char 127 shift", "char 301 shift", "char 309 ctrl", "char 9", "char 315 shift",
                   "char 27", "char 97", "char 233", "char 63", "char 63"}));
}

// A key turns into a command or reaches the window, not both. Delete is sent twice: with item 518
// grayed it is logged as char 317, and with the item enabled it becomes command 518 and leaves no
// entry in the window's log.
TEST_F(RouterTest, AcceleratorsOfEnabledItemsBecomeCommands) {
    Probe& w = make_document(kEntryWindow);
    tk::bring_to_front(w.win);
    pump();
    Log commands;
    // The replacement only records the number, so Ctrl+O does not really carry out command 257
    // here.
    shell_parts().dispatchCommand = [&](int c, bool, bool) {
        commands.push_back(std::to_string(c));
    };
    w.log.clear();
    tk::send_key('O', false, true, false);
    tk::send_key(tk::kVkDelete, false, false, false);  // Clear is grayed: a key
    tk::enable_menu_item(518, true);
    tk::send_key(tk::kVkDelete, false, false, false);  // now the Clear command
    tk::enable_menu_item(518, false);
    EXPECT_EQ(commands, (Log{"257", "518"}));
    EXPECT_EQ(w.log, (Log{"char 317"}));
}

// Font commands do not go through the character handler: F5 and a direct menu choice each show up
// in the focus window's log as a font entry, with no char entry beside them.
TEST_F(RouterTest, FontCommandsSendFontEventsToTheFocusWindow) {
    Probe& w = make_document(kEntryWindow);
    tk::bring_to_front(w.win);
    pump();
    tk::FontDesc f;
    f.style = tk::kStyleBold | tk::kStyleItalic | tk::kStyleStrikeOut;
    tk::set_font_menu_font(f);
    w.log.clear();
    tk::send_key(tk::kVkF1 + 4, false, false, false);  // F5
    EXPECT_TRUE(tk::choose_menu_command(5138));
    EXPECT_EQ(w.log, (Log{"font 8 0", "font 11 2"}));
    ASSERT_TRUE(tk::menu_bar().has_value());
    // The pointer found points into the menu bar passed in, so it is used within the same
    // expression and not kept.
    EXPECT_TRUE(tk::find_menu_item(*tk::menu_bar(), 5138)->checked);  // 12 points
    EXPECT_TRUE(tk::find_menu_item(*tk::menu_bar(), 5150)->checked);  // variable pitch
}

TEST_F(RouterTest, TheFieldEditsItsTextBeforeTheCharacterHandlerAndNeverSeesTab) {
    Probe& index = make_document(kIndexWindow, "index");
    Probe& host = make_child(index, kSearchField, "host");
    // The handler below is a lambda without captures, so it can reach the field only through a
    // static. The value is assigned in a separate statement because a static's initializer runs
    // only once, even when the test is repeated.
    static tk::TextField* field = nullptr;
    field = tk::create_text_field(host.win, tk::Rect{2, 3, 20, 180}, 50, tk::FontDesc{});
    ASSERT_NE(field, nullptr);
    // This handler notes the field's text at the moment the key arrives. That is what shows the
    // order: had the field edited afterwards, "a" would be logged with empty brackets.
    host.record.character = [](tk::Win, int key, bool, bool, void* s) {
        static_cast<Probe*>(s)->log.push_back(std::to_string(key) + " [" + tk::field_text(field) +
                                              "]");
    };
    int menuUpdates = 0;
    shell_parts().updateMenuStates = [&](bool) { ++menuUpdates; };
    tk::set_active_field(field);
    tk::bring_to_front(index.win);
    tk::bring_to_front(host.win);
    pump();
    ASSERT_EQ(tk::focus_window(), host.win);
    ASSERT_EQ(tk::focus_active_field(), field);
    host.log.clear();
    tk::type_text("ab");
    tk::send_key(tk::kVkTab, false, false, false);
    tk::send_key(tk::kVkBack, false, false, false);
    tk::send_key(tk::kVkLeft, false, false, false);
    tk::type_text("x");
    // Traced: a and b fill the field, Tab leaves it at "ab", Backspace gives "a", Left only moves
    // the caret to the front, and x goes in there, giving "xa". The handler hears of Tab although
    // the field does not take it.
    EXPECT_EQ(host.log, (Log{"97 [a]", "98 [ab]", "9 [ab]", "8 [a]", "304 [a]", "120 [xa]"}));

    // While the field is active, update events do not update the menus.
    menuUpdates = 0;
    tk::invalidate(host.win);
    pump();
    EXPECT_EQ(menuUpdates, 0);
    // Clear (518) acts on the field.
    tk::set_field_selection(field, 0, 1);
    // The command is built by hand and given straight to the router with no window, so the router
    // itself has to find the active field. The selection 0 to 1 covers the x of "xa", which leaves
    // "a".
    tk::Event clear;
    clear.type = tk::kCommand;
    clear.command = 518;
    route_event(nullptr, clear);
    EXPECT_EQ(tk::field_text(field), "a");
    tk::destroy_text_field(field);
}

TEST_F(RouterTest, WithoutAFieldUpdatesRunTheMenuStateUpdate) {
    Probe& w = make_document(kEntryWindow);
    tk::bring_to_front(w.win);
    pump();
    int menuUpdates = 0;
    // The two kinds of call carry different weights, so the single sum checks both: 1 means
    // exactly one call without a redraw, while one with a redraw would add 100.
    shell_parts().updateMenuStates = [&](bool redraw) { menuUpdates += redraw ? 100 : 1; };
    tk::invalidate(w.win);
    pump();
    EXPECT_EQ(menuUpdates, 1);
}

// The order between two windows cannot be read from their separate logs, so the test uses
// sequence(), which gathers the entries of all probes with their names in front.
TEST_F(RouterTest, TheLoserHearsOfTheFocusChangeFirst) {
    Probe& a = make_document(kEntryWindow, "a");
    Probe& b = make_document(kEntryWindow, "b");
    tk::bring_to_front(a.win);
    pump();
    sequence().clear();
    tk::bring_to_front(b.win);
    pump();
    EXPECT_EQ(sequence(), (Log{"a: focus lost", "b: focus gained"}));
}

// The main window does not keep the focus while a book is open. With slots 2 and 5 filled it first
// goes to slot 2, but once the window of slot 5 is current it goes there, so the current window
// comes before slot order.
TEST_F(RouterTest, TheMainWindowPassesTheFocusToAnIndexWindow) {
    Probe& first = make_document(kIndexWindow, "slot2");
    Probe& second = make_document(kIndexWindow, "slot5");
    shell().books[2] = book_with(first.win);
    shell().books[5] = book_with(second.win);
    tk::set_focus(tk::main_window());
    pump();
    EXPECT_EQ(tk::focus_window(), first.win);
    EXPECT_EQ(shell().currentIndexWindow, first.win);

    tk::bring_to_front(second.win);
    pump();
    EXPECT_EQ(shell().currentIndexWindow, second.win);
    tk::set_focus(tk::main_window());
    pump();
    EXPECT_EQ(tk::focus_window(), second.win);

    // After the quit event a gained focus is no longer redirected.
    shell().flags.quitting = true;
    tk::set_focus(tk::main_window());
    pump();
    EXPECT_EQ(tk::focus_window(), tk::main_window());
}

// A headword list leads to its parent index window and an entry window to whatever entryBookWindow
// answers. A window of another kind, or the main window, leaves the current value as it was.
TEST_F(RouterTest, CurrentIndexWindowFollowsTheKindOfTheFocusedWindow) {
    Probe& index = make_document(kIndexWindow, "index");
    Probe& list = make_child(index, kHeadwordList, "list");
    Probe& entry = make_document(kEntryWindow, "entry");
    Probe& other = make_document(0, "other");
    shell_parts().entryBookWindow = [&](tk::Win w) { return w == entry.win ? index.win : nullptr; };
    set_current_index_window(list.win);
    EXPECT_EQ(shell().currentIndexWindow, index.win);
    // Clearing the value first makes sure that the next check sees what the entry window set, and
    // not what the list left behind.
    set_current_index_window(nullptr);
    set_current_index_window(entry.win);
    EXPECT_EQ(shell().currentIndexWindow, index.win);
    set_current_index_window(other.win);
    set_current_index_window(tk::main_window());
    EXPECT_EQ(shell().currentIndexWindow, index.win);
}

TEST_F(RouterTest, ClosingAnIndexWindowRebuildsTheWindowMenu) {
    Probe& index = make_document(kIndexWindow, "index");
    Probe& entry = make_document(kEntryWindow, "entry");
    Probe& stubborn = make_document(kIndexWindow, "stubborn");
    // A close handler that returns 0 refuses, so this index window stays open and must not cause a
    // rebuild.
    stubborn.closeResult = 0;
    Log rebuilds;
    shell_parts().rebuildWindowMenu = [&](bool opened) { rebuilds.push_back(opened ? "1" : "0"); };
    shell().currentIndexWindow = index.win;
    tk::request_close(entry.win);
    // Closing any document resets the current index window, even though it was the entry window
    // that closed and the index window is still open.
    EXPECT_EQ(shell().currentIndexWindow, nullptr);
    tk::request_close(stubborn.win);
    tk::request_close(index.win);
    // Three close requests give one rebuild: the entry window is not an index window, the stubborn
    // one refuses, and only the last counts. The "0" says that a window closed rather than opened.
    EXPECT_EQ(rebuilds, (Log{"0"}));
    EXPECT_TRUE(contains(entry.log, "close"));
}

// Copy is grayed first, so finding it enabled after the click can only be the router's work. The
// list still receives the click itself.
TEST_F(RouterTest, AnyEventOfAHeadwordListEnablesCopy) {
    Probe& index = make_document(kIndexWindow, "index");
    Probe& list = make_child(index, kHeadwordList, "list");
    tk::bring_to_front(index.win);
    pump();
    tk::enable_menu_item(516, false);
    tk::send_mouse(list.win, tk::MouseAction::Click, 5, 5, false, false);
    EXPECT_TRUE(contains(list.log, "mouse 0 5,5"));
    EXPECT_TRUE(tk::menu_item_enabled(516));
    tk::enable_menu_item(516, false);
}

TEST_F(RouterTest, CloseAllAndQuitCloseEveryBookInSlotOrder) {
    Probe& a = make_document(kIndexWindow, "slot0");
    Probe& b = make_document(kIndexWindow, "slot3");
    shell().books[0] = book_with(a.win);
    shell().books[3] = book_with(b.win);
    // The close handler is a lambda without captures, so its notes go to a static, which keeps its
    // contents between runs and has to be cleared here.
    static Log flagsSeen;
    flagsSeen.clear();
    // Each handler writes down the flags as they stand during its own call. Returning 1 lets the
    // close go on.
    auto close = [](tk::Win, void* s) -> short {
        auto* p = static_cast<Probe*>(s);
        flagsSeen.push_back(p->name + (shell().flags.closingAll ? " all" : "") +
                            (shell().flags.closingBook ? " book" : ""));
        return 1;
    };
    a.record.close = close;
    b.record.close = close;
    int rebuilds = 0;
    shell_parts().rebuildWindowMenu = [&](bool) { ++rebuilds; };
    shell().currentIndexWindow = b.win;
    quit_procedure(1);
    // Both flags are set while either book closes and are cleared again by the end. Slot 0 comes
    // before slot 3, and each closed book brings its own rebuild of the window menu.
    EXPECT_EQ(flagsSeen, (Log{"slot0 all book", "slot3 all book"}));
    EXPECT_EQ(rebuilds, 2);
    EXPECT_TRUE(shell().flags.quitting);
    EXPECT_TRUE(ended());
    EXPECT_FALSE(shell().flags.closingAll);
    EXPECT_FALSE(shell().flags.closingBook);
    EXPECT_EQ(shell().currentIndexWindow, nullptr);
}

// Rectangles are given as top, left, bottom, right, and pixel takes x before y. The first bar
// covers rows 0 to 9 and the exclusive-or bar rows 5 to 14, so row 7 lies in both and row 12 only
// in the second.
TEST_F(RouterTest, ExclusiveOrTwiceRestoresAndScrollingMovesPixels) {
    Probe& w = make_document(kEntryWindow);
    pump();
    tk::set_draw_target(w.win);
    // A hollow pen keeps outlines out of the picture, so the pixels read below come from the brush
    // alone.
    tk::set_pen(tk::Pen{0, 1, tk::PenStyle::Hollow});
    tk::set_brush(tk::Brush{0xFFFFFF, tk::BrushStyle::Solid});
    tk::set_draw_mode(tk::DrawMode::Copy);
    tk::draw_rect(tk::client_rect(w.win));
    tk::set_brush(tk::Brush{0x102030, tk::BrushStyle::Solid});
    tk::draw_rect(tk::Rect{0, 0, 10, 50});
    tk::set_draw_mode(tk::DrawMode::Xor);
    tk::set_brush(tk::Brush{0xFFFFFF, tk::BrushStyle::Solid});
    tk::draw_rect(tk::Rect{5, 0, 15, 50});
    // 0x102030 combined with 0xFFFFFF flips every bit and gives 0xEFDFCF. White on white gives 0,
    // and drawing the same bar again flips both back.
    EXPECT_EQ(tk::pixel(w.win, 1, 7), 0xEFDFCFu);
    EXPECT_EQ(tk::pixel(w.win, 1, 12), 0x000000u);
    tk::draw_rect(tk::Rect{5, 0, 15, 50});
    EXPECT_EQ(tk::pixel(w.win, 1, 7), 0x102030u);
    EXPECT_EQ(tk::pixel(w.win, 1, 12), 0xFFFFFFu);
    // The draw mode stays set until it is changed, so later drawing, the repaint after the scroll
    // included, would otherwise still be exclusive-or.
    tk::set_draw_mode(tk::DrawMode::Copy);

    w.log.clear();
    tk::scroll_rect(w.win, tk::client_rect(w.win), 20, 0);
    // Row 25 now holds what was in row 5, moved down by 20.
    EXPECT_EQ(tk::pixel(w.win, 1, 25), 0x102030u);
    // The uncovered band is painted at once.
    EXPECT_EQ(count(w.log, "update"), 1);
}

TEST_F(RouterTest, CaptureRepeatsMovesWhileTheButtonIsHeld) {
    Probe& w = make_document(kEntryWindow);
    tk::bring_to_front(w.win);
    pump();
    tk::send_mouse(w.win, tk::MouseAction::Press, 10, 10, false, false);
    // From here the window gets type 2 events at the unchanged position 10,10 although the mouse
    // does not move. How many arrive depends on timing, so only a lower bound is checked.
    tk::capture_mouse(w.win);
    w.log.clear();
    pump(180);
    EXPECT_GE(count(w.log, "mouse 2 10,10"), 2);
    tk::send_mouse(w.win, tk::MouseAction::Release, 10, 10, false, false);
    tk::release_mouse();
    // Cleared after the release, so a repeat counted below can only be one that came after the
    // capture ended.
    w.log.clear();
    pump(120);
    EXPECT_EQ(count(w.log, "mouse 2 10,10"), 0);
}

// Three real boxes are shown, one for each way of answering. Enter counts as no, so a user who
// confirms without reading does not remove a book.
TEST_F(RouterTest, QuestionDialogAnswersYesOnlyForTheYesButton) {
    struct Case {
        const char* action;
        bool expected;
    };
    std::vector<std::string> questions;
    tk::DialogObserver o;
    o.shown = [&](tk::BoxKind k, const std::string& t) {
        questions.push_back((k == tk::BoxKind::Question ? "question: " : "other: ") + t);
    };
    tk::set_dialog_observer(o);
    for (Case c : {Case{"&Yes", true}, Case{"&No", false}, Case{"Enter", false}}) {
        std::string action = c.action;
        tk::DialogSnapshot seen;
        // The action is queued before the question is asked, because the call does not return
        // until its box is closed. For the same reason the lambda may hold seen by reference: it
        // runs while this loop step is still waiting.
        tk::schedule(0, [action, &seen] {
            tk::topmost_dialog(seen);
            if (action == "Enter") {
                tk::send_key(tk::kVkReturn, false, false, false);
            } else {
                tk::dialog_push(action);
            }
        });
        EXPECT_EQ(ask_remove_question("Oxford"), c.expected) << action;
        EXPECT_EQ(seen.title, "Velmor Orvane");
        bool textShown = false;
        for (const auto& control : seen.controls) {
            textShown |=
                control.text == "Do you wish to remove the Oxford book from the book menu?";
        }
        EXPECT_TRUE(textShown);
    }
    EXPECT_EQ(questions,
              std::vector<std::string>(
                  3, "question: Do you wish to remove the Oxford book from the book menu?"));
    // A seam that answers boxes answers the question without showing it.
    o.answer = [](tk::BoxKind, const std::string&) { return std::string("&Yes"); };
    tk::set_dialog_observer(o);
    EXPECT_TRUE(ask_remove_question("Oxford"));
}

TEST_F(RouterTest, BoxesGoThroughTheSeamAndTheFatalBoxEnds) {
    std::vector<std::pair<tk::BoxKind, std::string>> shown;
    tk::DialogObserver o;
    o.shown = [&](tk::BoxKind k, const std::string& t) { shown.emplace_back(k, t); };
    o.answer = [](tk::BoxKind, const std::string&) { return std::string("OK"); };
    // The fatal box does not return to its caller, so throwing from the exit hook is the way to
    // get control back without ending the test process. The text carries the exit code to the
    // catch block.
    o.exit = [](int code) { throw std::runtime_error("exit " + std::to_string(code)); };
    tk::set_dialog_observer(o);
    show_message(131);
    show_message_with(136, 5000L);
    show_message(514);
    try {
        tk::fatal_box("error getting menu bar");
        // Reached only if the fatal box returns, which would let callers run on after an error
        // they treat as final.
        ADD_FAILURE() << "the fatal box returned";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "exit 1");
    }
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].second, "Could not open file");
    // The number passed along with message 136 is placed in its text, and message 514 yields the
    // text for a message that could not be fetched.
    EXPECT_EQ(shown[1].second,
              "There are more then =5000 items matching the wild card pattern.\n"
              "Please try to be more specific.");
    EXPECT_EQ(shown[2].second, "An error occured fetching an Error message");
    EXPECT_EQ(shown[3].first, tk::BoxKind::Fatal);
    tk::main_window();
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

TEST_F(RouterTest, DocumentWindowsKeepTheirRectanglesAndClientSizes) {
    Probe& w = make_document(kEntryWindow);
    // Rectangles run top, left, bottom, right, so this window is 200 high and 300 wide. Its frame
    // takes a part of both that depends on the platform style, so the client size is only bounded.
    EXPECT_EQ(tk::outer_rect(w.win), (tk::Rect{10, 10, 210, 310}));
    tk::Rect c = tk::client_rect(w.win);
    EXPECT_EQ(c.top, 0);
    EXPECT_GT(c.bottom, 100);
    EXPECT_LT(c.bottom, 200);
    EXPECT_GT(c.right, 200);
    EXPECT_LT(c.right, 300);
    EXPECT_EQ(tk::rect_in_main(w.win), tk::outer_rect(w.win));
    Probe& child = make_child(w, kHeadwordList);
    EXPECT_EQ(tk::outer_rect(child.win), (tk::Rect{20, 10, 60, 200}));
    // A child window has no frame: 20 to 60 and 10 to 200 give a client area of exactly 40 by 190,
    // counted from its own corner.
    EXPECT_EQ(tk::client_rect(child.win), (tk::Rect{0, 0, 40, 190}));
    w.log.clear();
    // The size is given as width and then height, the reverse of the order in a rectangle, so 250
    // and 120 come back as bottom 120 and right 250.
    ASSERT_TRUE(tk::resize_client(w.win, 250, 120));
    pump();
    EXPECT_EQ(tk::client_rect(w.win), (tk::Rect{0, 0, 120, 250}));
    EXPECT_TRUE(std::find(w.log.begin(), w.log.end(), "update") != w.log.end());
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

TEST_F(RouterTest, DestroyingTellsTheParentFirstAndKillsTheHandles) {
    Probe& doc = make_document(kIndexWindow, "doc");
    Probe& child = make_child(doc, kHeadwordList, "child");
    // A window may destroy itself from inside its own mouse handler.
    static tk::Win self = nullptr;
    // The handler below has no captures, so it finds the window to destroy through the static.
    self = doc.win;
    child.record.mouse = [](tk::Win, int type, int, int, bool, bool, int, void*) {
        if (type == tk::kMouseDown) {
            tk::destroy_window(self);
        }
    };
    // The click gives the child the focus; it has it already.
    tk::set_focus(child.win);
    pump();
    sequence().clear();
    // The handler destroys the parent, and with it the child whose event is still being delivered,
    // so the code that called it must not use either window afterwards.
    tk::send_mouse(child.win, tk::MouseAction::Click, 3, 3, false, false);
    pump();
    EXPECT_EQ(sequence(), (std::vector<std::string>{"doc: destroy", "child: destroy"}));
    EXPECT_FALSE(tk::is_window(doc.win));
    EXPECT_FALSE(tk::is_window(child.win));
    // Operations on dead handles do nothing.
    tk::invalidate(doc.win);
    tk::set_title(doc.win, "gone");
    // A query on a dead handle answers with an empty rectangle, so callers that hold a stale
    // handle get a value instead of a crash.
    EXPECT_EQ(tk::client_rect(child.win), tk::Rect{});
    pump();
}

// The close handler returns 0 here, so the window has to stay both alive and visible. Qt would
// otherwise hide or delete the subwindow on its own.
TEST_F(RouterTest, TheCloseBoxSendsACloseRequest) {
    Probe& doc = make_document(kEntryWindow, "doc");
    doc.closeResult = 0;
    pump();
    doc.log.clear();
    ASSERT_NE(doc.win->sub, nullptr);
    // Closing the Qt subwindow directly takes the path of a user's click on the close box, which
    // request_close might not cover.
    doc.win->sub->close();
    pump();
    EXPECT_EQ(doc.log, (std::vector<std::string>{"close"}));
    EXPECT_TRUE(tk::is_window(doc.win));  // the handler decides; the window stays
    EXPECT_TRUE(tk::is_visible(doc.win));
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

TEST_F(RouterTest, AWindowInvalidatedWhileItPaintsIsPaintedAgain) {
    Probe& w = make_document(kEntryWindow);
    pump();
    static int paints = 0;
    // The static keeps its value between runs and its initializer runs once, so the count is reset
    // here.
    paints = 0;
    w.record.update = [](tk::Win win, void*) {
        // Only the first paint invalidates the window. If each did, the repainting would never
        // come to an end.
        if (++paints == 1) {
            tk::invalidate(win);
            pump();  // a nested loop, as a box in a paint runs, takes the update event
        }
    };
    tk::invalidate(w.win);
    pump();
    // The nested loop runs while the first paint is unfinished, so the second invalidation must
    // not be lost when that paint completes.
    EXPECT_EQ(paints, 2);
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

// The update handler fills the whole client area but only the invalid square at the top left may
// change. The scroll handler it sets off in the middle of the paint draws outside that square and
// must not be clipped.
TEST_F(RouterTest, OnlyTheUpdateHandlersOwnDrawingIsClipped) {
    Probe& w = make_document(kEntryWindow);
    pump();
    auto fill = [](tk::Win win, unsigned color) {
        tk::set_draw_target(win);
        tk::set_draw_mode(tk::DrawMode::Copy);
        tk::set_pen(tk::Pen{0, 1, tk::PenStyle::Hollow});
        tk::set_brush(tk::Brush{color, tk::BrushStyle::Solid});
        tk::draw_rect(tk::client_rect(win));
    };
    fill(w.win, 0xFFFFFF);
    // The update handler can have no captures, so it reaches fill through this pointer. The lambda
    // itself is a local that lives to the end of the test.
    static decltype(fill)* fillPtr = nullptr;
    fillPtr = &fill;
    w.record.update = [](tk::Win win, void*) {
        (*fillPtr)(win, 0x000080);         // clipped to the invalid band
        tk::send_scroll(win, true, 1, 0);  // another event, delivered meanwhile
    };
    // Only the target and the brush are set here; the copy mode and the hollow pen are those that
    // fill left.
    w.record.scroll = [](tk::Win win, int, int, int, void*) {
        tk::set_draw_target(win);
        tk::set_brush(tk::Brush{0x008000, tk::BrushStyle::Solid});
        tk::draw_rect(tk::Rect{50, 0, 60, 10});
    };
    tk::invalidate_rect(w.win, tk::Rect{0, 0, 10, 10});
    pump();
    // Row 5 lies in the invalid square and takes the new color, row 30 keeps the white because the
    // clip held, and row 55 shows that the clip was lifted for the nested event.
    EXPECT_EQ(tk::pixel(w.win, 5, 5), 0x000080u);
    EXPECT_EQ(tk::pixel(w.win, 5, 30), 0xFFFFFFu);
    EXPECT_EQ(tk::pixel(w.win, 5, 55), 0x008000u);
}

}  // namespace
}  // namespace quillon::testing
