#pragma once
// The base forms of a word, without windows: for English, WordNet's
// exception lists for irregular forms ("mice" mouse, "went" go); for the
// regular endings, the affix rules of the language's Hunspell dictionary
// ("houses" house, "chevaux" cheval) where one is installed, and for
// English WordNet's detachment rules ("women" woman, "hoped" hope, which
// the dictionary does not derive) and the undoubled consonant of "stopped"
// and "running". The forms are candidates only; the
// caller keeps the first that is a headword. Text is in the book code page;
// the lists and rules are ASCII.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillon {

class SpellingDictionary;
struct InstalledDictionary;

class WordForms {
  public:
    // Longest word reduced; longer ones have no base forms.
    static constexpr std::size_t kMaxWord = 64;

    // No exception lists until some are added.
    WordForms() = default;
    // The lists of `wordnetDir` (as load_wordnet reads them), read when
    // first needed: a lookup that finds its word exactly never pays for them.
    explicit WordForms(std::string wordnetDir);

    // Adds the lines of one exception list: "inflected base [base...]",
    // "_" for a space. Malformed or overlong lines are skipped.
    void add_exceptions(std::string_view text);
    // Reads noun.exc, verb.exc, adj.exc and adv.exc from `dir`; a list that
    // is missing, unreadable or larger than a list can be is left out.
    void load_wordnet(const std::string& dir);
    std::size_t exception_count() const;
    // Takes the affixes from `dictionary`.
    void use_affixes(std::shared_ptr<const SpellingDictionary> dictionary) {
        affixes_ = std::move(dictionary);
    }
    // The same from the dictionary installed as `dictionary`, loaded when a
    // word first needs it (a lookup that matches at once never does).
    void use_affixes_of(const InstalledDictionary& dictionary);
    // The affix dictionary (loading it), or nullptr.
    const SpellingDictionary* affixes() const;
    bool has_affixes() const { return affixes_ || pending_; }
    // Whether English's ending rules apply (on at first). Beside an affix
    // dictionary, the forms they make that it knows come before its stems,
    // the others after them.
    void use_ending_rules(bool on) { english_rules_ = on; }

    // The candidate base forms of `word`, most likely first, without `word`
    // itself and without repeats: its irregular bases, then the stems of
    // the affix dictionary and (for English) what the ending rules give.
    std::vector<std::string> base_forms(std::string_view word) const;

  private:
    // The tables are filled behind const for the deferred lists.
    void add_lines(std::string_view text) const;
    void read_lists(const std::string& dir) const;
    void load_pending_lists() const;

    struct PendingLists;
    std::shared_ptr<PendingLists> lists_;  // lists still to read, or null
    mutable std::unordered_map<std::string, std::vector<std::string>> exceptions_;
    mutable std::shared_ptr<const SpellingDictionary> affixes_;
    struct PendingAffixes;
    std::shared_ptr<PendingAffixes> pending_;
    bool english_rules_ = true;
};

// The forms of English that the program and vlx use: WordNet's lists from
// $QUILLON_WORDNET_DIR or /usr/share/wordnet, read once when first needed, and the affixes of
// the installed English Hunspell dictionary, with the ending rules beside
// it (alone where it is not installed).
const WordForms& english_word_forms();

// The forms for a book in `language` (a dictionary name or a language tag,
// as book_language gives it): English's for English and for "" (a book of
// no known language, as before there were languages); for another
// language, the affixes of its installed dictionary, or nullptr when none
// is installed. Each is made once and lives as long as the process.
const WordForms* word_forms_for(std::string_view language);

}  // namespace quillon
