// The script mode, run as the real program in its own process.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "program_run.h"

namespace {

// What one run leaves behind. The exit code starts at -1, so a result that was never filled in
// cannot pass for success.
struct ScriptRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Plays a script in a directory named after the test. Each caller passes its own name, so runs do
// not overwrite each other's script.txt and err.txt. The name and extra reach the shell unquoted:
// neither may hold spaces or shell characters meant literally, though extra may carry several
// arguments.
ScriptRun run_script(const std::string& name, const std::string& script,
                     const std::string& extra = "") {
    auto dir = std::filesystem::temp_directory_path() / ("quillon-script-" + name);
    std::filesystem::create_directories(dir);
    auto scriptFile = dir / "script.txt";
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before the program starts.
    std::ofstream(scriptFile) << script;
    // The cd makes relative names such as shot.png resolve inside the test's directory, and the
    // offscreen platform needs no display.
    std::string cmd = "cd " + dir.string() +
                      " && QT_QPA_PLATFORM=offscreen " QUILLON_BINARY_DIR "/quillon --script " +
                      scriptFile.string() + " " + extra + " 2>" + (dir / "err.txt").string();
    ScriptRun r;
    const quillon::testing::ProgramRun run = quillon::testing::run_command(cmd);
    r.out = run.out;
    r.exitCode = run.exitCode;
    r.err = read_file(dir / "err.txt");
    return r;
}

bool has(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

TEST(ScriptMode, StartsWithTheMenuBarAndNoBooks) {
    ScriptRun r = run_script("startup", "# the state right after start-up\ndump\n", "notes.txt");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.out, "\"focus\":\"main\"")) << r.out;
    EXPECT_TRUE(has(r.out, "\"title\":\"Velmor Orvane\""));
    // The doubled backslash matches the two characters \t, the JSON escape for the tab before the
    // shortcut.
    EXPECT_TRUE(has(r.out, "\"516\":{\"text\":\"&Copy\\tCtrl+C\",\"enabled\":false"));
    EXPECT_TRUE(has(r.out, "\"518\":{\"text\":\"Cl&ear\\tDel\",\"enabled\":false"));
    EXPECT_TRUE(has(r.out, "\"257\":{\"text\":\"&Open...\\tCtrl+O\",\"enabled\":true"));
    EXPECT_TRUE(has(r.out, "\"1026\":{\"text\":\"&Save Settings\""));
    EXPECT_TRUE(has(r.out, "\"messages\":[],\"beeps\":0"));
    EXPECT_TRUE(has(r.out, "\"dialog\":null,\"currentIndex\":null,\"openCount\":0"));
    // A dump is one line and the script's comment prints nothing. AnswersABoxThatStartUpShows
    // relies on this to split its two dumps.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}

TEST(ScriptMode, CommandsThatCannotActAreReportedAndTheScriptGoesOn) {
    ScriptRun r = run_script("cannot-act",
                             "click index:0 5 5\n"
                             "dialog OK\n"
                             "menu 513\n"
                             "button main Search\n"
                             "shot main shot.png\n"
                             "dump\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With no book open the first four commands have nothing to act on, while the main window can
    // still be captured by the fifth.
    EXPECT_TRUE(has(r.err, "script line 1")) << r.err;
    EXPECT_TRUE(has(r.err, "script line 2"));
    EXPECT_TRUE(has(r.err, "script line 3"));
    EXPECT_TRUE(has(r.err, "script line 4"));
    EXPECT_FALSE(has(r.err, "script line 5"));
    EXPECT_TRUE(has(r.out, "\"openCount\":0"));
    auto png = std::filesystem::temp_directory_path() / "quillon-script-cannot-act" / "shot.png";
    // A PNG file starts with one non-text byte and then these three letters, so the comparison
    // skips index 0.
    EXPECT_EQ(read_file(png).substr(1, 3), "PNG");
}

TEST(ScriptMode, MalformedLinesStopWithExitCodeTwo) {
    ScriptRun r = run_script("malformed", "dump\n# fine\nclick main ten 3\ndump\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(has(r.err, "script.txt:3:")) << r.err;
    EXPECT_TRUE(r.out.empty());
    ScriptRun unknown = run_script("unknown", "fly away\n");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(has(unknown.err, ":1: unknown command \"fly\"")) << unknown.err;
}

TEST(ScriptMode, QuitEndsTheProgram) {
    ScriptRun r = run_script("quit", "quit\nwait 2000\ndump\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The dump after quit must not run.
    EXPECT_TRUE(r.out.empty()) << r.out;
}

}  // namespace

namespace {

TEST(ScriptMode, AnswersABoxThatStartUpShows) {
    // A book named on the command line that cannot be opened reports it while
    // the program starts; the script is already playing and closes the box.
    ScriptRun r = run_script("startup-box", "dump\ndialog OK\nwait 20\ndump\n", "missing.vlx");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto first = r.out.substr(0, r.out.find('\n'));
    auto second = r.out.substr(r.out.find('\n') + 1);
    EXPECT_TRUE(has(first, "\"dialog\":{\"title\":\"Velmor Orvane\"")) << first;
    EXPECT_TRUE(has(first, "{\"box\":\"notice\",\"text\":\"Could not open file\"}")) << first;
    EXPECT_TRUE(has(second, "\"dialog\":null")) << second;
    // The notice belongs to the first dump and is not repeated after the box is closed.
    EXPECT_TRUE(has(second, "\"messages\":[]")) << second;
}

}  // namespace
