// The books folder: vlx build and vlx import write there without -o, and
// vlx list lists what it holds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "vlx_test_support.h"

namespace quillon {
namespace {

using test::ScratchDir;
using test::vlx;
using test::VlxRun;

// Runs vlx commands against a scratch data folder and checks their exit codes, output and files.
// The fixture points XDG_DATA_HOME there before each test and puts the old value back afterwards,
// so each test must build the books it reads. Across these tests, 0 means success, 1 a failure or
// nothing found, and 2 wrong usage.
class Library : public testing::Test {
  protected:
    void SetUp() override {
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            saved_ = old;
        // The final 1 overwrites an existing value; with 0, a variable already set would keep
        // pointing at the user's own data.
        setenv("XDG_DATA_HOME", dir_.file("data").c_str(), 1);
    }
    void TearDown() override {
        if (saved_)
            setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    ScratchDir dir_;
    // Empty when the variable was unset, so TearDown can tell that apart from an empty value.
    std::optional<std::string> saved_;
    // Must stay declared after dir_, because members are initialized in declaration order and this
    // one calls dir_.file.
    std::string folder_ = dir_.file("data/quillon/books");
};

TEST_F(Library, BuildAndImportWriteIntoTheBooksFolderAndListListsIt) {
    VlxRun empty = vlx({"list"});
    EXPECT_EQ(empty.code, 1);
    EXPECT_EQ(empty.out, "");

    VlxRun built = vlx({"build", dir_.write("glossary.src", "title: Glossary\n@ apex\n@ base\n")});
    ASSERT_EQ(built.code, 0) << built.err;
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/glossary.vlx"));
    VlxRun imported =
        vlx({"import", "jsonl",
             dir_.write("animals.jsonl", "{\"headword\":\"cat\",\"text\":\"A cat.\"}\n")});
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/animals.vlx"));
    // An explicit -o is used as given.
    ASSERT_EQ(vlx({"build", dir_.file("glossary.src"), "-o", dir_.file("here.vlx")}).code, 0);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("here.vlx")));

    // The extension fits but the content doesn't: list must name the file on stderr, leave it out
    // of the rows and still exit 0.
    dir_.write("data/quillon/books/junk.vlx", "not a book");
    VlxRun list = vlx({"list"});
    EXPECT_EQ(list.code, 0);
    // The last column counts entries: apex and base give Glossary 2. The JSONL input sets no
    // title, so animals comes from the file name.
    EXPECT_EQ(list.out, "animals\tanimals.vlx\t1\nGlossary\tglossary.vlx\t2\n");
    EXPECT_NE(list.err.find("junk.vlx"), std::string::npos) << list.err;
    EXPECT_EQ(vlx({"list", "extra"}).code, 2);
}

TEST_F(Library, ReadingCommandsTakeABookByTitleOrEveryBook) {
    ASSERT_EQ(vlx({"build", dir_.write("glossary.src", "title: Glossary\n@ apex\n@ base\n")}).code,
              0);
    ASSERT_EQ(vlx({"build", dir_.write("more.src", "title: More\n@ apex\n@ zenith\n")}).code, 0);

    // The lowercase name still finds "Glossary". Positions start at 0, so base, the second entry,
    // is 1.
    EXPECT_EQ(vlx({"find", "-b", "glossary", "base"}).out, "exact\t1\tbase\n");
    EXPECT_EQ(vlx({"search", "-b", "More", "z*"}).out, "1\tzenith\n");
    VlxRun unknown = vlx({"find", "-b", "Nope", "apex"});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_EQ(unknown.err, "vlx find: no book titled 'Nope' in " + folder_ + "\n");
    EXPECT_EQ(vlx({"find", "-b"}).code, 2);

    VlxRun all = vlx({"find", "--all-books", "zenith"});
    // A hit in one book is enough for exit code 0, though Glossary has none.
    EXPECT_EQ(all.out, "[Glossary]\nnone\n[More]\nexact\t1\tzenith\n");
    EXPECT_EQ(all.code, 0);
    VlxRun none = vlx({"entry", "--all-books", "--word", "qqq"});
    EXPECT_EQ(none.out, "[Glossary]\n[More]\n");
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(vlx({"similar", "--all-books", "-b", "More", "apex"}).code, 2);
}

TEST_F(Library, AFolderThatCannotBeMadeIsNamed) {
    // A regular file named data blocks creation of the directories beneath it.
    dir_.write("data", "a file where the folder should be");
    VlxRun built = vlx({"build", dir_.write("g.src", "title: G\n@ apex\n")});
    EXPECT_EQ(built.code, 1);
    EXPECT_NE(built.err.find("vlx build: cannot make " + folder_), std::string::npos) << built.err;
}

}  // namespace
}  // namespace quillon
