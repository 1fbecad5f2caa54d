// The language a book declares, from vlx build and vlx import to the word
// forms vlx find uses.

#include <gtest/gtest.h>

#include "core/spelling_fixture.h"
#include "vlx_test_support.h"

namespace quillon {
namespace {

using test::ScratchDir;
using test::vlx;
using test::VlxRun;
using Spelling = testing::SpellingFolder;

// The tag is written fr-fr, in lower case with a hyphen, so that the test can see it come back
// from vlx info as fr_FR. Cheval comes first and so has entry number 0, the number vlx find
// prints.
const char* const kFrenchSource =
    "title: Mots\n"
    "language: fr-fr\n"
    "\n"
    "@ cheval\n8: horse\n"
    "@ chevet\n8: bedhead\n"
    "@ journal\n8: newspaper\n";

// Both dictionaries are written before the first vlx call, so French and English are there to
// choose from and the book's language has to decide.
TEST_F(Spelling, ADeclaredLanguageChoosesTheDictionaryOfTheWordForms) {
    write_dictionary("fr", testing::kFrenchAff, testing::kFrenchDic);
    write_dictionary("en_US", testing::kEnglishAff, testing::kEnglishDic);
    ScratchDir dir;
    const std::string book = dir.file("mots.vlx");
    VlxRun built = vlx({"build", dir.write("mots.src", kFrenchSource), "-o", book});
    ASSERT_EQ(built.code, 0) << built.err;
    EXPECT_NE(vlx({"info", book}).out.find("\nlanguage: fr_FR\n"), std::string::npos);
    VlxRun found = vlx({"find", book, "chevaux"});
    EXPECT_EQ(found.code, 0);
    EXPECT_EQ(found.out, "form\t0\tcheval\n");
    EXPECT_EQ(vlx({"find", book, "journaux"}).out.substr(0, 5), "form\t");
    // With word forms turned off only the headwords count, and chevaux is not one, so vlx find
    // exits with 1.
    EXPECT_EQ(vlx({"find", book, "chevaux", "--no-forms"}).code, 1);

    // Imported with --language; a book without one is told from its
    // headwords (too few here: English as before).
    const std::string jsonl = dir.write("en.jsonl",
                                        "{\"headword\":\"cheval\",\"text\":\"horse\"}\n"
                                        "{\"headword\":\"house\",\"text\":\"maison\"}\n");
    // Both books come from the same JSON lines and differ only in --language, so a difference in
    // the answers below comes from that option.
    const std::string declared = dir.file("declared.vlx"), plain = dir.file("plain.vlx");
    ASSERT_EQ(vlx({"import", "jsonl", jsonl, "-o", declared, "--language", "FR"}).code, 0);
    ASSERT_EQ(vlx({"import", "jsonl", jsonl, "-o", plain}).code, 0);
    EXPECT_NE(vlx({"info", declared}).out.find("\nlanguage: fr\n"), std::string::npos);
    EXPECT_EQ(vlx({"info", plain}).out.find("language:"), std::string::npos);
    EXPECT_EQ(vlx({"find", declared, "chevaux"}).out, "form\t0\tcheval\n");
    EXPECT_EQ(vlx({"find", declared, "houses"}).code, 1);  // no English in a French book
    // The middle field is the entry number counted from 0: house is the second entry, so 1.
    EXPECT_EQ(vlx({"find", plain, "houses"}).out, "form\t1\thouse\n");
}

// A bad tag in a source file exits with 1 and names file and line; a bad tag given as an option
// exits with 2 and names the option.
TEST(BookLanguageCommands, BadTagsAreRefused) {
    ScratchDir dir;
    VlxRun build = vlx({"build", dir.write("s.src", "title: T\nlanguage: french\n\n@ a\n8: b\n"),
                        "-o", dir.file("s.vlx")});
    EXPECT_EQ(build.code, 1);
    EXPECT_NE(build.err.find("s.src:2: language: expected a language tag"), std::string::npos)
        << build.err;
    const std::string jsonl = dir.write("a.jsonl", "{\"headword\":\"a\",\"text\":\"b\"}\n");
    VlxRun import = vlx({"import", "jsonl", jsonl, "-o", dir.file("a.vlx"), "--language", "en_"});
    EXPECT_EQ(import.code, 2);
    EXPECT_NE(import.err.find("--language expects a language tag"), std::string::npos)
        << import.err;
}

}  // namespace
}  // namespace quillon
