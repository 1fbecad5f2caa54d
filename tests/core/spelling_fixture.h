#pragma once
// A folder of small Hunspell dictionaries of our own, named for
// QUILLON_HUNSPELL_DIR while the fixture lives.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace quillon::testing {

// French-like: plurals in -s and -aux, with a letter code page 850 has.
inline constexpr const char* kFrenchAff =
    "SET UTF-8\n"
    "SFX S Y 1\n"
    "SFX S 0 s .\n"
    "SFX X Y 1\n"
    "SFX X al aux al\n";
inline constexpr const char* kFrenchDic =
    "24\n"
    "cheval/X\njournal/X\nchat/S\nmaison/S\n\xC3\xA9l\xC3\xA8ve/S\nchien/S\nlivre/S\n"
    "table/S\nporte/S\nfen\xC3\xAAtre/S\narbre/S\nfleur/S\npomme/S\nvoiture/S\n"
    "route/S\nville/S\npays/S\nmonde/S\nmer/S\nciel\nterre/S\nsoleil/S\nlune/S\n"
    "\xC5\x93il/S\n";
// English-like, with the quirk of the real one: "hoped" is listed as is and
// also read as hop with -ed.
inline constexpr const char* kEnglishAff =
    "SET UTF-8\n"
    "SFX D Y 1\n"
    "SFX D 0 ed .\n"
    "SFX S Y 1\n"
    "SFX S 0 s .\n";
inline constexpr const char* kEnglishDic =
    "8\nhop/D\nhope/S\nhoped\nhouse/S\ncat/S\ndog/S\nwomen\nwoman\n";

class SpellingFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("quillon-spelling-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        const char* old = std::getenv("QUILLON_HUNSPELL_DIR");
        hadOld_ = old != nullptr;
        old_ = old ? old : "";
        ::setenv("QUILLON_HUNSPELL_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_)
            ::setenv("QUILLON_HUNSPELL_DIR", old_.c_str(), 1);
        else
            ::unsetenv("QUILLON_HUNSPELL_DIR");
        std::filesystem::remove_all(dir_);
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    void write_dictionary(const std::string& name, const char* aff, const char* dic) {
        write(name + ".aff", aff);
        write(name + ".dic", dic);
    }

    std::filesystem::path dir_;
    bool hadOld_ = false;
    std::string old_;
};

}  // namespace quillon::testing
