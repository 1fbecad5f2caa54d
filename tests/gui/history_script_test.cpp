// The dump's history of each entry window and its list of print jobs, from
// the real program in script mode.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "book_files.h"
#include "program_run.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

TEST(HistoryScript, DumpShowsTheHistoryNewestFirstAndThePrintJobs) {
    fs::path dir = test_dir("history-script");
    fs::path book = dir / "words.vlx";
    // The words are in index order, so apple is entry 0, house 1 and zebra 2; the numbers in the
    // dump refer to these.
    ASSERT_TRUE(write_book_file(book, "Words", {"apple", "house", "zebra"}));
    fs::path pdf = dir / "entry.pdf";
    // A PDF left by an earlier run would let the last check pass even if nothing had been printed.
    fs::remove(pdf);
    // Nothing happens between the two dumps, so a difference in their print jobs can only come
    // from the first dump having reported them.
    std::ofstream(dir / "script.txt") << "type house\n"
                                         "key Enter\n"
                                         "menu 775\n"
                                         "menu 772\n"
                                         "menu 261\n"
                                         "wait 100\n"
                                         "dump\n"
                                         "dump\n";
    std::string cmd = "cd " + dir.string() + " && QUILLON_CONFIG_DIR=" + dir.string() +
                      " PRINTER=pdf:" + pdf.string() +
                      " QT_QPA_PLATFORM=offscreen " QUILLON_BINARY_DIR
                      "/quillon --script script.txt " +
                      book.string() + " 2>/dev/null";
    const testing::ProgramRun run = testing::run_command(cmd);
    const std::string& out = run.out;
    ASSERT_EQ(run.exitCode, 0) << out;
    // The first dump ends at this newline; searching from here on looks at the second dump alone.
    std::size_t second = out.find('\n');
    ASSERT_NE(second, std::string::npos);
    std::string first = out.substr(0, second);
    // house (1), Next Word to zebra (2), Return to Last to house again.
    EXPECT_NE(first.find("\"entry\":1,"), std::string::npos) << first;
    // Entry 1 is shown again, yet the list stays at two items with zebra first: going back adds
    // nothing to the history.
    EXPECT_NE(first.find("\"history\":[2,1]"), std::string::npos) << first;
    EXPECT_NE(first.find("\"printed\":[{\"printer\":\"pdf:" + pdf.string() + "\",\"pages\":1}]"),
              std::string::npos)
        << first;
    EXPECT_NE(out.find("\"printed\":[]", second), std::string::npos) << "jobs are reported once";
    EXPECT_TRUE(fs::exists(pdf));
}

}  // namespace
}  // namespace quillon::testing
