#pragma once
// The Hunspell dictionaries installed on the machine, and one of them
// loaded, without windows: what a word's base forms are by its affixes
// ("houses" house, "chevaux" cheval), and whether it knows a word, which
// tells the language of a book. Words go in and come out in the book code
// page; the dictionary's own encoding (UTF-8 or ISO-8859-1) stays inside.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class Hunspell;

namespace quillon {

struct InstalledDictionary {
    // "en_US", "fr", "de_DE": the file name without ".dic".
    std::string name;
    std::string affPath;
    std::string dicPath;
    // Other names of the same files (Debian links fr_FR, fr_BE... to fr).
    std::vector<std::string> aliases;
};

// The dictionaries in the folders of $QUILLON_HUNSPELL_DIR (folders
// separated by ':'; set and empty, none), else /usr/share/hunspell and
// /usr/share/myspell/dicts: each pair NAME.aff, NAME.dic whose name is a
// language ("de", "en_US"), once however many names link to it, sorted by
// name.
std::vector<InstalledDictionary> installed_dictionaries();

// The dictionary for a language tag: one named or aliased exactly so, else
// for a bare language ("fr") the one of the language's own country
// ("fr_FR"), "en_US" for English, else the first of the language; nullptr
// when none is of that language.
const InstalledDictionary* dictionary_for_language(const std::vector<InstalledDictionary>& dicts,
                                                   std::string_view tag);

class SpellingDictionary {
  public:
    // Longest word handed to Hunspell, in bytes of the book code page.
    static constexpr std::size_t kMaxWord = 64;

    // Loads the dictionary; nullptr when a file is missing or larger than
    // a dictionary can be, or its encoding is neither UTF-8 nor ISO-8859-1.
    static std::unique_ptr<SpellingDictionary> load(const InstalledDictionary& dict);
    ~SpellingDictionary();
    SpellingDictionary(const SpellingDictionary&) = delete;
    SpellingDictionary& operator=(const SpellingDictionary&) = delete;

    const std::string& name() const { return name_; }
    // Whether the dictionary accepts the word (its capitalised and
    // upper-case forms included, as Hunspell accepts them).
    bool knows(std::string_view word) const;
    // The stems Hunspell finds by stripping the word's affixes, without the
    // word itself, written as the importers write headwords ("œil" as
    // "oeil"); one with a character that has no such form is left out.
    std::vector<std::string> stems(std::string_view word) const;

  private:
    SpellingDictionary() = default;
    std::string to_dictionary(std::string_view word) const;
    bool to_book(const std::string& word, std::string& out) const;

    std::string name_;
    std::unique_ptr<Hunspell> hunspell_;
    bool utf8_ = true;
    // Hunspell keeps scratch state in the object.
    mutable std::mutex mutex_;
};

}  // namespace quillon
