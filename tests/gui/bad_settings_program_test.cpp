// The real program started on hand-edited, stale and damaged velmor.ini
// files: the windows it shows and the memory it takes do not depend on what
// the file says.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "book_files.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

struct Started {
    std::string out;
    long peakKiB = -1;
    int exitCode = -1;
};

// Runs the program with `ini` as its velmor.ini, playing `script`, and
// collects its output and peak resident memory. Killed after 20 s.
Started run_with_settings(const fs::path& dir, const std::string& ini, const std::string& script,
                          const char* scale = nullptr) {
    std::ofstream(dir / "velmor.ini", std::ios::binary) << ini;
    std::ofstream(dir / "script.txt") << script;
    const fs::path outPath = dir / "out.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = ::open("/dev/null", O_WRONLY);
        dup2(fd, 1);
        dup2(null, 2);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QUILLON_CONFIG_DIR", dir.c_str(), 1);
        if (scale != nullptr)
            setenv("QT_SCALE_FACTOR", scale, 1);
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        execl(QUILLON_BINARY_DIR "/quillon", "quillon", "--script", "script.txt",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    Started r;
    if (pid < 0)
        return r;
    int status = 0;
    rusage usage{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.peakKiB = usage.ru_maxrss;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(outPath);
    std::stringstream s;
    s << in.rdbuf();
    r.out = s.str();
    return r;
}

// The integers of the list that follows `key` ("key":[1,2,3]) from `from`.
std::vector<long> numbers_after(const std::string& dump, const std::string& key,
                                std::size_t from = 0) {
    std::vector<long> out;
    std::size_t at = dump.find("\"" + key + "\":[", from);
    if (at == std::string::npos)
        return out;
    at += key.size() + 4;
    std::stringstream list(dump.substr(at, dump.find(']', at) - at));
    for (std::string n; std::getline(list, n, ',');)
        out.push_back(std::stol(n));
    return out;
}

// The "rect" of the window with `target` in a dump line: top, left, bottom,
// right in the main window's client coordinates.
std::vector<int> rect_of(const std::string& dump, const std::string& target) {
    std::size_t at = dump.find("\"target\":\"" + target + "\"");
    if (at == std::string::npos)
        return {};
    std::vector<long> r = numbers_after(dump, "rect", at);
    return std::vector<int>(r.begin(), r.end());
}

// The first number given for `name` in a dump line, as text.
std::string field(const std::string& dump, const std::string& name) {
    std::size_t at = dump.find("\"" + name + "\":");
    if (at == std::string::npos)
        return {};
    at += name.size() + 3;
    return dump.substr(at, dump.find_first_not_of("-0123456789", at) - at);
}

TEST(BadSettings, WindowsStayUsableAndMemoryDoesNotFollowTheFile) {
    const fs::path dir = test_dir("bad-settings");
    ASSERT_TRUE(write_book_file(dir / "dict.vlx", "Dict", numbered_words(33)));
    const std::string book = "[Open Book 0]\npath=" + dir.string() + "\nFileName=dict.vlx\n";
    const std::string script = "wait 100\ndump\n";

    struct Case {
        const char* name;
        std::string ini;
        bool savedIndex = false;
    } cases[] = {
        {"plain", "[Quillon Main]\ntop=10\nleft=10\nbottom=400\nright=500\n" + book},
        {"65535", "[Quillon Main]\nbottom=65535\nright=65535\n" + book},
        {"32768", "[Quillon Main]\nbottom=32768\nright=32768\n" + book},
        {"int max",
         "[Quillon Main]\ntop=2147483647\nleft=2147483647\nbottom=2147483647\n"
         "right=2147483647\n" +
             book},
        {"int min",
         "[Quillon Main]\ntop=-2147483648\nleft=-2147483648\nbottom=-2147483648\n"
         "right=-2147483648\n" +
             book},
        {"10 MB number", "[Quillon Main]\nright=" + std::string(10'000'000, '7') + "\n" + book},
        {"off screen", "[Quillon Main]\ntop=3000\nleft=4000\nbottom=400\nright=500\n" + book},
        {"index 32767", "[Dict_Index]\nbottom=32767\nright=32767\n" + book, true},
        {"index abc", "[Dict_Index]\ntop=20\nbottom=abc\n" + book, true},
        {"index inverted", "[Dict_Index]\ntop=200\nbottom=50\nleft=300\nright=10\n" + book, true},
        {"index far", "[Dict_Index]\ntop=9000\nbottom=9300\nleft=9000\nright=9400\n" + book, true},
    };
    long baseline = -1;
    for (const Case& c : cases) {
        Started r = run_with_settings(dir, c.ini, script);
        ASSERT_EQ(r.exitCode, 0) << c.name;
        const std::vector<int> main = rect_of(r.out, "main");
        const std::vector<int> index = rect_of(r.out, "index:0");
        ASSERT_EQ(main.size(), 4u) << c.name << ": " << r.out;
        ASSERT_EQ(index.size(), 4u) << c.name << ": " << r.out;
        // The main window's client area: no larger than the offscreen
        // screen (800 x 800) and at least a usable size.
        EXPECT_LE(main[2] - main[0], 800) << c.name;
        EXPECT_LE(main[3] - main[1], 800) << c.name;
        EXPECT_GE(main[2] - main[0], 150) << c.name;
        EXPECT_GE(main[3] - main[1], 300) << c.name;
        // A saved index window is inside the workspace and shows some rows.
        if (c.savedIndex) {
            EXPECT_GE(index[0], main[0]) << c.name;
            EXPECT_GE(index[1], main[1]) << c.name;
            EXPECT_LE(index[2], main[2]) << c.name;
            EXPECT_LE(index[3], main[3]) << c.name;
        }
        EXPECT_GE(std::stoi("0" + field(r.out, "visibleRows")), 4) << c.name;
        if (baseline < 0)
            baseline = r.peakKiB;
        // Memory is that of a normal start, whatever the places say; a file
        // of 10 MB costs a few copies of itself while it is read (more under
        // the address sanitizer, which keeps freed memory a while).
        const long fileKiB = static_cast<long>(c.ini.size() / 1024);
        EXPECT_LT(r.peakKiB, baseline + 8 * fileKiB + 16 * 1024)
            << c.name << ": " << r.peakKiB << " KiB";
        std::printf("%-16s main %d x %d, index %d x %d, peak %ld KiB\n", c.name, main[3] - main[1],
                    main[2] - main[0], index[3] - index[1], index[2] - index[0], r.peakKiB);
    }
}

TEST(BadSettings, TheDefaultSizeFitsAScreenMadeSmallByTheScaleFactor) {
    const fs::path dir = test_dir("bad-settings-scale");
    // No saved place: the default size (1024 x 720) meets a screen of
    // 400 x 400 logical pixels.
    Started r = run_with_settings(dir, "", "wait 100\ndump\n", "2");
    ASSERT_EQ(r.exitCode, 0);
    const std::vector<int> main = rect_of(r.out, "main");
    ASSERT_EQ(main.size(), 4u) << r.out;
    EXPECT_LE(main[2] - main[0], 400);
    EXPECT_LE(main[3] - main[1], 400);
}

TEST(BadSettings, AFifoNamedInTheSessionIsRefusedAtOnce) {
    const fs::path dir = test_dir("bad-settings-fifo");
    ASSERT_EQ(::mkfifo((dir / "x.vlx").c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    Started r = run_with_settings(dir, "[Open Book 0]\npath=" + dir.string() + "\nFileName=x.vlx\n",
                                  "dump\ndialog OK\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("\"text\":\"Could not open file\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"openCount\":0"), std::string::npos) << r.out;
}

TEST(BadSettings, ASavedStoryPastTheEndOfTheBookIsHeldToItsRows) {
    const fs::path dir = test_dir("bad-story");
    ASSERT_TRUE(write_book_file(dir / "dict.vlx", "Dict", numbered_words(33)));
    struct Case {
        const char* story;
        const char* top;
        const char* selected;
    } cases[] = {
        {"999999", "32", "32"}, {"99999999999", "32", "32"}, {"-3", "0", "0"}, {"5", "5", "5"}};
    for (const Case& c : cases) {
        const std::string ini =
            "[Open Book 0]\npath=" + dir.string() + "\nFileName=dict.vlx\nStory=" + c.story + "\n";
        // Ctrl+T moves to the list, where Enter opens the selected row's entry.
        Started r =
            run_with_settings(dir, ini, "wait 100\ndump\nkey t ctrl\nkey Enter\nwait 50\ndump\n");
        ASSERT_EQ(r.exitCode, 0) << c.story;
        const std::string first = r.out.substr(0, r.out.find('\n'));
        EXPECT_EQ(field(first, "topRow"), c.top) << c.story;
        EXPECT_EQ(field(first, "selectedRow"), c.selected) << c.story;
        // Only a saved entry inside the book was opened at start, and its
        // history holds entries of the book only.
        const bool inside = std::string(c.story) == "5";
        EXPECT_EQ(first.find("\"history\":[5]") != std::string::npos, inside) << first;
        for (std::size_t at = r.out.find("\"history\":["); at != std::string::npos;
             at = r.out.find("\"history\":[", at + 1)) {
            for (long n : numbers_after(r.out, "history", at)) {
                EXPECT_LT(n, 33) << c.story << ": " << r.out;
            }
        }
        EXPECT_EQ(r.out.find("\"title\":\"Dict: \""), std::string::npos) << r.out;
        // Enter opened the selected row, a headword of the book.
        const std::string headword = numbered_words(33)[std::stoul(c.selected)];
        EXPECT_NE(r.out.find("\"title\":\"Dict: " + headword + "\""), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace quillon::testing
