// Word forms, similar words and patterns on Debian's WordNet and GCIDE
// books (dict-wn, dict-gcide, wordnet-base), imported once; skipped where
// they are not installed.

#include <gtest/gtest.h>

#include <filesystem>

#include "vlx_test_support.h"

namespace quillon {
namespace {

using test::ScratchDir;
using test::vlx;
using test::VlxRun;

// Each test runs in a process of its own, so each imports only the book it
// reads, once.
class RealBooks : public testing::Test {
  protected:
    // gtest runs this once, after the last test of the suite. The pointer is cleared so that
    // imported() makes a new folder if the suite runs again in the same process.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // The imported book, or "" when the dictionary is not installed.
    static std::string imported(const std::string& name) {
        // The folder belongs to the suite, not to one test, so a book imported earlier in the same
        // process is found by the check below and not imported again.
        if (!dir_)
            dir_ = new ScratchDir;
        std::string out = dir_->file(name + ".vlx");
        if (std::filesystem::exists(out))
            return out;
        std::string index = "/usr/share/dictd/" + name + ".index";
        if (!std::filesystem::exists(index))
            return "";
        VlxRun r =
            vlx({"import", "dictd", index, "/usr/share/dictd/" + name + ".dict.dz", "-o", out});
        return r.code == 0 ? out : "";
    }
    static bool have_wordnet_lists() {
        return std::filesystem::exists("/usr/share/wordnet/verb.exc");
    }
    // Set by the tests that use them.
    std::string wn_;
    std::string gcide_;
    // gtest makes a new fixture object for each test, so a static member is needed to carry the
    // folder from one to the next.
    static ScratchDir* dir_;
};

ScratchDir* RealBooks::dir_ = nullptr;

TEST_F(RealBooks, WordNetOpensTheBaseWordOfInflectedForms) {
    wn_ = imported("wn");
    // An irregular pair such as went and go follows from no spelling rule, so the exception lists
    // are needed beside the book.
    if (wn_.empty() || !have_wordnet_lists())
        GTEST_SKIP() << "dict-wn or wordnet-base is not installed";
    const std::pair<const char*, const char*> forms[] = {
        {"went", "go"},
        {"mice", "mouse"},
        {"geese", "goose"},
        {"ran", "run"},
        {"houses", "house"},
        {"children", "child"},
        {"women", "woman"},
        {"feet", "foot"},
        {"knew", "know"},
        {"wrote", "write"},
        {"began", "begin"},
        {"swam", "swim"},
        {"rode", "ride"},
        {"flew", "fly"},
        {"threw", "throw"},
        {"grew", "grow"},
        {"bought", "buy"},
        {"brought", "bring"},
        {"caught", "catch"},
        {"taught", "teach"},
        {"fought", "fight"},
        {"slept", "sleep"},
        {"meant", "mean"},
        {"dealt", "deal"},
        {"told", "tell"},
        {"stood", "stand"},
        {"hung", "hang"},
        {"spun", "spin"},
        {"shone", "shine"},
        {"lice", "louse"},
        {"leaves", "leaf"},
        {"wolves", "wolf"},
        {"knives", "knife"},
        {"wives", "wife"},
        {"lives", "life"},
        {"halves", "half"},
        {"selves", "self"},
        {"calves", "calf"},
        {"loaves", "loaf"},
        {"thieves", "thief"},
        {"cities", "city"},
        {"studies", "study"},
        {"tries", "try"},
        {"babies", "baby"},
        {"hoped", "hope"},
        {"biggest", "big"},
        {"happier", "happy"},
        {"happiest", "happy"},
        {"analyses", "analysis"},
        {"crises", "crisis"},
        {"theses", "thesis"},
        {"criteria", "criterion"},
        {"phenomena", "phenomenon"},
        {"cacti", "cactus"},
        {"boxes", "box"},
    };
    // The words go through one batch run, and want gets a line per word in the same order: "went"
    // should answer "form go".
    std::string batch, want;
    for (auto [word, base] : forms) {
        batch += std::string(word) + "\n";
        want += std::string("form ") + base + "\n";
    }
    VlxRun r = vlx({"find", wn_, "--batch", dir_->write("forms", batch)});
    std::string got;
    for (std::size_t pos = 0; pos < r.out.size();) {
        // The last line must end in a line feed too: end + 1 is then the size of the output and
        // stops the loop.
        std::size_t end = r.out.find('\n', pos);
        std::string line = r.out.substr(pos, end - pos);
        // Joins the text before the first tab to the text after the last, dropping the entry
        // number, which depends on the installed book: form, 12 and go become "form go". A line
        // "none" has no tab, so both halves are the whole line and it shows as "none none".
        got += line.substr(0, line.find('\t')) + " " + line.substr(line.rfind('\t') + 1) + "\n";
        pos = end + 1;
    }
    EXPECT_EQ(got, want);
    // One miss in the batch would make the exit code 1.
    EXPECT_EQ(r.code, 0);
    // Headwords are never reduced.
    for (const char* word : {"running", "better", "studied"})
        EXPECT_EQ(vlx({"find", wn_, word}).out.substr(0, 6), "exact\t") << word;
}

TEST_F(RealBooks, FrenchBookFindsFormsThroughItsOwnDictionary) {
    // Looked for before the book, so that no import is run for a test that will be skipped.
    if (!std::filesystem::exists("/usr/share/hunspell/fr.dic"))
        GTEST_SKIP() << "hunspell-fr is not installed";
    const std::string fra = imported("freedict-fra-eng");
    if (fra.empty())
        GTEST_SKIP() << "dict-freedict-fra-eng is not installed";
    // The book names no language: French is told from its headwords.
    for (auto [word, base] : {std::pair{"chevaux", "cheval"}, std::pair{"journaux", "journal"},
                              std::pair{"all\xC3\xA9"
                                        "es",
                                        "all\xC3\xA9"
                                        "e"}}) {
        VlxRun r = vlx({"find", fra, word});
        // A prefix match could name the same headword, so the kind is checked as well.
        EXPECT_EQ(r.out.substr(0, 5), "form\t") << word << ": " << r.out;
        EXPECT_EQ(r.out.substr(r.out.rfind('\t') + 1), std::string(base) + "\n") << word;
    }
}

TEST_F(RealBooks, GcideMissesAreMisses) {
    gcide_ = imported("gcide");
    if (gcide_.empty())
        GTEST_SKIP() << "dict-gcide is not installed";
    VlxRun prefix = vlx({"find", gcide_, "xyzzyq"});
    EXPECT_EQ(prefix.code, 1);
    EXPECT_EQ(prefix.out.substr(0, 7), "prefix\t");
    VlxRun entry = vlx({"entry", gcide_, "--word", "qqqqq"});
    EXPECT_EQ(entry.code, 1);
    EXPECT_EQ(entry.out, "");
    // The 29 characters end just before the nearest word, which depends on the installed book.
    EXPECT_EQ(entry.err.substr(0, 29), "no entry for qqqqq (nearest: ") << entry.err;
}

TEST_F(RealBooks, GcideSimilarWordsPutTheIntendedWordFirst) {
    gcide_ = imported("gcide");
    if (gcide_.empty())
        GTEST_SKIP() << "dict-gcide is not installed";
    for (auto [typo, word] :
         {std::pair{"recieve", "Receive"}, std::pair{"definately", "Definitely"},
          std::pair{"seperate", "Separate"}, std::pair{"accomodate", "Accommodate"},
          std::pair{"teh", "The"}}) {
        VlxRun r = vlx({"similar", gcide_, typo});
        EXPECT_EQ(r.code, 0) << typo;
        std::string first = r.out.substr(0, r.out.find('\n'));
        // A line of this command is the entry number, a tab and the headword. With no output, find
        // gives npos and npos + 1 is 0, so the empty string is compared and fails without
        // throwing.
        EXPECT_EQ(first.substr(first.find('\t') + 1), word) << typo;
    }
}

TEST_F(RealBooks, GcidePatternsMatchCaseUnlessAskedNotTo) {
    gcide_ = imported("gcide");
    if (gcide_.empty())
        GTEST_SKIP() << "dict-gcide is not installed";
    // Collects the headwords, each followed by a space. For 12, tab, cat, line feed, tab is 2 and
    // end is 6, so the three characters from 3 on are taken, giving "cat ".
    auto words = [](const std::string& out) {
        std::string w;
        for (std::size_t pos = 0; pos < out.size();) {
            std::size_t tab = out.find('\t', pos), end = out.find('\n', pos);
            w += out.substr(tab + 1, end - tab - 1) + " ";
            pos = end + 1;
        }
        return w;
    };
    // The other headwords that fit, such as Cot and Cut, are capitalised in this book, so the
    // lower-case c leaves one.
    EXPECT_EQ(words(vlx({"search", gcide_, "c?t"}).out), "cat ");
    std::string blind = words(vlx({"search", gcide_, "c?t", "-i"}).out);
    // Just these four are looked for, so further matches in the installed book do no harm.
    for (const char* w : {"Cat ", "Cot ", "Cut ", "cat "})
        EXPECT_NE(blind.find(w), std::string::npos) << w << " in " << blind;
}

}  // namespace
}  // namespace quillon
