// Save Settings and the restore of the last session, with real books.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "book_files.h"
#include "entryview/entry_window.h"
#include "indexview/index_window.h"
#include "program/settings.h"
#include "program/startup.h"
#include "settings_fixture.h"
#include "shell/core/private_profile.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace quillon::testing {
namespace {

// Runs saves and restores against real book files and a velmor.ini in each test's own folder.
// Tests seed the file with write_ini or open books and move their windows, run the save or the
// restore, then read the file back through load_profile or look at the shell's book slots and
// window rectangles. Message texts shown to the user collect in boxes, so an empty boxes means a
// silent run. The text built here fills all sixteen slots with stale values, giving a save
// something to overwrite and delete, and a failed save something to preserve.
std::string open_book_sections_text() {
    std::string text = "[Book Shelf]\nNumber of Books=1\n";
    for (int slot = 0; slot < 16; ++slot) {
        text += "[Open Book " + std::to_string(slot) + "]\npath=/old\nFileName=old.vlx\nStory=9\n";
    }
    return text;
}

TEST_F(SettingsTest, SaveSettingsWritesTheOpenSlotsAndDeletesTheOthers) {
    // Without these stale sections, finding no section for slots 1 or 15 after the save would
    // prove nothing.
    write_ini(open_book_sections_text());
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(open(shelf().small), 1);
    }
    // Closing the middle two leaves a gap: the fourth book stays in slot 3 and must be saved as
    // Open Book 3, not renumbered to 1.
    tk::request_close(index_window(1));
    tk::request_close(index_window(2));
    pump();
    ASSERT_TRUE(shell().books[0] && shell().books[3]);

    // Goes through the menu command, where the other tests call save_settings directly.
    ASSERT_TRUE(tk::choose_menu_command(1026));
    ProfileDocument doc = load_profile(ini);
    for (int slot : {0, 3}) {
        std::string s = "Open Book " + std::to_string(slot);
        EXPECT_EQ(doc.get(s, "path"), shelf().dir.string());
        EXPECT_EQ(doc.get(s, "FileName"), "small.vlx");
        // No entry window: Story 0 and no rectangle sections.
        EXPECT_EQ(doc.get(s, "Story"), "0");
    }
    // Slots 1 and 2 were closed in this run and the others never opened; both kinds must lose
    // their old sections.
    for (int slot : {1, 2, 4, 5, 10, 15}) {
        EXPECT_FALSE(doc.has_section("Open Book " + std::to_string(slot))) << slot;
    }
    EXPECT_FALSE(doc.has_section("Small Words_Index"));
    EXPECT_FALSE(doc.has_section("Small Words"));
    // Still the seeded 1 with two books open: a save leaves this key as it found it.
    EXPECT_EQ(doc.get("Book Shelf", "Number of Books"), "1");

    tk::Rect main = tk::outer_rect(tk::main_window());
    EXPECT_EQ(doc.get("Quillon Main", "top"), std::to_string(main.top));
    EXPECT_EQ(doc.get("Quillon Main", "left"), std::to_string(main.left));
    // For the main window, bottom and right hold the height and width, not edges. The book windows
    // below save true edges.
    EXPECT_EQ(doc.get("Quillon Main", "bottom"), std::to_string(main.height()));
    EXPECT_EQ(doc.get("Quillon Main", "right"), std::to_string(main.width()));
}

TEST_F(SettingsTest, ABookWithAnEntryWindowSavesBothRectanglesAndComesBackAtItsEntry) {
    ASSERT_EQ(open(shelf().small), 1);
    show_entry(view(0), 5);
    pump();
    ASSERT_TRUE(tk::is_window(view(0).entryWindow));
    // A Rect lists top, left, bottom, right, while the table below lists top, bottom, left, right;
    // so 50, 300, 350, 700 reappears there as 50, 350, 300, 700.
    tk::move_window(view(0).entryWindow, tk::Rect{50, 300, 350, 700});
    tk::move_window(index_window(0), tk::Rect{5, 6, 305, 290});
    pump();
    save_settings();
    ProfileDocument doc = load_profile(ini);
    EXPECT_EQ(doc.get("Open Book 0", "Story"), "5");
    const std::pair<const char*, std::vector<const char*>> rects[] = {
        {"Small Words_Index", {"5", "305", "6", "290"}},
        {"Small Words", {"50", "350", "300", "700"}},
    };
    for (const auto& [section, values] : rects) {
        EXPECT_EQ(doc.get(section, "top"), values[0]) << section;
        EXPECT_EQ(doc.get(section, "bottom"), values[1]) << section;
        EXPECT_EQ(doc.get(section, "left"), values[2]) << section;
        EXPECT_EQ(doc.get(section, "right"), values[3]) << section;
    }

    close_all_books();
    pump();
    restore_session();
    // Straight after restore_session the entry is only pending, as the last test sees; the entry
    // window is checked after this pump.
    pump();
    ASSERT_TRUE(shell().books[0]);
    EXPECT_EQ(tk::outer_rect(index_window(0)), (tk::Rect{5, 6, 305, 290}));
    ASSERT_TRUE(tk::is_window(view(0).entryWindow));
    EXPECT_EQ(entry_window_shown_entry(view(0).entryWindow), 5);
    EXPECT_EQ(tk::outer_rect(view(0).entryWindow), (tk::Rect{50, 300, 350, 700}));
    EXPECT_TRUE(boxes.empty());
}

// Titles with brackets name sections that read back; a symlinked file stays
// a link; a file saved by an editor with a byte-order mark keeps its first
// section.
TEST_F(SettingsTest, SettingsFilesAsUsersKeepThem) {
    const fs::path dir = test_dir("bracket-title");
    // The section line becomes [Dict [v2]]; a reader that ended the name at the first closing
    // bracket would look for "Dict [v2" and lose the rectangle.
    ASSERT_TRUE(write_book_file(dir / "v2.vlx", "Dict [v2]", {"alpha", "beta", "gamma"}));
    const fs::path real = config / "dotfiles" / "velmor.ini";
    fs::create_directories(real.parent_path());
    // The mark sits directly before the first section line. If it were read as part of that line,
    // Book Shelf would be lost and the check for its 0 below would fail.
    std::ofstream(real, std::ios::binary) << "\xEF\xBB\xBF[Book Shelf]\nNumber of Books=0\n";
    fs::remove(ini);
    fs::create_symlink(real, ini);

    ASSERT_EQ(open(dir / "v2.vlx"), 1);
    show_entry(view(0), 1);
    pump();
    ASSERT_TRUE(tk::is_window(view(0).entryWindow));
    tk::move_window(index_window(0), tk::Rect{5, 6, 305, 290});
    pump();
    save_settings();
    // A save that renamed a new file over velmor.ini would replace the link. Reading through the
    // real path next shows that the text reached the link's target.
    EXPECT_TRUE(fs::is_symlink(ini));
    ProfileDocument doc = load_profile(real.string());
    EXPECT_EQ(doc.get("Dict [v2]_Index", "top"), "5");
    EXPECT_TRUE(doc.get("Dict [v2]", "top"));
    EXPECT_EQ(doc.get("Book Shelf", "Number of Books"), "0");

    close_all_books();
    pump();
    restore_session();
    pump();
    ASSERT_TRUE(shell().books[0]);
    EXPECT_EQ(tk::outer_rect(index_window(0)), (tk::Rect{5, 6, 305, 290}));
    EXPECT_EQ(entry_window_shown_entry(view(0).entryWindow), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsTest, AFailedSaveLeavesThePreviousFileIntact) {
    write_ini(open_book_sections_text());
    const std::string before = read_ini();
    ASSERT_EQ(open(shelf().small), 1);
    // A full disk: no file of this process may grow past 64 bytes.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG instead, the
    // reason expected in the message.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit drops, so the process may raise it again afterwards.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    save_settings();
    // The limit covers the whole process, so it is lifted before the checks, and before the signal
    // gets its old handler back.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(read_ini(), before);
    for (const auto& e : fs::directory_iterator(config)) {
        EXPECT_EQ(e.path().filename(), "velmor.ini");  // no temporary left behind
    }
    // The user is told, with the file and the reason.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "The settings could not be saved to " + ini + ": " + std::strerror(EFBIG) + ".");
}

TEST_F(SettingsTest, RestorePlacesTheMainWindow) {
    // Section and key names differ in case from the saved ones, so the lookup must ignore case.
    // The window goes to top 30, left 40, with 640 and 480 as its width and height.
    write_ini("[quillon main]\nTop=30\nleft=40\nbottom=480\nright=640\n");
    restore_session();
    tk::Rect r = tk::outer_rect(tk::main_window());
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.width(), 640);
    EXPECT_EQ(r.height(), 480);
    EXPECT_FALSE(shell().flags.restoringSession);

    // Without settings: the top-left corner (with the frame on the screen),
    // sized by the client rectangle's right and bottom screen coordinates.
    fs::remove(ini);
    tk::move_window(tk::main_window(), tk::Rect{10, 20, 410, 620});
    // Taken before the restore, which resizes the window. With the left edge at 20, a client area
    // 600 wide gives a new width of 620.
    tk::Rect client = tk::client_rect(tk::main_window());
    restore_session();
    r = tk::outer_rect(tk::main_window());
    const tk::Rect screen = tk::screen_area_at(tk::Point{0, 0});
    EXPECT_EQ(r.top, screen.top);
    EXPECT_EQ(r.left, screen.left);
    EXPECT_EQ(r.width(), 20 + client.width());
    EXPECT_EQ(r.height(), 10 + client.height());
    EXPECT_FALSE(shell().books[0]);
}

TEST_F(SettingsTest, StartUpWithTwoBooksAndASessionFileOpensTheSavedBooksAfterThem) {
    write_ini("[Open Book 0]\npath=" + shelf().dir.string() +
              "\nFileName=words30k.vlx\nStory=1200\n"
              "[Open Book 5]\npath=" +
              shelf().dir.string() + "\nFileName=small.vlx\nStory=0\n");
    std::ofstream(shelf().dir / "last.vlxp") << "";
    // The two books take slots 0 and 1; the session file then brings back the saved ones in
    // section order into the next free slots, so Open Book 5 lands in slot 3.
    tk::set_startup_files({shelf().small.string(), shelf().words30k().string(),
                           (shelf().dir / "last.vlxp").string()});
    shell_parts().updateMenuStates = [](bool) {};
    ASSERT_TRUE(startup_routine());
    tk::set_startup_files({});
    ASSERT_TRUE(shell().books[3]);
    EXPECT_EQ(shell().books[0]->fileName, "small.vlx");
    EXPECT_EQ(shell().books[1]->fileName, "words30k.vlx");
    EXPECT_EQ(shell().books[2]->fileName, "words30k.vlx");
    EXPECT_EQ(shell().books[3]->fileName, "small.vlx");
    EXPECT_EQ(view(2).pendingEntry, 1200);
    // Story=0 stands for a book saved without an entry window, so nothing is pending.
    EXPECT_EQ(view(3).pendingEntry, -1);
    EXPECT_EQ(view(0).pendingEntry, -1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsTest, ASavedBookThatNoLongerOpensIsSkipped) {
    write_ini("[Open Book 0]\npath=" + shelf().dir.string() +
              "\nFileName=gone.vlx\nStory=3\n"
              "[Open Book 1]\npath=" +
              shelf().dir.string() + "\nFileName=small.vlx\nStory=4\n");
    restore_session();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Could not open file"}));
    // The missing book uses up no slot: the second section's book moves into slot 0 and keeps its
    // own Story, 4.
    ASSERT_TRUE(shell().books[0]);
    EXPECT_FALSE(shell().books[1]);
    EXPECT_EQ(shell().books[0]->fileName, "small.vlx");
    EXPECT_EQ(view(0).pendingEntry, 4);
}

}  // namespace
}  // namespace quillon::testing
