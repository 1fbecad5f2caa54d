#pragma once
// A home of the test program's own. The settings file, the caches, the books
// folder, the runtime folder and temporary files all lie in a fresh folder
// that is removed when the program ends, so a developer's own saved session,
// books or full-text indexes cannot change a result, and test programs that
// run side by side (ctest -j, two checkouts on one machine) share no file.
// Programs a test starts inherit it. A test that needs its own settings
// folder still sets QUILLON_CONFIG_DIR for the program it starts.

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace quillon::testing {

class PrivateHome {
  public:
    PrivateHome() {
        namespace fs = std::filesystem;
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "quillon-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror(pattern.c_str());
            std::exit(1);
        }
        root_ = pattern;
        const fs::path home = root_ / "home";
        struct Place {
            const char* variable;
            fs::path path;
        };
        const Place places[] = {
            {"HOME", home},
            {"XDG_CONFIG_HOME", home / ".config"},
            {"XDG_CACHE_HOME", home / ".cache"},
            {"XDG_DATA_HOME", home / ".local/share"},
            {"XDG_STATE_HOME", home / ".local/state"},
            {"QUILLON_CONFIG_DIR", root_ / "config"},
            {"XDG_RUNTIME_DIR", root_ / "runtime"},
            {"TMPDIR", root_ / "tmp"},
        };
        for (const Place& p : places) {
            fs::create_directories(p.path, ec);
            setenv(p.variable, p.path.c_str(), 1);
        }
        // Qt refuses a runtime folder that others may enter.
        chmod((root_ / "runtime").c_str(), 0700);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;
    ~PrivateHome() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

  private:
    std::filesystem::path root_;
};

}  // namespace quillon::testing
