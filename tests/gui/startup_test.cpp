// The start-up routine: which command-line files open books and when the
// last session is restored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

#include <filesystem>

#include "gui_fixture.h"
#include "program/startup.h"
#include "shell/core/private_profile.h"
#include "shell/shell_state.h"
#include "toolkit/files.h"

namespace quillon::testing {
namespace {

using StartupTest = GuiTest;

// Runs the start-up routine with the shell's hooks replaced by recorders, so a test can compare
// the order of its steps as a list of strings without opening a book. The file list goes in
// through set_startup_files, each hook appends one step, and the list is returned. The working
// directory and the file list are shared by the whole process, so both are put back after the run.
// The font test uses the same run but looks at the shell state it leaves behind.
std::vector<std::string> start_with(const std::vector<std::string>& args) {
    std::vector<std::string> steps;
    ShellParts& parts = shell_parts();
    parts.openBookFile = [&](const tk::FileSpec& spec) {
        // Noting the working directory shows that the routine has moved to the file's folder
        // before it opens the book.
        steps.push_back("open " + spec.name + " in " + tk::current_directory());
    };
    parts.restoreSession = [&] { steps.push_back("restore"); };
    parts.buildBookMenu = [&] { steps.push_back("book menu"); };
    parts.updateMenuStates = [&](bool redraw) {
        steps.push_back(redraw ? "menus redraw" : "menus");
    };
    tk::set_startup_files(args);
    std::string cwd = tk::current_directory();
    EXPECT_TRUE(startup_routine());
    tk::set_current_directory(cwd);
    tk::set_startup_files({});
    return steps;
}

TEST_F(StartupTest, CommandLineFilesDecideBetweenBooksAndTheSession) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "quillon-startup";
    // The folders must exist to be entered, but the files named below are never created, since the
    // recorder opens nothing.
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    std::string a = (dir / "a").string();
    std::string b = (dir / "b").string();

    EXPECT_EQ(start_with({}), (std::vector<std::string>{"restore", "book menu", "menus redraw"}));
    // The upper-case extension must count as a book too.
    EXPECT_EQ(start_with({a + "/one.vlx", b + "/TWO.VLX"}),
              (std::vector<std::string>{"open one.vlx in " + a, "open TWO.VLX in " + b, "book menu",
                                        "menus redraw"}));
    EXPECT_EQ(
        start_with({a + "/one.vlx", b + "/last.vlxp"}),
        (std::vector<std::string>{"open one.vlx in " + a, "restore", "book menu", "menus redraw"}));
    // A file of another type is ignored, but it is a named file: no restore.
    EXPECT_EQ(start_with({a + "/notes.txt"}),
              (std::vector<std::string>{"book menu", "menus redraw"}));
}

TEST_F(StartupTest, TheListFontAndStartupDirectoryAreSet) {
    // A saved list font would win over the desktop's size, so the loop needs the settings file
    // gone.
    std::filesystem::remove(settings_file_path());
    const QFont desktop = QApplication::font();
    // The list font's size is the desktop's text size.
    for (int points : {9, 11, 28}) {
        QFont larger = desktop;
        larger.setPointSize(points);
        QApplication::setFont(larger);
        start_with({});
        tk::FontDesc f = shell().listFont;
        EXPECT_EQ(f.style, 0);
        EXPECT_EQ(f.options, tk::kFixedPitch | tk::kBestAppearance);
        EXPECT_EQ(f.charset, 0);
        EXPECT_EQ(f.family, tk::kFamilyRoman);
        EXPECT_EQ(f.pointSize, points);
    }
    QApplication::setFont(desktop);
    // A list font chosen and saved in an earlier run.
    ProfileDocument saved = ProfileDocument::parse("");
    saved.set("Quillon Main", "ListFontSize", "14");
    // Stored as a plain number; 48 must come back as kFamilyModern.
    saved.set("Quillon Main", "ListFontFamily", "48");
    ASSERT_TRUE(save_profile(settings_file_path(), saved, nullptr));
    start_with({});
    EXPECT_EQ(shell().listFont.pointSize, 14);
    EXPECT_EQ(shell().listFont.family, tk::kFamilyModern);
    // Removed again so that the saved font does not carry over into later tests.
    std::filesystem::remove(settings_file_path());
    EXPECT_EQ(shell().startupDirectory, tk::current_directory());
    EXPECT_EQ(tk::startup_directory(), tk::current_directory());
}

}  // namespace
}  // namespace quillon::testing
