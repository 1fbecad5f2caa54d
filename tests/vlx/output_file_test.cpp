// Writing vlx's output files: through a private temporary that replaces the
// target only when whole, never over something that is not a regular file.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tools/vlx/output_file.h"
#include "vlx_test_support.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::ScratchDir;

std::vector<std::uint8_t> bytes_of(const std::string& s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// The names in the folder; a run must leave no temporary behind.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // directory_iterator lists names in no fixed order, so they are sorted to compare equal with
    // the literal lists in the tests.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputFile, ReplacesRegularFilesAndWritesThroughLinks) {
    ScratchDir dir;
    const std::string book = dir.file("a.vlx");
    ASSERT_TRUE(write_file_replacing(book, bytes_of("first")));
    EXPECT_EQ(read_file(book), "first");
    ::chmod(book.c_str(), 0640);
    // The mode was changed to 0640 between the writes, so this one has to carry it over to the
    // file that takes the old one's place.
    ASSERT_TRUE(write_file_replacing(book, bytes_of("second")));
    EXPECT_EQ(read_file(book), "second");
    struct stat st {};
    ASSERT_EQ(::stat(book.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file's mode is kept";

    // A link, and a link to a link, stay links; the file at the end changes.
    fs::create_symlink("a.vlx", dir.file("link.vlx"));
    fs::create_symlink(dir.file("link.vlx"), dir.file("link2.vlx"));
    // The write goes from link2.vlx through link.vlx to a.vlx; renaming over either link would
    // turn it into a regular file and leave a.vlx at "second".
    ASSERT_TRUE(write_file_replacing(dir.file("link2.vlx"), bytes_of("third")));
    EXPECT_TRUE(fs::is_symlink(dir.file("link.vlx")));
    EXPECT_TRUE(fs::is_symlink(dir.file("link2.vlx")));
    EXPECT_EQ(read_file(book), "third");
    // A dangling link makes its target.
    fs::create_symlink("new.vlx", dir.file("dangling.vlx"));
    ASSERT_TRUE(write_file_replacing(dir.file("dangling.vlx"), bytes_of("fourth")));
    EXPECT_TRUE(fs::is_symlink(dir.file("dangling.vlx")));
    EXPECT_EQ(read_file(dir.file("new.vlx")), "fourth");
    // The comparison is exact, so a leftover temporary would show up as a sixth name.
    EXPECT_EQ(names_in(dir.file("")), (std::vector<std::string>{"a.vlx", "dangling.vlx", "link.vlx",
                                                                "link2.vlx", "new.vlx"}));
}

TEST(OutputFile, RefusesWhatIsNotARegularFileAndSaysWhy) {
    ScratchDir dir;
    const std::string fifo = dir.file("pipe.vlx");
    // Opening a FIFO for writing blocks until a reader comes, so a writer that opened it before
    // checking its type would hang here instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir.file("folder.vlx"));
    fs::create_symlink("pipe.vlx", dir.file("to-pipe.vlx"));
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {fifo, "cannot write " + fifo + ": not a regular file"},
        {dir.file("to-pipe.vlx"),
         "cannot write " + dir.file("to-pipe.vlx") + ": not a regular file"},
        {dir.file("folder.vlx"), "cannot write " + dir.file("folder.vlx") + ": not a regular file"},
        {dir.file("none/a.vlx"),
         "cannot write " + dir.file("none/a.vlx") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        Status s = write_file_replacing(c.path, bytes_of("book"));
        ASSERT_FALSE(s) << c.path;
        EXPECT_EQ(s.message(), c.message);
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(dir.file("folder.vlx")));
    EXPECT_EQ(names_in(dir.file("")),
              (std::vector<std::string>{"folder.vlx", "pipe.vlx", "to-pipe.vlx"}));

    // A write that fails part-way (here the file size limit, as a full disk
    // would) gives the system's reason and leaves the old file as it was.
    const std::string book = dir.file("a.vlx");
    ASSERT_TRUE(write_file_replacing(book, bytes_of("old")));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write fails with EFBIG instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Just the soft limit is lowered, as an unprivileged process cannot raise its hard limit
    // again. The 100000 bytes written below go well past 4096.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Status s = write_file_replacing(book, std::vector<std::uint8_t>(100000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    // The checks wait until limit and handler are put back: both hold for the whole process, and
    // an ASSERT that returned earlier would leave them changed.
    ASSERT_FALSE(s);
    EXPECT_EQ(s.message(), "cannot write " + book + ": " + std::strerror(EFBIG));
    EXPECT_EQ(read_file(book), "old");
    EXPECT_EQ(names_in(dir.file("")),
              (std::vector<std::string>{"a.vlx", "folder.vlx", "pipe.vlx", "to-pipe.vlx"}));
}

TEST(OutputFile, ConcurrentWritersEachWriteAWholeFile) {
    ScratchDir dir;
    const std::string book = dir.file("a.vlx");
    std::vector<std::string> contents;
    // The contents differ in letter and length, from 200000 times 'a' to 200007 times 'h', so a
    // mixture of two writers or a longer file's leftover tail equals none of them.
    for (int i = 0; i < 8; ++i)
        contents.push_back(std::string(200000 + i, static_cast<char>('a' + i)));
    // Threads set neighbouring elements at the same time, which is allowed for int; a vector of
    // bool packs its flags together, and there it would be a data race.
    std::vector<int> ok(contents.size(), 0);
    std::vector<std::thread> writers;
    // i is captured by value because it moves on while the threads start; the rest is captured by
    // reference and outlives them through the joins below.
    for (std::size_t i = 0; i < contents.size(); ++i)
        writers.emplace_back(
            [&, i] { ok[i] = write_file_replacing(book, bytes_of(contents[i])).is_ok(); });
    for (std::thread& t : writers)
        t.join();
    for (int o : ok)
        EXPECT_TRUE(o);
    std::string got = read_file(book);
    EXPECT_NE(std::find(contents.begin(), contents.end(), got), contents.end())
        << "the book is one writer's whole file";
    EXPECT_EQ(names_in(dir.file("")), std::vector<std::string>{"a.vlx"});
}

}  // namespace
}  // namespace quillon
