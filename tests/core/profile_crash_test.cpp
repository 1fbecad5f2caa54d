// A program killed while it replaces velmor.ini leaves the old file or the
// new one, whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "shell/core/private_profile.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The two fills give documents of the same shape and length, each with 200,000 bytes of values, so
// a and b can only be told apart by content. That is why the test compares whole texts and not
// sizes.
ProfileDocument big_document(char fill) {
    ProfileDocument doc;
    for (int slot = 0; slot < 2000; ++slot) {
        doc.set("Open Book " + std::to_string(slot), "path", std::string(100, fill));
    }
    return doc;
}

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ProfileCrash, KilledMidWriteLeavesAWholeFile) {
    fs::path dir = fs::temp_directory_path() / ("quillon-crash-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "velmor.ini").string();
    const ProfileDocument a = big_document('a');
    const ProfileDocument b = big_document('b');
    // With a saved first, a kill that comes before the child's first replacement still finds
    // textA.
    ASSERT_TRUE(save_profile(path, a));
    const std::string textA = a.serialize();
    const std::string textB = b.serialize();

    for (int round = 0; round < 8; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Only the SIGKILL ends this loop. It starts with b, so the first replacement in round
            // 0 changes the file.
            for (int i = 0;; ++i) {
                save_profile(path, i % 2 ? a : b);
            }
        }
        // The wait grows from 2 ms in round 0 to 23 ms in round 7.
        std::this_thread::sleep_for(std::chrono::milliseconds(2 + 3 * round));
        kill(child, SIGKILL);
        int status = 0;
        // The child must be gone before the file is read.
        waitpid(child, &status, 0);
        std::string now = read(path);
        EXPECT_TRUE(now == textA || now == textB) << "round " << round << ": " << now.size();
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quillon
