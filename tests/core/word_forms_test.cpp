/*
 * Checks how an inflected word is reduced to possible base words, and how the word lookup uses
 * them. A WordForms object fills its table of irregular forms from text or from a folder of lists;
 * base_forms then gives the listed bases first and those made by the ending rules after them.
 * find_word tries these candidates in order, but only once the word itself has failed as a
 * headword. The order of the candidates therefore decides which headword is found.
 */
#include "search/core/word_forms.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "index_books.h"
#include "search/core/word_lookup.h"

namespace quillon {
namespace {

using testing::index_of;

const char* const kExceptions =
    "mice mouse\n"
    "geese goose\n"
    "went go\n"
    "ran run\n"
    "better good well\n"
    "allowed_for allow_for\n"
    "\n"
    "lonely\n"            // no base: skipped
    "  oxen   ox  \r\n";  // spaces and CR LF

TEST(WordForms, IrregularFormsComeFirstThenTheEndingRules) {
    WordForms forms;
    forms.add_exceptions(kExceptions);
    // The count is of forms, not of bases: "better" has two bases but counts once, and the blank
    // line and "lonely" add nothing.
    EXPECT_EQ(forms.exception_count(), 7u);
    struct Case {
        const char* word;
        std::vector<std::string> bases;
    };
    // The order within each list is checked too. "stopped" gives "stoppe", "stopp" and then "stop"
    // with the doubled letter cut, while "biggest" tries the bare stem before the one ending in
    // "e".
    const Case cases[] = {
        {"mice", {"mouse"}},  // no ending rule fits "-ice"
        {"Went", {"go"}},
        {"better", {"good", "well", "bett", "bet", "bette"}},
        {"oxen", {"ox"}},
        {"allowed for", {"allow for"}},
        {"houses", {"house", "hous"}},
        {"boxes", {"boxe", "box"}},  // "xes" and "es" give "box" once
        {"churches", {"churche", "church"}},
        {"studies", {"studie", "study", "studi"}},
        {"firemen", {"fireman"}},
        {"stopped", {"stoppe", "stopp", "stop"}},
        {"running", {"runne", "runn", "run"}},
        {"biggest", {"bigg", "big", "bigge"}},
        {"glass", {}},  // "ss" is no plural
        {"is", {}},     // too short for the rules
        {"ox", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(forms.base_forms(c.word), c.bases) << c.word;
    EXPECT_TRUE(forms.base_forms(std::string(WordForms::kMaxWord + 1, 's')).empty());
}

TEST(WordForms, BadListLinesAreSkipped) {
    WordForms forms;
    // Forms of 300 and of 80 letters are both dropped, so only "xs" counts; its line has no
    // newline and is still read.
    forms.add_exceptions(std::string(300, 'a') + " b\n" + std::string(80, 'c') + " d\nxs x");
    EXPECT_EQ(forms.exception_count(), 1u);
    EXPECT_EQ(forms.base_forms("xs").front(), "x");
    forms.load_wordnet("/nonexistent/wordnet");
    EXPECT_EQ(forms.exception_count(), 1u);
}

// The program's forms read their lists on the first question, once, from
// however many threads ask at the same time.
TEST(WordForms, DeferredListsAreReadOnceWhenFirstNeeded) {
    std::string dir = (std::filesystem::temp_directory_path() / "quillon-forms-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    std::ofstream(dir + "/noun.exc") << "mice mouse\ngeese goose\n";
    std::ofstream(dir + "/verb.exc") << "went go\n";
    const WordForms forms(dir);
    // Sized before the threads start, because each thread holds a reference to its own slot.
    std::vector<std::vector<std::string>> seen(4);
    std::vector<std::thread> threads;
    for (auto& s : seen)
        threads.emplace_back([&forms, &s] { s = forms.base_forms("mice"); });
    for (auto& t : threads)
        t.join();
    for (const auto& s : seen)
        EXPECT_EQ(s, std::vector<std::string>{"mouse"});
    // With the folder gone, "went" can only be answered from what the first question read, the
    // second list included.
    std::filesystem::remove_all(dir);
    EXPECT_EQ(forms.base_forms("went"), std::vector<std::string>{"go"});  // read already
    EXPECT_EQ(forms.exception_count(), 3u);
}

TEST(WordForms, LookupTakesTheFirstFormThatIsAHeadwordAndNeverReducesAHeadword) {
    std::vector<std::string> order;
    auto ix = index_of({"Box", "go", "goose", "house", "mouse", "run", "running", "stop", "Study",
                        "better", "good", "zebra"},
                       &order);
    ASSERT_TRUE(ix);
    WordForms forms;
    forms.add_exceptions(kExceptions);
    auto headword = [&](WordMatch m) { return m.entry < 0 ? std::string() : order[m.entry]; };
    struct Case {
        const char* word;
        MatchKind kind;
        const char* found;
    };
    // "boxes" first offers "boxe", which is no headword, then "box", which finds "Box" despite its
    // case. No form of "zebroid" is a headword, so it is shortened to "zebr".
    const Case cases[] = {
        {"mice", MatchKind::Form, "mouse"},       {"geese", MatchKind::Form, "goose"},
        {"went", MatchKind::Form, "go"},          {"ran", MatchKind::Form, "run"},
        {"houses", MatchKind::Form, "house"},     {"boxes", MatchKind::Form, "Box"},
        {"studies", MatchKind::Form, "Study"},    {"stopped", MatchKind::Form, "stop"},
        {"running", MatchKind::Exact, "running"}, {"better", MatchKind::Exact, "better"},
        {"zebroid", MatchKind::Prefix, "zebra"},
    };
    for (const Case& c : cases) {
        WordMatch m = find_word(*ix, c.word, &forms);
        EXPECT_EQ(m.kind, c.kind) << c.word;
        EXPECT_EQ(headword(m), c.found) << c.word;
    }
    // Forms given on demand are asked for only by a word that is no
    // headword itself.
    int asked = 0;
    const FormsSource source = [&] {
        ++asked;
        return &forms;
    };
    EXPECT_EQ(find_word(*ix, "running", source).kind, MatchKind::Exact);
    // A word that differs only in case counts as found, so the forms stay unasked here too.
    EXPECT_EQ(find_word(*ix, "Running", source).kind, MatchKind::Primary);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(headword(find_word(*ix, "mice", source)), "mouse");
    EXPECT_EQ(asked, 1);
    // A source may return null: "mice" is then shortened to "m", where "mouse" is the first
    // headword.
    EXPECT_EQ(find_word(*ix, "mice", FormsSource([] { return nullptr; })).kind, MatchKind::Prefix);
    // Without forms, as before; Find Selection reduces too.
    EXPECT_EQ(find_word(*ix, "mice").kind, MatchKind::Prefix);
    EXPECT_EQ(headword(find_selection(*ix, "houses", &forms)), "house");
    EXPECT_EQ(find_selection(*ix, "houses").kind, MatchKind::Prefix);
}

}  // namespace
}  // namespace quillon
