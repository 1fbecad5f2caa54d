/*
 * Checks the Hunspell side of word lookup, from finding dictionaries to telling a book's language.
 * The fixture points QUILLON_HUNSPELL_DIR at an empty folder, each test writes its dictionaries
 * there, and only then calls installed_dictionaries. Listed entries are loaded as a
 * SpellingDictionary, which gives stems on its own or through WordForms, where exceptions and
 * English ending rules join in. The last test takes a sample of an index's headwords and picks the
 * dictionary that knows most of them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "index_books.h"
#include "search/core/language_detection.h"
#include "search/core/spelling_dictionary.h"
#include "search/core/word_forms.h"
#include "search/core/word_lookup.h"
#include "spelling_fixture.h"

namespace quillon {
namespace {

using testing::index_of;
using Spelling = testing::SpellingFolder;

std::vector<std::string> names(const std::vector<InstalledDictionary>& dicts) {
    std::vector<std::string> out;
    for (const InstalledDictionary& d : dicts)
        out.push_back(d.name);
    return out;
}

TEST_F(Spelling, InstalledDictionariesAreLanguagesOnceEach) {
    write_dictionary("fr", testing::kFrenchAff, testing::kFrenchDic);
    write_dictionary("en_US", testing::kEnglishAff, testing::kEnglishDic);
    // Both links lead to the files of fr, so they are reported as its aliases and not as further
    // dictionaries.
    std::filesystem::create_symlink(dir_ / "fr.dic", dir_ / "fr_FR.dic");
    std::filesystem::create_symlink(dir_ / "fr.aff", dir_ / "fr_FR.aff");
    std::filesystem::create_symlink(dir_ / "fr.dic", dir_ / "fr_BE.dic");
    std::filesystem::create_symlink(dir_ / "fr.aff", dir_ / "fr_BE.aff");
    // Not dictionaries of a language, or not whole.
    write_dictionary("hyph_fr", testing::kFrenchAff, testing::kFrenchDic);
    write_dictionary("th_en_US_v2", testing::kFrenchAff, testing::kFrenchDic);
    // Without a de_DE.aff beside it, this word list is not a usable dictionary, and de finds
    // nothing below.
    write("de_DE.dic", testing::kFrenchDic);
    write_dictionary("it_IT", "", "");

    std::vector<InstalledDictionary> dicts = installed_dictionaries();
    ASSERT_EQ(names(dicts), (std::vector<std::string>{"en_US", "fr"}));
    // The aliases come back sorted, although fr_FR was created first.
    EXPECT_EQ(dicts[1].aliases, (std::vector<std::string>{"fr_BE", "fr_FR"}));
    const std::pair<const char*, const char*> picks[] = {
        {"fr", "fr"},       {"fr_FR", "fr"}, {"fr_CA", "fr"}, {"en", "en_US"},
        {"en_GB", "en_US"}, {"de", nullptr}, {"", nullptr},
    };
    for (auto [tag, name] : picks) {
        // An exact name or alias is not required: fr_CA falls back to fr and en_GB to en_US,
        // because the language part agrees.
        const InstalledDictionary* d = dictionary_for_language(dicts, tag);
        // The dash stands for no dictionary on both sides, so a null pointer is never read.
        EXPECT_EQ(d ? d->name : "-", name ? name : "-") << tag;
    }
    ::setenv("QUILLON_HUNSPELL_DIR", "", 1);
    // The fixture's TearDown puts the variable back, so the change does not reach later tests.
    EXPECT_TRUE(installed_dictionaries().empty());
}

TEST_F(Spelling, StemsAndWordsInTheBookCodePage) {
    write_dictionary("fr", testing::kFrenchAff, testing::kFrenchDic);
    std::vector<InstalledDictionary> dicts = installed_dictionaries();
    ASSERT_EQ(dicts.size(), 1u);
    // The dictionary files are UTF-8, but words are passed in and returned in code page 850, the
    // encoding of the book's headwords.
    std::unique_ptr<SpellingDictionary> fr = SpellingDictionary::load(dicts[0]);
    ASSERT_TRUE(fr);
    // Rule X replaces a final al with aux, and cheval carries that rule, so chevaux leads back to
    // cheval.
    EXPECT_EQ(fr->stems("chevaux"), std::vector<std::string>{"cheval"});
    // "élèves" in code page 850; "œils" gives "oeil", as importers write it.
    EXPECT_EQ(fr->stems("\x82l\x8A"
                        "ves"),
              std::vector<std::string>{"\x82l\x8A"
                                       "ve"});
    EXPECT_TRUE(fr->stems("cheval").empty());  // the word itself is no stem
    // A capital first letter does not hide a listed word, and the -s comes from rule S on chat.
    EXPECT_TRUE(fr->knows("Chats"));
    // Only rule X is set on cheval, so the regular plural is not accepted.
    EXPECT_FALSE(fr->knows("chevals"));
    // One letter more than kMaxWord is refused.
    EXPECT_FALSE(fr->knows(std::string(SpellingDictionary::kMaxWord + 1, 'a')));
    EXPECT_TRUE(fr->stems("").empty());

    // A dictionary in an encoding the conversion does not know is refused.
    write_dictionary("xx", "SET KOI8-R\n", "1\nslovo\n");
    // A listed dictionary may still fail to load, so callers must check the pointer. Whatever the
    // folder scan returns here, only fr may load.
    for (const InstalledDictionary& d : installed_dictionaries())
        EXPECT_EQ(SpellingDictionary::load(d) != nullptr, d.name == "fr") << d.name;
}

TEST_F(Spelling, EnglishTakesKnownRuleFormsThenStemsThenTheOtherRuleForms) {
    write_dictionary("en_US", testing::kEnglishAff, testing::kEnglishDic);
    WordForms forms;
    forms.add_exceptions("mice mouse\n");
    // The folder holds a single dictionary at this point, so at(0) is en_US. Once fr is added
    // below, the dictionary is picked by language.
    forms.use_affixes(SpellingDictionary::load(installed_dictionaries().at(0)));
    // "hoped": the rules' hope (known) before the dictionary's hop.
    std::vector<std::string> hoped = forms.base_forms("hoped");
    // Both forms are indexed next, so a shorter list has to stop the test here.
    ASSERT_GE(hoped.size(), 2u);
    EXPECT_EQ(hoped[0], "hope");
    EXPECT_EQ(hoped[1], "hop");
    EXPECT_EQ(forms.base_forms("women").at(0), "woman");  // listed as is: the rules
    EXPECT_EQ(forms.base_forms("mice").at(0), "mouse");
    // Unknown to the dictionary, the rules' forms still come: a headword
    // it does not list.
    EXPECT_EQ(forms.base_forms("axolotls").at(0), "axolotl");

    // Another language: the dictionary's stems alone, no English rules.
    write_dictionary("fr", testing::kFrenchAff, testing::kFrenchDic);
    WordForms french;
    french.use_ending_rules(false);
    // The list is a temporary that lasts until the end of this statement, so the picked entry is
    // used for loading at once and not kept in a variable.
    french.use_affixes(
        SpellingDictionary::load(*dictionary_for_language(installed_dictionaries(), "fr")));
    EXPECT_EQ(french.base_forms("chevaux"), std::vector<std::string>{"cheval"});
    // The compound gives no base form, even though chien alone is in the dictionary.
    EXPECT_TRUE(french.base_forms("chiens-loups").empty());
    auto ix = index_of({"cheval", "chevet", "chat"});
    ASSERT_TRUE(ix);
    // Chevaux is no headword itself. It is found through its stem cheval, and the kind Form tells
    // the caller so.
    WordMatch m = find_word(*ix, "Chevaux", &french);
    EXPECT_EQ(m.kind, MatchKind::Form);
    EXPECT_EQ(ix->index_headword_at(m.entry).value_or(""), "cheval");
}

TEST_F(Spelling, TheLanguageIsTheDictionaryThatKnowsMostOfTheHeadwords) {
    write_dictionary("fr", testing::kFrenchAff, testing::kFrenchDic);
    write_dictionary("en_US", testing::kEnglishAff, testing::kEnglishDic);
    const std::vector<InstalledDictionary> dicts = installed_dictionaries();
    // Phrases, numbers and two-letter words are left out of the sample.
    std::vector<std::string> words = {
        "chats",    "chevaux", "maisons", "\x82l\x8Aves", "chiens",   "livres",  "tables",
        "portes",   "arbres",  "fleurs",  "pommes",       "voitures", "routes",  "villes",
        "pays",     "mondes",  "mers",    "ciel",         "terres",   "soleils", "lunes",
        "journaux", "cat",     "dogs",    "houses",       "la mer",   "1999",    "ou"};
    auto ix = index_of(words);
    ASSERT_TRUE(ix);
    std::vector<std::string> sample = language_sample(*ix);
    // The three words left out are la mer, 1999 and ou. Of the 25 that stay, the French dictionary
    // knows 22 and the English one 3.
    EXPECT_EQ(sample.size(), words.size() - 3);
    EXPECT_EQ(detect_language(sample, dicts), "fr");
    // Too few words to tell, or words no dictionary knows.
    sample.resize(kMinLanguageSample - 1);
    // One word below the minimum gives no language, although the same words were enough before.
    EXPECT_EQ(detect_language(sample, dicts), "");
    // Here there are enough words, but a dictionary that knows none of them must not win.
    EXPECT_EQ(detect_language(std::vector<std::string>(kMinLanguageSample, "qwxz"), dicts), "");
    // A large index gives a sample of its size, spread over it.
    std::vector<std::string> many;
    // The three letters after w are the digits of i in base 26, lowest first, so all 2000 words
    // differ: 1999 gives wxyc. At four letters they are long enough for the sample.
    for (int i = 0; i < 2000; ++i)
        many.push_back(std::string{'w', static_cast<char>('a' + i % 26),
                                   static_cast<char>('a' + i / 26 % 26),
                                   static_cast<char>('a' + i / 676)});
    std::vector<std::string> order;
    auto big = index_of(many, &order, 1024);
    ASSERT_TRUE(big);
    sample = language_sample(*big);
    ASSERT_EQ(sample.size(), kLanguageSampleSize);
    EXPECT_EQ(sample.front(), order.front());
    // The last sampled word must lie in the final tenth of the index, which a sample of only the
    // first words would fail. The words are all lower case, so comparing strings agrees with index
    // order.
    EXPECT_GT(sample.back(), order[order.size() * 9 / 10]);
}

}  // namespace
}  // namespace quillon
