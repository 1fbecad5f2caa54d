#pragma once
// The fixture of the tests that read and write velmor.ini: the books
// fixture with a settings folder of the test's own.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "books_fixture.h"
#include "shell/core/private_profile.h"

namespace quillon::testing {

class SettingsTest : public BooksTest {
  protected:
    void SetUp() override {
        BooksTest::SetUp();
        // ctest runs tests side by side: each gets its own settings folder.
        config = fs::temp_directory_path() /
                 ("quillon-settings-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(config);
        fs::create_directories(config);
        setenv("QUILLON_CONFIG_DIR", config.c_str(), 1);
        ini = (config / "velmor.ini").string();
        cwd = tk::current_directory();
    }
    void TearDown() override {
        BooksTest::TearDown();
        tk::set_current_directory(cwd);
        fs::remove_all(config);
    }
    void write_ini(const std::string& text) { std::ofstream(ini, std::ios::binary) << text; }
    std::string read_ini() {
        std::ifstream in(ini, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::optional<std::string> key(const std::string& section, const std::string& k) {
        return load_profile(ini).get(section, k);
    }

    fs::path config;
    std::string ini;
    std::string cwd;
};

}  // namespace quillon::testing
