// What the script mode's dump says about open books, index windows and the
// search progress window, with the program run in its own process.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "book_files.h"
#include "program_run.h"

namespace quillon::testing {
namespace {

std::string run_program(const std::filesystem::path& dir, const std::string& script,
                        const std::string& books) {
    std::ofstream(dir / "script.txt") << script;
    std::string cmd = "cd " + dir.string() +
                      " && QT_QPA_PLATFORM=offscreen " QUILLON_BINARY_DIR
                      "/quillon --script script.txt " +
                      books + " 2>/dev/null";
    return testing::run_command(cmd).out;
}

std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1) {
        lines.push_back(s.substr(start, nl - start));
    }
    return lines;
}

bool has(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

TEST(BooksScript, DumpShowsBooksIndexWindowsAndTheProgressOfASearch) {
    auto dir = test_dir("script-books");
    ASSERT_TRUE(write_book_file(dir / "D:small.vlx", "Small", {"alpha", "beta", "gamma"}));
    ASSERT_TRUE(write_book_file(dir / "words.vlx", "Words", numbered_words(3000)));
    // The dump after Enter runs while the search polls the queue; it reads
    // the list without disturbing the search, which finds every word.
    std::string out = run_program(dir,
                                  "wait 50\n"
                                  "dump\n"
                                  "type w*\n"
                                  "key Enter\n"
                                  "dump\n"
                                  "wait 50\n"
                                  "dump\n",
                                  "D:small.vlx words.vlx");
    auto lines = lines_of(out);
    ASSERT_EQ(lines.size(), 3u) << out;
    EXPECT_TRUE(has(lines[0],
                    "\"books\":[{\"slot\":0,\"title\":\"Small\",\"file\":\"small.vlx\","
                    "\"dir\":\"" +
                        dir.string() + "\"},{\"slot\":1,\"title\":\"Words\""))
        << lines[0];
    EXPECT_TRUE(has(lines[0],
                    "{\"slot\":1,\"field\":{\"text\":\"\",\"selStart\":0,\"selEnd\":0},"
                    "\"revert\":false,\"flags\":1,\"results\":null,\"list\":{"
                    "\"rowCount\":3000,\"topRow\":0,\"selectedRow\":0,"))
        << lines[0];
    EXPECT_TRUE(has(lines[0], "\"rows\":[\"w000000\",\"w000001\","));
    EXPECT_TRUE(has(lines[0], "\"highlight\":false}}],\"progress\":null"));

    EXPECT_TRUE(has(lines[1], "\"progress\":{\"hits\":")) << lines[1];
    EXPECT_TRUE(has(lines[1], "\"title\":\"Quillon: Searching\""));
    EXPECT_TRUE(has(lines[1], "\"rows\":[\"w000000\",\"w000001\","));

    EXPECT_TRUE(has(lines[2], "\"progress\":null")) << lines[2];
    EXPECT_TRUE(has(lines[2], "\"revert\":true,\"flags\":2,\"results\":3000,")) << lines[2];
    EXPECT_TRUE(has(lines[2], "\"messages\":[]"));
}

// A dump in the middle of a search reads nothing through the search's
// index; a search over the hit limit shows its count and then says so.
TEST(BooksScript, ASearchOverTheHitLimitShowsItsCountAndTheBox) {
    auto dir = test_dir("script-hit-limit");
    ASSERT_TRUE(write_book_file(dir / "words.vlx", "Words", numbered_words(6000)));
    std::string out = run_program(dir,
                                  "type w*\n"
                                  "key Enter\n"
                                  "dump\n"
                                  "wait 100\n"
                                  "dump\n"
                                  "dialog OK\n"
                                  "wait 50\n"
                                  "dump\n",
                                  "words.vlx");
    auto lines = lines_of(out);
    ASSERT_EQ(lines.size(), 3u) << out;
    EXPECT_TRUE(has(lines[1], "There are more then =5000 items")) << lines[1];
    EXPECT_TRUE(has(lines[1], "\"progress\":{\"hits\":\"5002 Hits\"}")) << lines[1];
    EXPECT_TRUE(has(lines[2], "\"results\":5002,")) << lines[2];
}

// The script can end the program from a box that start-up shows.
TEST(BooksScript, QuitEndsTheProgramFromAStartUpBox) {
    auto dir = test_dir("script-quit-box");
    std::ofstream(dir / "script.txt") << "wait 50\nquit\n";
    std::string cmd = "cd " + dir.string() +
                      " && QT_QPA_PLATFORM=offscreen timeout 20 " QUILLON_BINARY_DIR
                      "/quillon --script script.txt missing.vlx 2>/dev/null";
    EXPECT_EQ(testing::run_command(cmd).exitCode, 0);
}

}  // namespace
}  // namespace quillon::testing
