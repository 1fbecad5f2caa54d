/*
 * Checks the file that remembers which language was found for a book. An entry holds only while
 * the book's path, size and modification time and the list of installed dictionaries all match.
 * cache_language puts the newest entry first and keeps the file to a fixed number of lines, and
 * cached_language looks an entry up, passing over lines it cannot read.
 */
#include "search/core/language_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillon {
namespace {

namespace fs = std::filesystem;

class LanguageCache : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("quillon-langcache-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The folders above the cache file are not made here, so cache_language has to create
        // them.
        cache_ = (dir_ / "cache" / "quillon" / "book-languages").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Writing the same name again with other bytes gives a new identity for the same path.
    BookIdentity book(const std::string& name, const std::string& bytes = "book") {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return book_identity((dir_ / name).string()).value();
    }
    std::string text() {
        std::ifstream in(cache_, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
    std::string cache_;
};

TEST_F(LanguageCache, RemembersPerBookWhileTheBookAndTheDictionariesStay) {
    BookIdentity fr = book("fr.vlx"), none = book("none.vlx");
    // No value means the book has to be examined; an empty string, as below, is a remembered
    // answer.
    EXPECT_EQ(cached_language(cache_, fr, "en_US,fr"), std::nullopt);
    cache_language(cache_, fr, "en_US,fr", "fr");
    cache_language(cache_, none, "en_US,fr", "");
    EXPECT_EQ(cached_language(cache_, fr, "en_US,fr"), "fr");
    EXPECT_EQ(cached_language(cache_, none, "en_US,fr"), "");  // told: no language
    // Private to the user.
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "cache" / "quillon").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A dictionary installed since, or the book rewritten: told again.
    EXPECT_EQ(cached_language(cache_, fr, "de_DE,en_US,fr"), std::nullopt);
    // 13 bytes instead of 4, so the size differs even if both writes get the same modification
    // time.
    BookIdentity rewritten = book("fr.vlx", "a longer book");
    EXPECT_EQ(cached_language(cache_, rewritten, "en_US,fr"), std::nullopt);
    // The same path replaces its line; the newest comes first.
    cache_language(cache_, rewritten, "en_US,fr", "en_US");
    std::string lines = text();
    EXPECT_EQ(lines.substr(0, 6), "en_US\t");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
}

TEST_F(LanguageCache, MalformedLinesArePassedOverAndTheFileStaysBounded) {
    BookIdentity b = book("b.vlx");
    fs::create_directories(fs::path(cache_).parent_path());
    // A line holds language, dictionaries, size, modification time and path, parted by tabs.
    const std::string good =
        "fr\td\t" + std::to_string(b.size) + "\t" + std::to_string(b.mtime) + "\t" + b.path + "\n";
    // Five bad lines come before the good one: no tabs, empty fields, a size that is no number, a
    // relative path and an overlong line. None may stop the search.
    std::ofstream(cache_, std::ios::binary)
        << "garbage\n\t\t\t\t\nfr\td\tx\t1\t" << b.path << "\nfr\td\t1\t1\trelative\n"
        << std::string(10000, 'x') << "\n"
        << good;
    EXPECT_EQ(cached_language(cache_, b, "d"), "fr");
    // New lines go in front and the excess falls off the end, so these books push out the good
    // line, by then the oldest.
    for (std::size_t i = 0; i < kMaxCachedBooks + 20; ++i) {
        BookIdentity other = b;
        other.path = b.path + std::to_string(i);
        cache_language(cache_, other, "d", "de");
    }
    std::string lines = text();
    EXPECT_EQ(static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n')),
              kMaxCachedBooks);
    EXPECT_EQ(cached_language(cache_, b, "d"), std::nullopt);  // the oldest went
    // A pipe in the cache's place is not waited on.
    fs::remove(cache_);
    // Opening a pipe for reading normally blocks until a writer comes, so a plain open would hang
    // here.
    ASSERT_EQ(::mkfifo(cache_.c_str(), 0600), 0);
    EXPECT_EQ(cached_language(cache_, b, "d"), std::nullopt);
    // No cache place: nothing is read or written.
    EXPECT_EQ(cached_language("", b, "d"), std::nullopt);
    cache_language("", b, "d", "fr");
}

TEST_F(LanguageCache, ThePlaceFollowsXdgCacheHome) {
    const char* oldXdg = std::getenv("XDG_CACHE_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = oldXdg ? oldXdg : "";
    ::setenv("XDG_CACHE_HOME", "/x/cache", 1);
    EXPECT_EQ(language_cache_file(), "/x/cache/quillon/book-languages");
    ::setenv("XDG_CACHE_HOME", "relative", 1);  // not absolute: the default
    const char* home = std::getenv("HOME");
    if (home && *home == '/') {
        EXPECT_EQ(language_cache_file(), std::string(home) + "/.cache/quillon/book-languages");
    }
    // The environment is shared by the whole process, so it is put back for later tests, with
    // unset kept apart from empty.
    if (oldXdg)
        ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
    EXPECT_FALSE(book_identity((dir_ / "missing").string()));
}

}  // namespace
}  // namespace quillon
