/*
 * Checks the settings file: INI text is parsed into a document of sections, edited there and saved
 * back, and shorter calls read or change one value by path. Lookups ignore case, and edits keep
 * unrelated lines. A save writes a temporary file and renames it over the target, so a failed save
 * leaves the old contents. The last test checks how the environment decides the file's path.
 */
#include "shell/core/private_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Process id and test name make the folder unique, so tests running side by side in separate
// processes do not touch each other's files. TearDown deletes the folder, so a test that takes
// permissions away must give them back.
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

    // The unnamed stream closes at the end of the statement, so the text is written out before the
    // next call reads the file.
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
    // The default stands only for a missing key. Text without a leading number gives 0, and 480x
    // above gives 480 because reading stops at the x.
    EXPECT_EQ(get_profile_int(path_, "Quillon Main", "right", 7), 0);
    EXPECT_EQ(get_profile_int(path_, "Quillon Main", "width", -1), -1);
    EXPECT_EQ(get_profile_int(path_, "No Such", "top", -1), -1);
    EXPECT_EQ(get_profile_string(path_, "book shelf", "book1", "", 127), "Alpha");
    // The last argument caps the length of the result: 3 leaves Alp of Alpha.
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
    // Replacing a value keeps the key's spelling in the file, so setting X changes the line to
    // x=5. A new key goes after the section's last key, ahead of the blank line, and a new section
    // goes to the end.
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
    // The result is kept in a variable so that the folder's permissions are back before the checks
    // run.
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
    // A line break in a value or section name would, after a reload, open a section of its own,
    // here Open Book 0. A key holding an equals sign would be split too early, and one that starts
    // with a semicolon would read as a comment. In a value these signs are kept, since the line is
    // split at the first equals sign. Blanks around a value are lost on reload.
    const Case cases[] = {
        {"Book 1", "TitleW", "  Padded title  ", "Padded title"},
        {" Glossary_Index", "top", "10", "10"},
        {"Book 1", "TitleW", "Evil\n[Open Book 0]\nFileName=x.vlx", nullptr},
        {"Evil\r\n[Open Book 0]", "top", "1", nullptr},
        {"Ti]tle", "top", "1", "1"},
        {"Dict [v2]", "top", "1", "1"},
        {"Dict [v2]_Index", "left", "2", "2"},
        {"]]", "right", "3", "3"},
        {"Book 1", "a=b", "c", nullptr},
        {"Book 1", "[Open Book 0]", "x", nullptr},
        {"Book 1", "; note", "x", nullptr},
        {"Book 1", "path", "C:\\books=old;#1", "C:\\books=old;#1"},
    };
    for (const Case& c : cases) {
        ProfileDocument doc = ProfileDocument::parse("[Book 1]\nTitleW=Old\n");
        // The document's own output is the baseline, so the check of a refused edit does not
        // depend on how parsing lays out the text.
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

// A document made empty, not parsed, keeps its first section too.
TEST(ProfileDocument, AnEmptyDocumentKeepsItsFirstSection) {
    ProfileDocument doc;
    ASSERT_TRUE(doc.set("Quillon Main", "ListFontSize", "24"));
    EXPECT_TRUE(doc.has_section("Quillon Main"));
    EXPECT_EQ(doc.get("Quillon Main", "ListFontSize"), "24");
    EXPECT_EQ(ProfileDocument::parse(doc.serialize()).get("Quillon Main", "ListFontSize"), "24");
}

TEST_F(ProfileFile, AByteOrderMarkAndBracketsInTitlesDoNotLoseSections) {
    // A header's name runs to the last bracket of its line, so [A]]B] names A]]B; stopping at the
    // first bracket would yield Dict [v2. The three bytes in front are the UTF-8 byte order mark
    // and must not hide the first header.
    write("\xEF\xBB\xBF[Quillon Main]\ntop=5\n[Dict [v2]]\nleft=7\n[A]]B]\nx=1\n");
    ProfileDocument doc = load_profile(path_);
    EXPECT_EQ(doc.get("Quillon Main", "top"), "5");
    EXPECT_EQ(doc.get("Dict [v2]", "left"), "7");
    EXPECT_EQ(doc.get("A]]B", "x"), "1");
    EXPECT_FALSE(doc.has_section("Dict [v2"));
}

TEST_F(ProfileFile, ASymlinkedFileStaysALinkAndItsTargetIsReplaced) {
    const fs::path real = dir_ / "dotfiles" / "velmor.ini";
    fs::create_directories(real.parent_path());
    std::ofstream(real) << "[A]\nx=1\n";
    fs::create_symlink(real, path_);
    // A rename onto the link's own path would replace the link, so the save has to work on the
    // file it points to.
    ASSERT_TRUE(write_profile_string(path_, "A", "y", "2"));
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(get_profile_string(real.string(), "A", "y", "", 9), "2");
    EXPECT_EQ(get_profile_string(path_, "A", "x", "", 9), "1");
    // No temporary is left beside the link or the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), {}), 1);
}

TEST_F(ProfileFile, AFifoInTheFilesPlaceReadsAsEmptyAtOnce) {
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, so a plain blocking open would hang
    // here.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(load_profile(path_).has_section("A"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(ProfileFile, AFailedSaveSaysWhy) {
    // A folder in the file's place cannot be replaced by a file.
    fs::create_directories(path_);
    // This file keeps the folder from being empty, and its survival shows that the failed save
    // removed nothing.
    std::ofstream(fs::path(path_) / "keep") << "x";
    std::string why;
    ProfileDocument doc = ProfileDocument::parse("[A]\nx=2\n");
    EXPECT_FALSE(save_profile(path_, doc, &why));
    EXPECT_EQ(why, std::strerror(EISDIR));
    EXPECT_TRUE(fs::exists(fs::path(path_) / "keep"));
    // A file where its folder should be.
    const std::string under = (dir_ / "keep.txt" / "velmor.ini").string();
    std::ofstream(dir_ / "keep.txt") << "x";
    EXPECT_FALSE(save_profile(under, doc, &why));
    EXPECT_EQ(why, std::strerror(ENOTDIR));
}

TEST_F(ProfileFile, ASaveRemovesTemporariesLeftByKilledSaves) {
    std::ofstream(dir_ / "velmor.ini.aB3xYz") << "[Half";
    std::ofstream(dir_ / "velmor.ini.fresh1") << "[Other";
    std::ofstream(dir_ / "velmor.ini.bak") << "keep";
    // This leftover is made an hour old, while the one ending in fresh1 keeps its current time and
    // stays.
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
    // The environment belongs to the whole process, so QUILLON_CONFIG_DIR has to be unset before
    // this check, or it would still decide the path.
    EXPECT_EQ(settings_file_path(), "/tmp/xdg/velmor.ini");
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace quillon
