#pragma once
// The base forms of an English word, without windows: WordNet's exception
// lists for irregular forms ("mice" mouse, "went" go) and its detachment
// rules for regular endings ("houses" house, "studies" study), plus the
// undoubled consonant of "stopped" and "running". The forms are candidates
// only; the caller keeps the first that is a headword. Text is in the book
// code page; the lists and rules are ASCII.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillon {

class WordForms {
  public:
    // Longest word reduced; longer ones have no base forms.
    static constexpr std::size_t kMaxWord = 64;

    // No exception lists until some are added.
    WordForms() = default;
    // The lists of `wordnetDir` (as load_wordnet reads them), read when
    // first needed: a lookup that finds its word exactly never pays for them.
    explicit WordForms(std::string wordnetDir);
    WordForms(const WordForms&) = delete;
    WordForms& operator=(const WordForms&) = delete;

    // Adds the lines of one exception list: "inflected base [base...]",
    // "_" for a space. Malformed or overlong lines are skipped.
    void add_exceptions(std::string_view text);
    // Reads noun.exc, verb.exc, adj.exc and adv.exc from `dir`; a list that
    // is missing, unreadable or larger than a list can be is left out.
    void load_wordnet(const std::string& dir);
    std::size_t exception_count() const;

    // The candidate base forms of `word`, most likely first, without `word`
    // itself and without repeats: its irregular bases, then what the
    // ending rules give.
    std::vector<std::string> base_forms(std::string_view word) const;

  private:
    // The tables are filled behind const for the deferred lists.
    void add_lines(std::string_view text) const;
    void read_lists(const std::string& dir) const;
    void load_deferred() const;

    std::string deferredDir_;  // lists still to read; empty when none
    mutable std::once_flag deferredOnce_;
    mutable std::unordered_map<std::string, std::vector<std::string>> exceptions_;
};

// The forms of English that the program and vlx use: WordNet's lists from
// $QUILLON_WORDNET_DIR or /usr/share/wordnet, read once when first needed;
// the ending rules alone where the lists are not installed.
const WordForms& english_word_forms();

}  // namespace quillon
