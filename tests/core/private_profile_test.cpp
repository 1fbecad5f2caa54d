#include "shell/core/private_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillon {
namespace {

namespace fs = std::filesystem;

class ProfileFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("quillon-profile-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "velmor.ini").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    std::string read() {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(ProfileFile, ReadsKeysWithoutRegardToCaseAndDefaultsWhenMissing) {
    write("[Quillon Main]\ntop = 12\nLeft=-3\nbottom=480x\nright=abc\n[Book Shelf]\nBook1=Alpha\n");
    EXPECT_EQ(get_profile_int(path_, "quillon main", "TOP", -1), 12);
    EXPECT_EQ(get_profile_int(path_, "Quillon Main", "left", 0), -3);
    EXPECT_EQ(get_profile_int(path_, "Quillon Main", "bottom", 0), 480);
    EXPECT_EQ(get_profile_int(path_, "Quillon Main", "right", 7), 0);
    EXPECT_EQ(get_profile_int(path_, "Quillon Main", "width", -1), -1);
    EXPECT_EQ(get_profile_int(path_, "No Such", "top", -1), -1);
    EXPECT_EQ(get_profile_string(path_, "book shelf", "book1", "", 127), "Alpha");
    EXPECT_EQ(get_profile_string(path_, "Book Shelf", "Book1", "", 3), "Alp");
    EXPECT_EQ(get_profile_string(path_, "Book Shelf", "Book2", "none", 127), "none");
}

TEST_F(ProfileFile, MissingFileReadsAsEmptyAndFirstWriteCreatesFolder) {
    std::string nested = (dir_ / "a" / "b" / "velmor.ini").string();
    EXPECT_EQ(get_profile_string(nested, "S", "k", "d", 10), "d");
    ASSERT_TRUE(write_profile_string(nested, "Open Book 0", "FileName", "DEMO.VLX"));
    EXPECT_EQ(get_profile_string(nested, "open book 0", "filename", "", 31), "DEMO.VLX");
}

TEST_F(ProfileFile, WritesKeepOtherLinesAndReplaceInPlace) {
    write("; comment\n[A]\nx=1\n\n[B]\ny=2\n");
    ASSERT_TRUE(write_profile_string(path_, "a", "X", "5"));
    ASSERT_TRUE(write_profile_string(path_, "A", "z", "6"));
    ASSERT_TRUE(write_profile_string(path_, "C", "w", "7"));
    EXPECT_EQ(read(), "; comment\n[A]\nx=5\nz=6\n\n[B]\ny=2\n[C]\nw=7\n");
    ASSERT_TRUE(delete_profile_section(path_, "b"));
    EXPECT_EQ(read(), "; comment\n[A]\nx=5\nz=6\n\n[C]\nw=7\n");
}

TEST_F(ProfileFile, FailedWriteLeavesThePreviousFile) {
    if (::geteuid() == 0) {
        // Root ignores folder permissions; a folder in place of the temporary
        // file's target makes the rename fail instead.
        fs::create_directories(dir_ / "sub" / "velmor.ini");
        std::string blocked = (dir_ / "sub" / "velmor.ini").string();
        EXPECT_FALSE(write_profile_string(blocked, "A", "x", "2"));
        EXPECT_TRUE(fs::is_directory(blocked));
        for (const auto& e : fs::directory_iterator(dir_ / "sub"))
            EXPECT_EQ(e.path().filename(), "velmor.ini");
        return;
    }
    write("[A]\nx=1\n");
    ::chmod(dir_.c_str(), 0500);  // no new files in the folder: the temporary cannot be made
    bool wrote = write_profile_string(path_, "A", "x", "2");
    ::chmod(dir_.c_str(), 0700);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(read(), "[A]\nx=1\n");
}

// Section names and values come from book files too (a book's title names
// two sections and is the shelf's "TitleW"): an edit either reads back as
// set after a save and reload, or is refused and changes nothing.
TEST(ProfileDocument, EditsReadBackAfterReloadOrAreRefused) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* readsBack;  // null: refused
    };
    const Case cases[] = {
        {"Book 1", "TitleW", "  Padded title  ", "Padded title"},
        {" Glossary_Index", "top", "10", "10"},
        {"Book 1", "TitleW", "Evil\n[Open Book 0]\nFileName=x.vlx", nullptr},
        {"Evil\r\n[Open Book 0]", "top", "1", nullptr},
        {"Ti]tle", "top", "1", nullptr},
        {"Book 1", "a=b", "c", nullptr},
        {"Book 1", "[Open Book 0]", "x", nullptr},
        {"Book 1", "; note", "x", nullptr},
        {"Book 1", "path", "C:\\books=old;#1", "C:\\books=old;#1"},
    };
    for (const Case& c : cases) {
        ProfileDocument doc = ProfileDocument::parse("[Book 1]\nTitleW=Old\n");
        const std::string before = doc.serialize();
        bool accepted = doc.set(c.section, c.key, c.value);
        ProfileDocument reloaded = ProfileDocument::parse(doc.serialize());
        EXPECT_FALSE(reloaded.has_section("Open Book 0")) << c.value;
        if (!c.readsBack) {
            EXPECT_FALSE(accepted) << c.section << " " << c.key;
            EXPECT_EQ(doc.serialize(), before);
            continue;
        }
        EXPECT_TRUE(accepted) << c.section << " " << c.key;
        EXPECT_EQ(reloaded.get(c.section, c.key), c.readsBack) << c.section << " " << c.key;
    }
}

TEST_F(ProfileFile, SavedSidesReplaceOnlyTheValidSidesTheyGive) {
    write("[Dict_Index]\nleft=0\ntop=-1\nright=40000\n");
    int top = 40, left = 20, bottom = 300, right = 304;
    apply_saved_sides(path_, "dict_index", top, left, bottom, right);
    EXPECT_EQ(top, 40);      // -1: keep the default
    EXPECT_EQ(left, 0);      // 0 counts
    EXPECT_EQ(bottom, 300);  // missing
    EXPECT_EQ(right, 304);   // too large for a rectangle
}

TEST_F(ProfileFile, ASaveRemovesTemporariesLeftByKilledSaves) {
    std::ofstream(dir_ / "velmor.ini.aB3xYz") << "[Half";
    std::ofstream(dir_ / "velmor.ini.fresh1") << "[Other";
    std::ofstream(dir_ / "velmor.ini.bak") << "keep";
    fs::last_write_time(dir_ / "velmor.ini.aB3xYz",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_TRUE(write_profile_string(path_, "A", "x", "1"));
    EXPECT_FALSE(fs::exists(dir_ / "velmor.ini.aB3xYz"));
    EXPECT_TRUE(fs::exists(dir_ / "velmor.ini.fresh1"));  // may be another save under way
    EXPECT_TRUE(fs::exists(dir_ / "velmor.ini.bak"));
}

TEST(SettingsPath, ConfigDirOverridesXdg) {
    ::setenv("QUILLON_CONFIG_DIR", "/tmp/qcfg", 1);
    EXPECT_EQ(settings_file_path(), "/tmp/qcfg/velmor.ini");
    ::unsetenv("QUILLON_CONFIG_DIR");
    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(settings_file_path(), "/tmp/xdg/velmor.ini");
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace quillon
