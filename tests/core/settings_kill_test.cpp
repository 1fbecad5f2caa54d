// The settings file survives a writer killed at any moment: a child process
// replaces velmor.ini with a full settings set again and again, and is
// killed (SIGKILL) after a random delay; the file is then exactly one of
// the two sets, never a mix or a truncation.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "shell/core/private_profile.h"

namespace quillon {
namespace {

// What Save Settings writes for sixteen open books, their windows and a full
// book shelf; `generation` makes every value differ between two sets.
ProfileDocument full_settings(int generation) {
    ProfileDocument doc;
    auto n = [&](int v) { return std::to_string(v + 1000 * generation); };
    doc.set("Quillon Main", "top", n(10));
    doc.set("Quillon Main", "left", n(20));
    doc.set("Quillon Main", "bottom", n(480));
    doc.set("Quillon Main", "right", n(640));
    for (int slot = 0; slot < 16; ++slot) {
        std::string book = "Open Book " + std::to_string(slot);
        std::string title = "Dictionary " + std::to_string(slot);
        doc.set(book, "path", "/home/reader/books/generation-" + n(slot));
        doc.set(book, "FileName", "book" + std::to_string(slot) + ".vlx");
        doc.set(book, "Story", n(slot * 37));
        for (const char* side : {"top", "bottom", "left", "right"}) {
            doc.set(title + "_Index", side, n(slot));
            doc.set(title, side, n(slot + 1));
        }
    }
    doc.set("Book Shelf", "Number of Books", "8");
    for (int i = 1; i <= 8; ++i) {
        std::string shelf = "Book " + std::to_string(i);
        doc.set(shelf, "TitleW", "Shelf title " + n(i));
        doc.set(shelf, "path", "/home/reader/shelf/" + n(i));
        doc.set(shelf, "FileName", "shelf" + std::to_string(i) + ".vlx");
    }
    return doc;
}

std::string contents(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(SettingsFile, KilledWriterLeavesTheOldOrTheNewFile) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "quillon-kill-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string path = pattern + "/velmor.ini";
    const ProfileDocument sets[2] = {full_settings(1), full_settings(2)};
    const std::string texts[2] = {sets[0].serialize(), sets[1].serialize()};
    ASSERT_GT(texts[0].size(), 4000u);
    ASSERT_TRUE(save_profile(path, sets[0]));

    std::mt19937 random(20261221);
    int seen[2] = {0, 0};
    for (int round = 0; round < 150; ++round) {
        // The child reports each finished replacement through the pipe, so
        // that the kill comes after a chosen number of them, however slowly
        // a loaded machine runs the child.
        int done[2];
        ASSERT_EQ(pipe(done), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(done[0]);
            for (int i = 1;; ++i) {
                save_profile(path, sets[i % 2]);
                if (write(done[1], "x", 1) != 1)
                    _exit(1);
            }
        }
        close(done[1]);
        char byte = 0;
        for (unsigned wait = random() % 3; wait > 0; --wait)
            ASSERT_EQ(read(done[0], &byte, 1), 1);
        usleep(static_cast<useconds_t>(random() % 2000));
        kill(child, SIGKILL);
        close(done[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::string now = contents(path);
        ASSERT_TRUE(now == texts[0] || now == texts[1])
            << "round " << round << ": " << now.size() << " bytes, neither set";
        ++seen[now == texts[1] ? 1 : 0];
        EXPECT_EQ(load_profile(path).get("Open Book 15", "Story"),
                  now == texts[1] ? "2555" : "1555");
    }
    // The kills landed on both sides of replacements.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    std::error_code ec;
    fs::remove_all(pattern, ec);
}

}  // namespace
}  // namespace quillon
