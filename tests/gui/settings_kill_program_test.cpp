// Save Settings interrupted by SIGKILL at random moments: velmor.ini is
// always one whole settings file, from the last save that finished or the
// one under way, never a mix of two or a cut-off file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>

#include "book_files.h"
#include "shell/core/private_profile.h"

extern char** environ;

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts the program on `book` playing `script`, with `dir` as its
// settings folder. Returns its process id, or -1.
pid_t start_program(const fs::path& dir, const fs::path& script, const fs::path& book) {
    std::string program = QUILLON_BINARY_DIR "/quillon";
    std::vector<std::string> args = {program, "--script", script.string(), book.string()};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen",
                                    "QUILLON_CONFIG_DIR=" + dir.string(), "HOME=" + dir.string()};
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The main window's saved size, or {-1, -1} when the file holds no whole
// settings set for the one open book.
std::pair<long, long> saved_size(const std::string& text) {
    ProfileDocument doc = ProfileDocument::parse(text);
    if (doc.serialize() != text)
        return {-1, -1};  // not a file the program wrote whole
    auto right = doc.get("Quillon Main", "right");
    auto bottom = doc.get("Quillon Main", "bottom");
    auto top = doc.get("Quillon Main", "top");
    auto left = doc.get("Quillon Main", "left");
    auto name = doc.get("Open Book 0", "FileName");
    auto story = doc.get("Open Book 0", "Story");
    if (!right || !bottom || !top || !left || !name || !story || *name != "kill.vlx")
        return {-1, -1};
    return {std::stol(*right), std::stol(*bottom)};
}

// Which file `path` names now and when it was last written (all zero when
// there is none): a save that writes the file anew or in place changes it.
std::tuple<ino_t, long, long, off_t> file_identity(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size};
}

TEST(SettingsKill, ThePreviousOrTheNewFileSurvivesEveryKill) {
    fs::path dir = test_dir("settings-kill");
    fs::path book = dir / "kill.vlx";
    ASSERT_TRUE(write_book_file(book, "Kill Test", {"alpha", "beta", "gamma"}));

    // Two window sizes, saved in turn as fast as the program can.
    std::ostringstream script;
    for (int i = 0; i < 400; ++i)
        script << "resize main " << (i % 2 ? "640 480" : "720 530") << "\nmenu 1026\n";
    fs::path scriptFile = dir / "save.txt";
    std::ofstream(scriptFile) << script.str();

    // Each round waits until the program has saved once, then kills it a
    // few milliseconds later, in the middle of the saves that follow.
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    const fs::path ini = dir / "velmor.ini";
    for (int round = 0; round < 12; ++round) {
        const auto before = file_identity(ini);
        pid_t pid = start_program(dir, scriptFile, book);
        ASSERT_GT(pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (file_identity(ini) == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool saved = file_identity(ini) != before;
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(saved) << "round " << round << ": the program saved nothing in 20 s";

        ASSERT_TRUE(fs::exists(ini)) << "round " << round << ": the file disappeared";
        const std::string after = slurp(ini);
        EXPECT_NE(saved_size(after).first, -1) << "round " << round << ": a broken file:\n"
                                               << after;
    }
}

}  // namespace
}  // namespace quillon::testing
