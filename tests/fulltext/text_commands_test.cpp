// vlx index and vlx text: answers, output forms and exit codes, and vlx
// index killed at random moments.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "fulltext/fulltext_fixture.h"
#include "fulltext/index_location.h"
#include "tools/vlx_fulltext/text_commands.h"

// POSIX leaves it to the program to declare this. Handing it to posix_spawn gives the child the
// XDG_CACHE_HOME set in SetUp.
extern char** environ;

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::vlx;
using test::VlxRun;

// Points the index folder at a scratch folder for the test's life.
class TextCommands : public testing::Test {
  protected:
    void SetUp() override {
        install_fulltext_commands();
        const char* old = std::getenv("XDG_CACHE_HOME");
        // Copied, because the setenv below may invalidate what getenv returned.
        saved_ = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_CACHE_HOME", dir_.file("xdg").c_str(), 1);
        book_ = test::build_book(dir_, "press", test::kPressSource);
        ASSERT_FALSE(book_.empty());
    }
    // An unset variable is put back as unset, not as an empty string, so later tests in this
    // process see what they started with.
    void TearDown() override {
        if (saved_)
            setenv("XDG_CACHE_HOME", saved_->c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }
    // Must match the path the commands derive from XDG_CACHE_HOME, since the tests look there for
    // what the commands wrote.
    std::string folder() const { return dir_.file("xdg") + "/quillon/fulltext"; }

    ScratchDir dir_;
    std::string book_;
    std::optional<std::string> saved_;
};

TEST_F(TextCommands, TextPrintsRankedHitsWithMarkedSnippets) {
    // No index yet: vlx text builds it, quietly.
    VlxRun r = vlx({"text", book_, "\"printing press\""});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // One line a hit: entry number, headword and snippet, parted by tabs.
    EXPECT_EQ(r.out,
              "2\tGutenberg\tHe built the first [printing press] with movable type.\n"
              "7\trotary\tA [printing press] whose plates sit on a cylinder; it prints on a "
              "roll.\n");
    VlxRun json = vlx({"text", book_, "zinc OR metal", "--json"});
    EXPECT_EQ(json.code, 0) << json.err;
    // The headword is not part of the snippet, so "zinc" goes unmarked though it matched the
    // query.
    EXPECT_EQ(json.out,
              "{\"entry\":8,\"headword\":\"zinc\",\"percent\":100,\"snippet\":\"A [metal].\"}\n");
    VlxRun limited = vlx({"text", book_, "press", "--limit", "2"});
    EXPECT_EQ(limited.code, 0);
    EXPECT_EQ(std::count(limited.out.begin(), limited.out.end(), '\n'), 2);
    EXPECT_TRUE(limited.out.starts_with("6\tpress\t")) << limited.out;
}

TEST_F(TextCommands, ExitCodesAndMessages) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* errStart;
    };
    // Code 1 is a search without hits, 2 a bad argument or query, 3 a book that cannot be read.
    // Messages are compared by their beginning and must go to the error stream, leaving the output
    // empty.
    const Case cases[] = {
        {{"text", book_, "qqqq"}, 1, "Nothing found\n"},
        {{"text", book_, "  "}, 2, "vlx text: Type the words"},
        {{"text", book_}, 2, "vlx text: expected BOOK and QUERY"},
        {{"text", book_, "x", "--limit", "0"}, 2, "vlx text: --limit must be"},
        {{"text", book_, "x", "--language", "klingon"}, 2, "vlx text: no stemmer"},
        {{"text", dir_.file("missing.vlx"), "x"}, 3, "vlx text: "},
        {{"text", dir_.write("junk.vlx", std::string(4000, 'j')), "x"}, 3, "vlx text: "},
        {{"index"}, 2, "vlx index: expected BOOK"},
        {{"index", dir_.file("missing.vlx")}, 3, "vlx index: "},
        {{"index", book_, "--threads", "0"}, 2, "vlx index: --threads must be"},
    };
    for (const Case& c : cases) {
        VlxRun r = vlx(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.back() << ": " << r.err;
        EXPECT_TRUE(r.err.starts_with(c.errStart)) << c.args.back() << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.args.back();
    }
    VlxRun help = vlx({"text", "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("\"printing press\""), std::string::npos);
    EXPECT_NE(help.out.find("NOT"), std::string::npos);
}

TEST_F(TextCommands, IndexIsQuietOffATerminalAndBuildsOnce) {
    VlxRun first = vlx({"index", book_});
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out + first.err, "");
    Result<IndexLocation> at = locate_index(book_, folder(), "english");
    ASSERT_TRUE(at);
    // An unchanged write time after the second run shows that the index was reused rather than
    // built again.
    auto built = fs::last_write_time(at.value().index_file());
    EXPECT_EQ(vlx({"index", book_}).code, 0);
    EXPECT_EQ(fs::last_write_time(at.value().index_file()), built);
    EXPECT_EQ(vlx({"index", book_, "--rebuild", "--threads", "2"}).code, 0);
    EXPECT_TRUE(fs::exists(at.value().index_file()));
}

TEST_F(TextCommands, BookChangedOnDiskIsIndexedAgainBeforeItIsSearched) {
    // This also builds an index of the old text, which the changed book must not be answered from.
    EXPECT_EQ(vlx({"text", book_, "stars"}).code, 1);
    std::string changed = test::kPressSource;
    changed += "@ zodiac\n8: A printing press of the stars.\n";
    ASSERT_FALSE(test::build_book(dir_, "press", changed).empty());
    VlxRun r = vlx({"text", book_, "stars"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "9\tzodiac\tA printing press of the [stars].\n");
}

TEST(BuildProgressLine, ShowsPercentRateAndTimeLeft) {
    EXPECT_EQ(build_progress_line(0, 1000, 0), "  0%  0 entries/s");
    EXPECT_EQ(build_progress_line(250, 1000, 0.5), "  25%  500 entries/s  0:02 left");
    EXPECT_EQ(build_progress_line(100000, 1000000, 2), "  10%  50,000 entries/s  0:18 left");
    EXPECT_EQ(build_progress_line(1000, 1000, 4), "  100%  250 entries/s  merging");
    EXPECT_EQ(build_progress_line(0, 0, 1), "  100%  0 entries/s");
}

// vlx index as its own process, killed with SIGKILL after a random delay:
// whatever moment it dies at, the index is either missing or whole.
TEST_F(TextCommands, KilledIndexBuildNeverLeavesAnIndexThatIsUsed) {
    const int kEntries = 4000;
    std::string book = test::build_book(dir_, "numbers", test::numbered_source(kEntries));
    ASSERT_FALSE(book.empty());
    const std::string helper = std::string(QUILLON_BINARY_DIR) + "/vlx";
    ASSERT_TRUE(fs::exists(helper));
    TextIndexOptions options;
    // The reader in this process has to look where the child process writes.
    options.folder = folder();

    // Runs one build and returns how long it took; a negative delay lets it finish.
    auto run = [&](std::chrono::microseconds killAfter) {
        std::vector<std::string> argv = {helper, "index", book, "--rebuild"};
        std::vector<char*> cargs;
        // cargs only points into the strings of argv, which must stay alive and unmoved until the
        // spawn; the null pointer ends the list.
        for (std::string& a : argv)
            cargs.push_back(a.data());
        cargs.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, helper.c_str(), nullptr, nullptr, cargs.data(), environ), 0);
        auto start = std::chrono::steady_clock::now();
        int status = 0;
        if (killAfter.count() >= 0) {
            std::this_thread::sleep_for(killAfter);
            // The child may be done already. Its pid stays reserved until waitpid, so the signal
            // cannot hit another process.
            kill(pid, SIGKILL);
        }
        waitpid(pid, &status, 0);
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
    };
    auto whole = run(std::chrono::microseconds(-1));
    std::mt19937 random(19);
    // Delays reach one and a half times a full build, so kills can fall anywhere in the build and
    // also after its end.
    std::uniform_int_distribution<long> delay(0, whole.count() * 3 / 2);
    for (int round = 0; round < 12; ++round) {
        // Rounds 0, 4 and 8 start from an empty folder; the others rebuild over whatever the round
        // before left.
        if (round % 4 == 0)
            fs::remove_all(folder());
        run(std::chrono::microseconds(delay(random)));
        Result<std::unique_ptr<TextIndex>> index = TextIndex::open(book, options);
        // A killed build may leave no index, but no other error is accepted.
        if (!index) {
            EXPECT_EQ(index.status().code(), StatusCode::TextIndexMissing) << "round " << round;
            continue;
        }
        Result<TextMatches> m = index.value()->search("tenth", kEntries);
        ASSERT_TRUE(m) << "round " << round << ": " << m.status().message();
        // Every tenth of the 4000 entries has the word, so a partial index would show as fewer
        // than 400 hits.
        EXPECT_EQ(m.value().hits().size(), static_cast<std::size_t>(kEntries / 10))
            << "round " << round;
    }
    // The next build clears what the killed ones left.
    run(std::chrono::microseconds(-1));
    std::size_t leftovers = 0;
    for (const auto& e : fs::directory_iterator(folder()))
        leftovers += e.path().filename().string().find(".tmp-") != std::string::npos;
    EXPECT_EQ(leftovers, 0u);
    EXPECT_TRUE(TextIndex::open(book, options));
}

}  // namespace
}  // namespace quillon
