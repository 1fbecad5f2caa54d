// The Search menu's Word Forms and Match Case in Patterns items in the real
// program: what Enter finds with each on and off, and what Save Settings
// keeps.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "book_files.h"
#include "core/spelling_fixture.h"
#include "program_run.h"

namespace quillon::testing {
namespace {

// A plain substring search over one dump line, so the fragments passed in carry their own quotes
// and closing comma: "results":1, matches a count of 1 but not one of 12.
bool has(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

// One run takes four dumps: "mice" with word forms on, "houses" with them off, then "c?t" with
// case matched and with it ignored. Each dump builds on the state the steps before it left, so a
// step moved or added in the script shifts what the later checks see.
TEST(LookupOptionsScript, WordFormsAndPatternCaseFollowTheirCheckItems) {
    auto dir = test_dir("script-lookup-options");
    ASSERT_TRUE(write_book_file(dir / "w.vlx", "Words", {"Cat", "cot", "house", "mouse", "zebra"}));
    // This line makes "mice" an irregular form of "mouse", and QUILLON_WORDNET_DIR below points
    // the program at it. The temporary stream is destroyed at the end of the statement, which
    // flushes the file before the program starts.
    std::ofstream(dir / "noun.exc") << "mice mouse\n";
    // Before each new entry the script clicks in the field and presses Escape, so the typed text
    // does not join the old. Items 778 and 779 are toggled once each, and 1026 comes last so that
    // it saves both as off.
    std::ofstream(dir / "script.txt") << "wait 50\n"
                                         "type mice\n"
                                         "key Enter\n"
                                         "wait 50\n"
                                         "dump\n"
                                         "menu 778\n"
                                         "click field:0 5 5\n"
                                         "key Escape\n"
                                         "type houses\n"
                                         "key Enter\n"
                                         "wait 50\n"
                                         "dump\n"
                                         "click field:0 5 5\n"
                                         "key Escape\n"
                                         "type c?t\n"
                                         "key Enter\n"
                                         "wait 50\n"
                                         "dump\n"
                                         "menu 779\n"
                                         "click field:0 5 5\n"
                                         "key Escape\n"
                                         "type c?t\n"
                                         "key Enter\n"
                                         "wait 50\n"
                                         "dump\n"
                                         "menu 1026\n";
    // The command is kept in a variable because the second start below runs it again unchanged.
    // The cd lets script.txt and w.vlx be given as bare names, and standard error is dropped so
    // that only dumps reach the parsed output.
    std::string cmd = "cd " + dir.string() + " && QUILLON_CONFIG_DIR=" + dir.string() +
                      " QUILLON_WORDNET_DIR=" + dir.string() +
                      " QT_QPA_PLATFORM=offscreen " QUILLON_BINARY_DIR
                      "/quillon --script script.txt w.vlx 2>/dev/null";
    std::string out = run_command(cmd).out;
    std::vector<std::string> dumps = lines_of(out);
    // The assertion stops the test when a dump is missing, because the checks below index up to
    // dumps[3].
    ASSERT_EQ(dumps.size(), 4u) << out;

    // Both items start checked, which is why a single menu command later turns each of them off.
    EXPECT_TRUE(
        has(dumps[0], "\"778\":{\"text\":\"Word F&orms\",\"enabled\":true,\"checked\":true}"))
        << dumps[0];
    EXPECT_TRUE(has(dumps[0],
                    "\"779\":{\"text\":\"Match &Case in Patterns\",\"enabled\":true,"
                    "\"checked\":true}"));
    // The list holds no "mice", so this title can only come from reducing the typed word to its
    // base form.
    EXPECT_TRUE(has(dumps[0], "\"title\":\"Words: mouse\"")) << dumps[0];
    // Unchecked, "houses" only moves the list to "house"; the entry stays.
    EXPECT_TRUE(
        has(dumps[1], "\"778\":{\"text\":\"Word F&orms\",\"enabled\":true,\"checked\":false}"));
    EXPECT_TRUE(has(dumps[1], "\"title\":\"Words: mouse\"")) << dumps[1];
    // Rows count from 0: Cat is 0, cot 1 and house 2. Together with the unchanged title this shows
    // that Enter moved the selection without opening an entry.
    EXPECT_TRUE(has(dumps[1], "\"selectedRow\":2,")) << dumps[1];
    // Byte-exact, "c?t" finds cot only; case-blind, Cat too.
    EXPECT_TRUE(has(dumps[2], "\"results\":1,")) << dumps[2];
    EXPECT_TRUE(has(dumps[3],
                    "\"779\":{\"text\":\"Match &Case in Patterns\",\"enabled\":true,"
                    "\"checked\":false}"));
    // The pattern is the same "c?t" as in the third dump and only item 779 was toggled between
    // them, so the rise from 1 result to 2 is due to case alone.
    EXPECT_TRUE(has(dumps[3], "\"results\":2,")) << dumps[3];

    // The settings land beside the book because QUILLON_CONFIG_DIR names the test's directory.
    // They can be read here since run_command waits for the program to end.
    std::ifstream ini(dir / "velmor.ini");
    std::string saved((std::istreambuf_iterator<char>(ini)), {});
    EXPECT_TRUE(has(saved, "WordForms=0")) << saved;
    EXPECT_TRUE(has(saved, "MatchCaseInPatterns=0")) << saved;

    // The next start reads them back.
    std::ofstream(dir / "script.txt") << "wait 50\ndump\n";
    // Opening script.txt again truncated it, so this run only starts and dumps. An unchecked item
    // here must therefore come from the saved settings, as no menu command is sent.
    std::string again = run_command(cmd).out;
    EXPECT_TRUE(has(again, "\"778\":{\"text\":\"Word F&orms\",\"enabled\":true,\"checked\":false}"))
        << again;
}

// Similar Words is reached both ways, by Ctrl+L and by menu command 777. The first use finds
// headwords and the second finds none, which ends in a notice instead of a list.
TEST(LookupOptionsScript, SimilarWordsListsCloseHeadwordsAsAResultList) {
    auto dir = test_dir("script-similar-words");
    ASSERT_TRUE(
        write_book_file(dir / "w.vlx", "Words", {"house", "Housing", "mouse", "receive", "zebra"}));
    // The Revert button takes the index window out of the result list before the second search.
    // The dump at the start is there to read the menu item's text and state before anything is
    // typed.
    std::ofstream(dir / "script.txt") << "wait 50\n"
                                         "dump\n"
                                         "type hosue\n"
                                         "key l ctrl\n"
                                         "wait 50\n"
                                         "dump\n"
                                         "button index:0 Revert\n"
                                         "click field:0 5 5\n"
                                         "key Escape\n"
                                         "type qqqqqq\n"
                                         "menu 777\n"
                                         "wait 50\n"
                                         "dump\n";
    std::string cmd = "cd " + dir.string() + " && QUILLON_CONFIG_DIR=" + dir.string() +
                      " QT_QPA_PLATFORM=offscreen " QUILLON_BINARY_DIR
                      "/quillon --script script.txt w.vlx 2>/dev/null";
    std::string out = run_command(cmd).out;
    std::vector<std::string> dumps = lines_of(out);
    ASSERT_EQ(dumps.size(), 3u) << out;
    EXPECT_TRUE(has(dumps[0], "\"777\":{\"text\":\"Similar &Words\\tCtrl+L\",\"enabled\":true,"))
        << dumps[0];
    // "house" is one swap away, "mouse" a swap and a change.
    EXPECT_TRUE(has(dumps[1], "\"revert\":true,\"flags\":2,\"results\":2,")) << dumps[1];
    // The whole array is compared, so it also proves that "Housing", "receive" and "zebra" are
    // left out and that the closer word comes first: "hosue" becomes "house" by exchanging s and
    // u, and "mouse" then needs h changed to m.
    EXPECT_TRUE(has(dumps[1], "\"rows\":[\"house\",\"mouse\"]")) << dumps[1];
    EXPECT_TRUE(has(dumps[2], "\"messages\":[{\"box\":\"notice\",\"text\":\"Nothing found\"}]"))
        << dumps[2];
}

// A book that names no language: the program tells it from the headwords
// as the book opens, remembers it, and Enter finds the French base form.
TEST(LookupOptionsScript, TheBooksLanguageIsToldFromItsHeadwordsWhenItOpens) {
    auto dir = test_dir("script-book-language");
    // An output stream creates files but no directories, so this one must exist before the
    // dictionaries are written.
    std::filesystem::create_directories(dir / "hunspell");
    // Dictionaries for two languages are laid out, so that the program has a choice to make and
    // cannot succeed by taking the only one present.
    std::ofstream(dir / "hunspell" / "fr.aff") << kFrenchAff;
    std::ofstream(dir / "hunspell" / "fr.dic") << kFrenchDic;
    std::ofstream(dir / "hunspell" / "en_US.aff") << kEnglishAff;
    std::ofstream(dir / "hunspell" / "en_US.dic") << kEnglishDic;
    // The last two words, "dog" and "house", are English among French ones, so the language has to
    // be told from the bulk of the headwords and not from each one. "chevaux" itself is not a
    // headword.
    std::vector<std::string> words = {"arbre", "chat",    "cheval", "chevet",  "chien",  "ciel",
                                      "fleur", "journal", "livre",  "lune",    "maison", "mer",
                                      "monde", "pays",    "pomme",  "porte",   "route",  "soleil",
                                      "table", "terre",   "ville",  "voiture", "dog",    "house"};
    ASSERT_TRUE(write_book_file(dir / "fr.vlx", "Mots", words));
    std::ofstream(dir / "script.txt") << "wait 50\ntype chevaux\nkey Enter\nwait 50\ndump\n";
    // The cache directory is moved under the test's own, which keeps the remembered language out
    // of the user's cache and lets the test read it afterwards.
    std::string cmd = "cd " + dir.string() + " && QUILLON_CONFIG_DIR=" + dir.string() +
                      " QUILLON_HUNSPELL_DIR=" + (dir / "hunspell").string() +
                      " XDG_CACHE_HOME=" + (dir / "cache").string() +
                      " QT_QPA_PLATFORM=offscreen " QUILLON_BINARY_DIR
                      "/quillon --script script.txt fr.vlx 2>/dev/null";
    std::string out = run_command(cmd).out;
    EXPECT_TRUE(has(out, "\"title\":\"Mots: cheval\"")) << out;
    std::ifstream cache(dir / "cache" / "quillon" / "book-languages");
    std::string line;
    std::getline(cache, line);
    // The line begins with the language code and a tab. If the cache file is missing, line stays
    // empty and substr(0, 3) yields an empty string, so the check fails without throwing.
    EXPECT_EQ(line.substr(0, 3), "fr\t") << line;
}

}  // namespace
}  // namespace quillon::testing
