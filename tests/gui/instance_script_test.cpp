// One program per user session: later starts hand their requests to the
// program that runs, which carries them out once its modal box is closed.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "book_files.h"
#include "program_run.h"

namespace quillon::testing {
namespace {

bool has(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

TEST(InstanceScript, LaterStartsHandTheirLookupsAndBooksToTheRunningProgram) {
    auto dir = test_dir("script-instance");
    std::filesystem::remove_all(dir / "run");
    std::filesystem::create_directories(dir / "run");
    ASSERT_TRUE(write_book_file(dir / "w.vlx", "Words", {"house", "mouse", "zebra"}));
    ASSERT_TRUE(write_book_file(dir / "o.vlx", "Other", {"apple", "pear"}));
    std::ofstream(dir / "noun.exc") << "mice mouse\n";
    // The program opens a modal box, which the later starts' requests wait
    // for; then it shows what they did.
    // The first dump tells the test that the box is open.
    std::ofstream(dir / "script.txt") << "menu 265\ndump\nwait 5000\ndump\ndialog OK\n"
                                         "wait 2000\ndump\n";
    const std::string env = "XDG_RUNTIME_DIR=" + (dir / "run").string() +
                            " QUILLON_CONFIG_DIR=" + dir.string() +
                            " QUILLON_WORDNET_DIR=" + dir.string() + " QT_QPA_PLATFORM=offscreen ";
    const std::string quillon = QUILLON_BINARY_DIR "/quillon";
    std::string cmd = "cd " + dir.string() + " || exit 1; " + env + quillon +
                      " --script script.txt w.vlx >first.out 2>/dev/null & pid=$!; "
                      "for i in $(seq 400); do [ -s first.out ] && break; sleep 0.05; done; " +
                      env + "timeout 20 " + quillon + " --lookup mice; echo \"lookup=$?\"; " + env +
                      "timeout 20 " + quillon + " o.vlx; echo \"open=$?\"; " + env + "timeout 20 " +
                      quillon + " --lookup ''; echo \"empty=$?\"; wait $pid";
    ProgramRun later = run_command(cmd);
    EXPECT_TRUE(has(later.out, "lookup=0")) << later.out;
    EXPECT_TRUE(has(later.out, "open=0")) << later.out;
    EXPECT_TRUE(has(later.out, "empty=2")) << later.out;  // a usage error, handed nothing
    std::ifstream first(dir / "first.out");
    std::string dumps((std::istreambuf_iterator<char>(first)), {});
    std::vector<std::string> lines;
    for (std::size_t start = 0, nl; (nl = dumps.find('\n', start)) != std::string::npos;
         start = nl + 1)
        lines.push_back(dumps.substr(start, nl - start));
    ASSERT_EQ(lines.size(), 3u) << dumps;
    const std::string& during = lines[1];
    const std::string& after = lines[2];
    EXPECT_TRUE(has(during, "\"dialog\":{\"title\":\"Velmor Orvane\"")) << during;
    EXPECT_FALSE(has(during, "Words: mouse")) << during;
    EXPECT_FALSE(has(during, "\"title\":\"Other\"")) << during;
    EXPECT_TRUE(has(after, "\"title\":\"Words: mouse\"")) << after;  // as Enter on "mice"
    EXPECT_TRUE(has(after, "\"title\":\"Other\"")) << after;         // the book handed over
    // The program removed its socket as it ended.
    EXPECT_FALSE(std::filesystem::exists(dir / "run" / "quillon" / "instance"));
}

}  // namespace
}  // namespace quillon::testing
