// Opening books, the open-books table, the Window menu and the commands,
// driven in-process through the real windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "books_fixture.h"
#include "entryview/entry_window.h"
#include "gui_fixture.h"
#include "indexview/headword_list.h"
#include "indexview/index_window.h"
#include "program/books.h"
#include "program/commands.h"
#include "program/program_parts.h"
#include "resources/resources.h"
#include "shell/book_view.h"
#include "shell/router.h"
#include "shell/shell_state.h"
#include "toolkit/toolkit.h"

namespace quillon::testing {

TEST_F(BooksTest, BooksCascadeIntoTheLowestFreeSlots) {
    // The same file named three times opens three times.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(open(shelf().small), 1);
    }
    EXPECT_EQ(shell().openBookCount, 3);
    for (int slot = 0; slot < 3; ++slot) {
        ASSERT_TRUE(shell().books[slot]);
        EXPECT_EQ(shell().books[slot]->slot, slot);
        EXPECT_EQ(shell().books[slot]->fileName, "small.vlx");
        EXPECT_EQ(shell().books[slot]->directory, shelf().dir.string());
        EXPECT_EQ(shell().books[slot]->title, "Small Words");
    }
    tk::SystemMetrics m = tk::system_metrics();
    // Each slot moves the window down by a caption plus a frame and right by one frame. With a
    // caption of 20 and frames of 4, slot 2 would lie at top 40 + 2 * 24 = 88 and left 20 + 2 * 4
    // = 28.
    const int v = m.captionHeight + m.frameHeight;
    const int h = m.frameWidth;
    tk::Rect third = tk::outer_rect(index_window(2));
    EXPECT_EQ(third.top, 40 + 2 * v);
    EXPECT_EQ(third.left, 20 + 2 * h);
    EXPECT_EQ(third.width(), 284);
    EXPECT_EQ(third.height(), 17 * view(2).lineHeight);
    EXPECT_EQ(tk::title(index_window(2)), "Small Words");
    // The last book opened is the one in front, its search field active.
    EXPECT_EQ(shell().currentIndexWindow, index_window(2));
    EXPECT_EQ(tk::focus_window(), search_field_host_of(view(2)));
    EXPECT_EQ(view(2).flags, static_cast<std::uint32_t>(kSearchFieldActive));

    // Closing the middle book frees its slot for the next one.
    tk::request_close(index_window(1));
    // The pump lets the requested close run its course before the slots are read. The next book
    // must then land in slot 1, not in the unused slot 3.
    pump();
    EXPECT_FALSE(shell().books[1]);
    EXPECT_EQ(shell().openBookCount, 2);
    ASSERT_EQ(open(shelf().small), 1);
    EXPECT_TRUE(shell().books[1]);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BooksTest, FilesThatAreNotBooksAreRefusedWithTheirMessages) {
    fs::path dir = test_dir("refused");
    std::ofstream(dir / "notes.vlx") << "just some text, no book header here";
    // A book whose index magic reads 0x0FFC, and one cut off just after its
    // index magic, so that the index itself cannot be read.
    std::ifstream in(shelf().small, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The offset of the index is stored low byte first in bytes 4 to 7: 10 02 00 00 gives 0x210,
    // or 528. The casts to unsigned char matter, since a negative char such as 0x80 would widen
    // with all its upper bits set and spoil the OR.
    std::uint32_t indexOffset =
        static_cast<unsigned char>(bytes[4]) | static_cast<unsigned char>(bytes[5]) << 8 |
        static_cast<unsigned char>(bytes[6]) << 16 | static_cast<unsigned char>(bytes[7]) << 24;
    std::string badMagic = bytes;
    badMagic[indexOffset] = '\xFC';
    badMagic[indexOffset + 1] = '\x0F';
    std::ofstream(dir / "magic.vlx", std::ios::binary) << badMagic;
    // Two bytes past the offset keep the magic whole, so this file passes the magic check and
    // fails at the read behind it.
    std::ofstream(dir / "cut.vlx", std::ios::binary) << bytes.substr(0, indexOffset + 2);

    struct Case {
        const char* name;
        std::vector<std::string> messages;
        int beeps;
    };
    for (const Case& c : std::vector<Case>{
             {"missing.vlx", {"Could not open file"}, 0},
             {"notes.vlx",
              {"Selected file is not of the correct format, or has been corrupted."},
              1},
             {"magic.vlx",
              {"Selected file is not of the correct format, or has been corrupted."},
              1},
             // The damage is named as such, once, and not as a lack of memory.
             {"cut.vlx", {"Selected file is not of the correct format, or has been corrupted."}, 0},
         }) {
        boxes.clear();
        // The base is taken anew, so beeps() counts this case alone.
        beepsBefore = tk::beep_count();
        auto windowsBefore = tk::document_windows().size();
        EXPECT_EQ(open(dir / c.name), 0) << c.name;
        EXPECT_EQ(boxes, c.messages) << c.name;
        EXPECT_EQ(beeps(), c.beeps) << c.name;
        EXPECT_EQ(shell().openBookCount, 0) << c.name;
        EXPECT_FALSE(shell().books[0]) << c.name;
        EXPECT_EQ(tk::document_windows().size(), windowsBefore) << c.name;
    }
    EXPECT_FALSE(book_read_title((dir / "notes.vlx").string()));
    EXPECT_EQ(book_read_title(shelf().small.string()), "Small Words");
}

TEST_F(BooksTest, RegisteredNamesLoseTheirDrivePartAndAreCut) {
    fs::path dir = test_dir("names");
    // The colon is an ordinary character in a file name here, so the file must be opened by its
    // full name while the table keeps just "DICT.VLX".
    fs::copy_file(shelf().small, dir / "D:DICT.VLX", fs::copy_options::overwrite_existing);
    std::string longName = std::string(126, 'n') + ".vlx";  // 130 characters
    fs::copy_file(shelf().small, dir / longName, fs::copy_options::overwrite_existing);
    ASSERT_EQ(open(dir / "D:DICT.VLX"), 1);
    EXPECT_EQ(shell().books[0]->fileName, "DICT.VLX");
    ASSERT_EQ(open(dir / longName), 1);
    // The cut at 127 keeps the 126 letters and the dot and drops "vlx". The book opens all the
    // same, so the cut touches the registered name and not the one used for opening.
    EXPECT_EQ(shell().books[1]->fileName, longName.substr(0, 127));
}

TEST_F(BooksTest, TheSeventeenthBookIsRefusedAndNothingChanges) {
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(open(shelf().small), 1);
    }
    auto menu = window_menu_texts();
    auto windows = tk::document_windows().size();
    // Two commands, a separator and 16 books make 19 items. The book ids start at 1028, so the
    // last is 1028 + 15 = 1043; it shows no Ctrl key, as the digits end at 9.
    ASSERT_EQ(menu.size(), 19u);
    EXPECT_EQ(menu.back(), "1043 &Small Words");
    // The user works in the list of the book in slot 7.
    tk::bring_to_front(index_window(7));
    tk::set_focus(view(7).headwordList);
    pump();
    ASSERT_EQ(tk::focus_window(), view(7).headwordList);
    EXPECT_EQ(open(shelf().small), 0);
    pump();
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "Too Many windows open. Please close some windows and try again."});
    EXPECT_EQ(shell().openBookCount, 16);
    EXPECT_EQ(window_menu_texts(), menu);
    EXPECT_EQ(tk::document_windows().size(), windows);
    EXPECT_EQ(tk::focus_window(), view(7).headwordList);
}

// Closing the last book from its list leaves no Edit item of the list
// enabled, also before anything repaints.
TEST_F(BooksTest, ClosingTheLastBookSetsTheMenuStatesAtOnce) {
    ASSERT_EQ(open(shelf().small), 1);
    tk::set_focus(view(0).headwordList);
    pump();
    ASSERT_TRUE(tk::menu_item_enabled(516));
    // Called directly and with no pump after it, so the states below must have been set by the
    // closing itself. Item 516 was checked as enabled before, or its disabled state would prove
    // nothing.
    close_command();
    EXPECT_EQ(shell().openBookCount, 0);
    for (int id : {515, 516, 517, 518, 258, 1025}) {
        EXPECT_FALSE(tk::menu_item_enabled(id)) << id;
    }
}

TEST_F(BooksTest, TheOpenDialogOpensANewFileAndBringsAnOpenOneForward) {
    fs::path dir = test_dir("dialog");
    fs::copy_file(shelf().small, dir / "other.vlx", fs::copy_options::overwrite_existing);
    tk::answer_next_file_dialog(std::nullopt);
    dispatch_command(257, false, false);
    pump();
    EXPECT_EQ(shell().openBookCount, 0);

    ASSERT_EQ(open(shelf().small), 1);
    // A copy with the same title but another path counts as a new book, so open books are
    // recognised by their file and not by their title.
    tk::answer_next_file_dialog((dir / "other.vlx").string());
    dispatch_command(257, false, false);
    pump();
    ASSERT_EQ(shell().openBookCount, 2);
    EXPECT_EQ(shell().books[1]->directory, dir.string());
    EXPECT_EQ(tk::current_directory(), dir.string());
    // Opened by the user: nothing selected yet.
    EXPECT_EQ(get_selected_row(view(1).headwordList), -1);

    // Through the dialog an open file is brought forward, unlike book_open_file, which opens it
    // again in another slot.
    tk::answer_next_file_dialog(shelf().small.string());
    dispatch_command(257, false, false);
    pump();
    EXPECT_EQ(shell().openBookCount, 2);
    EXPECT_EQ(shell().currentIndexWindow, index_window(0));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BooksTest, TheWindowMenuNumbersTheOpenBooksInSlotOrder) {
    EXPECT_FALSE(tk::menu_item_enabled(258));
    for (const char* title : {"Zero", "One", "Two", "Three", "Four", "Five"}) {
        fs::path p = test_dir("menu") / (std::string(title) + ".vlx");
        ASSERT_TRUE(write_book_file(p, title, {"alpha", "beta"}));
        ASSERT_EQ(open(p), 1);
    }
    // Slots 0, 2 and 5 remain. Menu ids and Ctrl digits follow the position in the menu and not
    // the slot, so "Five" in slot 5 becomes 1030 with Ctrl+3.
    for (int slot : {1, 3, 4}) {
        tk::request_close(index_window(slot));
        pump();
    }
    EXPECT_EQ(window_menu_texts(),
              (std::vector<std::string>{"1025 &Close All", "1026 &Save Settings", "-",
                                        "1028 &Zero\tCtrl+1", "1029 &Two\tCtrl+2",
                                        "1030 &Five\tCtrl+3"}));
    EXPECT_TRUE(tk::menu_item_enabled(258));
    EXPECT_TRUE(tk::menu_item_enabled(1025));

    tk::bring_to_front(index_window(0));
    pump();
    tk::send_key('3', false, true, false);
    pump();
    EXPECT_EQ(shell().currentIndexWindow, index_window(5));
    EXPECT_EQ(book_view_of(tk::focus_window()), &view(5));
    tk::send_key('9', false, true, false);  // no ninth book: nothing happens
    pump();
    EXPECT_EQ(shell().currentIndexWindow, index_window(5));

    // Close on the headword list closes its whole book.
    tk::bring_to_front(view(2).headwordList);
    pump();
    // 258 acts on the window in front, here a headword list, and has to find the book it belongs
    // to; slots 0 and 5 stay open.
    dispatch_command(258, false, false);
    pump();
    EXPECT_FALSE(shell().books[2]);
    EXPECT_EQ(shell().openBookCount, 2);

    dispatch_command(1025, false, false);
    pump();
    EXPECT_EQ(shell().openBookCount, 0);
    EXPECT_EQ(window_menu_texts(),
              (std::vector<std::string>{"1025 &Close All", "1026 &Save Settings"}));
    EXPECT_FALSE(tk::menu_item_enabled(1025));
    EXPECT_FALSE(tk::menu_item_enabled(258));
}

TEST_F(BooksTest, TheAboutDialogClosesWithOkOrHelp) {
    ASSERT_NE(tk::find_dialog_resource(9050), nullptr);
    EXPECT_EQ(tk::find_dialog_resource(9050)->title, "Velmor Orvane");
    int helps = 0;
    shell_parts().helpOpen = [&] { ++helps; };
    struct Case {
        int control;
        bool closes;
        int helps;
    };
    // Control 101 leaves the dialog open, 2 closes it, and 1 closes it and asks for help once.
    // That differs from the book menu editor, where 1 accepts the changes.
    for (const Case& c : {Case{101, false, 0}, Case{2, true, 0}, Case{1, true, 1}}) {
        // Hides the fixture's open() inside this loop.
        bool open = false;
        tk::DialogObserver o;
        o.playModal = [&](tk::Dialog* d) {
            // Facts only: the name and version, and where the help file
            // and the demo book lie; no invented addresses.
            EXPECT_EQ(tk::control_text(d, 107), "Program\nQuillon 1.0.0");
            EXPECT_EQ(tk::control_text(d, 109).rfind("Help file\n", 0), 0u);
            EXPECT_NE(tk::control_text(d, 110).find("demo.vlx"), std::string::npos);
            for (int id = 100; id <= 110; ++id) {
                EXPECT_EQ(tk::control_text(d, id).find('@'), std::string::npos) << id;
            }
            tk::DialogEvent e;
            e.type = tk::kDialogControl;
            e.control.id = c.control;
            tk::send_dialog_event(d, e);
            // Asked before the observer returns, so it tells whether the event itself closed the
            // dialog.
            open = tk::is_dialog(d);
        };
        tk::set_dialog_observer(o);
        helps = 0;
        dispatch_command(265, false, false);
        pump();
        EXPECT_EQ(open, !c.closes) << c.control;
        EXPECT_EQ(helps, c.helps) << c.control;
    }
}

}  // namespace quillon::testing

namespace quillon::testing {

TEST_F(BooksTest, ASavedPlacementReplacesOnlyTheSidesItHolds) {
    // The ini has to be on disk before the book opens. Its section is named after the book's title
    // with "_Index" added.
    std::ofstream(test_dir("config") / "velmor.ini")
        << "[Small Words_Index]\nleft=0\ntop=-1\nright=400\n";
    ASSERT_EQ(open(shelf().small), 1);
    tk::Rect r = tk::outer_rect(index_window(0));
    EXPECT_EQ(r.left, 0);
    // A saved 0 is a real position, while -1 leaves the default of 40. The bottom is missing from
    // the section, so the height stays at 17 lines.
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.height(), 17 * view(0).lineHeight);
}

TEST_F(BooksTest, APendingEntryIsTakenAtTheNextPaintOnce) {
    ASSERT_EQ(open(shelf().small), 1);
    struct Case {
        std::int32_t pending;
        std::int32_t shown;  // -1: no entry window
    };
    // 18 is the number of headwords: past the last one.
    for (const Case& c : {Case{18, -1}, Case{100000, -1}, Case{3, 3}}) {
        // The values past the end come first, while no entry window exists; once 3 has opened one,
        // -1 could no longer be expected.
        view(0).pendingEntry = c.pending;
        // The entry is taken during painting, so a repaint must be forced. It is reset to -1 even
        // when out of range, or later paints would try it again.
        tk::invalidate(index_window(0));
        pump();
        EXPECT_EQ(view(0).pendingEntry, -1) << c.pending;
        EXPECT_EQ(entry_window_shown_entry(view(0).entryWindow), c.shown) << c.pending;
    }
}

}  // namespace quillon::testing

namespace quillon::testing {

TEST_F(BooksTest, CtrlTSwitchesBetweenFieldAndListAndCtrlQExits) {
    ASSERT_EQ(open(shelf().small), 1);
    BookView& v = view(0);
    ASSERT_EQ(tk::focus_window(), search_field_host_of(v));
    tk::send_key('T', false, true, false);
    pump();
    EXPECT_EQ(tk::focus_window(), v.headwordList);
    tk::send_key('T', false, true, false);
    pump();
    EXPECT_EQ(tk::focus_window(), search_field_host_of(v));

    tk::send_key('Q', false, true, false);
    pump();
    // Quitting closes the books itself, so the count is 0 before TearDown closes anything.
    EXPECT_TRUE(ended());
    EXPECT_EQ(shell().openBookCount, 0);
}

}  // namespace quillon::testing
