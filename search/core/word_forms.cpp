#include "search/core/word_forms.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "search/core/small_file.h"
#include "search/core/spelling_dictionary.h"

namespace quillon {
namespace {

// The largest list WordNet ships is about 40 KB; anything far larger is
// not an exception list.
constexpr std::size_t kMaxListBytes = 4 << 20;
constexpr std::size_t kMaxLine = 256;

struct Rule {
    std::string_view ending;
    std::string_view replacement;
};

// WordNet's detachment rules, nouns, then verbs, then adjectives.
constexpr Rule kRules[] = {
    {"s", ""},      {"ses", "s"}, {"xes", "x"}, {"zes", "z"}, {"ches", "ch"}, {"shes", "sh"},
    {"men", "man"}, {"ies", "y"}, {"es", "e"},  {"es", ""},   {"ed", "e"},    {"ed", ""},
    {"ing", "e"},   {"ing", ""},  {"er", ""},   {"est", ""},  {"er", "e"},    {"est", "e"},
};

bool is_ascii_consonant(char c) {
    return c >= 'a' && c <= 'z' && std::string_view("aeiou").find(c) == std::string_view::npos;
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

void add_unique(std::vector<std::string>& forms, std::string form, std::string_view word) {
    if (form.empty() || form == word || std::find(forms.begin(), forms.end(), form) != forms.end())
        return;
    forms.push_back(std::move(form));
}

// What WordNet's detachment rules make of a lower-case word, in their order.
std::vector<std::string> rule_forms(const std::string& lower) {
    std::vector<std::string> forms;
    if (lower.size() < 3)
        return forms;
    for (const Rule& rule : kRules) {
        if (!lower.ends_with(rule.ending))
            continue;
        // "glass" and "business" are not plurals of "glas" and "businesse".
        if (rule.ending == "s" && lower.ends_with("ss"))
            continue;
        std::string stem = lower.substr(0, lower.size() - rule.ending.size());
        if (stem.size() < 2)
            continue;
        add_unique(forms, stem + std::string(rule.replacement), lower);
        // "stopped", "running", "bigger": the consonant doubled before
        // the ending.
        bool doubling = rule.replacement.empty() && (rule.ending == "ed" || rule.ending == "ing" ||
                                                     rule.ending == "er" || rule.ending == "est");
        if (doubling && stem.size() >= 3 && stem.back() == stem[stem.size() - 2] &&
            is_ascii_consonant(stem.back()))
            add_unique(forms, stem.substr(0, stem.size() - 1), lower);
    }
    return forms;
}

// A word of a list as the tables keep it: "_" as a space, in lower case.
std::string list_word(std::string_view w) {
    std::string out(w);
    for (char& c : out) {
        if (c == '_')
            c = ' ';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

struct WordForms::PendingLists {
    std::once_flag once;
    std::string dir;
};

WordForms::WordForms(std::string wordnetDir) {
    lists_ = std::make_shared<PendingLists>();
    lists_->dir = std::move(wordnetDir);
}

// Callers share one WordForms across threads: the first to need the lists
// reads them, the others wait for it.
void WordForms::load_pending_lists() const {
    if (lists_)
        std::call_once(lists_->once, [this] { read_lists(lists_->dir); });
}

std::size_t WordForms::exception_count() const {
    load_pending_lists();
    return exceptions_.size();
}

void WordForms::add_exceptions(std::string_view text) {
    add_lines(text);
}

void WordForms::load_wordnet(const std::string& dir) {
    read_lists(dir);
}

// The lists are read at the first lookup that needs them, so each line is
// cut into views and only the words kept become strings.
void WordForms::add_lines(std::string_view text) const {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.size() > kMaxLine)
            continue;
        words.clear();
        for (std::size_t pos = 0; pos < line.size();) {
            while (pos < line.size() && is_blank(line[pos]))
                ++pos;
            const std::size_t start = pos;
            while (pos < line.size() && !is_blank(line[pos]))
                ++pos;
            if (pos > start)
                words.push_back(line.substr(start, pos - start));
        }
        if (words.size() < 2 || words[0].size() > kMaxWord)
            continue;
        const std::string inflected = list_word(words[0]);
        std::vector<std::string>& bases = exceptions_[inflected];
        for (std::size_t i = 1; i < words.size(); ++i)
            add_unique(bases, list_word(words[i]), inflected);
    }
}

void WordForms::read_lists(const std::string& dir) const {
    exceptions_.reserve(exceptions_.size() + 8192);  // WordNet's lists hold about 6,000
    for (const char* name : {"noun.exc", "verb.exc", "adj.exc", "adv.exc"}) {
        if (std::optional<std::string> text = read_small_file(dir + "/" + name, kMaxListBytes))
            add_lines(*text);
    }
}

struct WordForms::PendingAffixes {
    std::once_flag once;
    InstalledDictionary dictionary;
};

void WordForms::use_affixes_of(const InstalledDictionary& dictionary) {
    pending_ = std::make_shared<PendingAffixes>();
    pending_->dictionary = dictionary;
}

const SpellingDictionary* WordForms::affixes() const {
    if (pending_) {
        std::call_once(pending_->once, [this] {
            if (!affixes_)
                affixes_ = SpellingDictionary::load(pending_->dictionary);
        });
    }
    return affixes_.get();
}

std::vector<std::string> WordForms::base_forms(std::string_view word) const {
    std::vector<std::string> forms;
    if (word.empty() || word.size() > kMaxWord)
        return forms;
    const std::string lower = lower_ascii(word);
    load_pending_lists();
    if (auto it = exceptions_.find(lower); it != exceptions_.end()) {
        for (const std::string& base : it->second)
            add_unique(forms, base, lower);
    }
    std::vector<std::string> ruled;
    if (english_rules_)
        ruled = rule_forms(lower);
    const SpellingDictionary* dictionary = affixes();
    if (!dictionary) {
        for (std::string& form : ruled)
            add_unique(forms, std::move(form), lower);
        return forms;
    }
    // With a dictionary: the rules' forms that it knows as words first
    // ("hoped" hope, which it does not derive), then the stems it derives,
    // the one that strips least first (it reads "hoped" as hop with an
    // undoubled consonant as well), then the rest of the rules' forms, for
    // the headwords it does not know.
    auto known = std::stable_partition(ruled.begin(), ruled.end(),
                                       [&](const std::string& f) { return dictionary->knows(f); });
    for (auto it = ruled.begin(); it != known; ++it)
        add_unique(forms, std::move(*it), lower);
    std::vector<std::string> stems = dictionary->stems(word);
    std::stable_sort(stems.begin(), stems.end(), [](const std::string& a, const std::string& b) {
        return a.size() > b.size();
    });
    for (std::string& stem : stems)
        add_unique(forms, std::move(stem), word);
    for (auto it = known; it != ruled.end(); ++it)
        add_unique(forms, std::move(*it), lower);
    return forms;
}

namespace {

std::unique_ptr<WordForms> make_forms(std::string_view language) {
    const bool english = language.empty() || language.starts_with("en");
    std::unique_ptr<WordForms> made;
    if (english) {
        const char* dir = std::getenv("QUILLON_WORDNET_DIR");
        made = std::make_unique<WordForms>(dir && *dir ? dir : "/usr/share/wordnet");
    } else {
        made = std::make_unique<WordForms>();
    }
    WordForms& f = *made;
    f.use_ending_rules(english);
    const std::vector<InstalledDictionary> dicts = installed_dictionaries();
    // An English dialect not installed falls back to en_US or another.
    if (const InstalledDictionary* d =
            dictionary_for_language(dicts, language.empty() ? "en" : language))
        f.use_affixes_of(*d);
    return made;
}

}  // namespace

const WordForms& english_word_forms() {
    // Never destroyed: tearing down the tables at exit would cost a
    // short-lived vlx more than reading them.
    static const WordForms* const forms = make_forms("").release();
    return *forms;
}

const WordForms* word_forms_for(std::string_view language) {
    if (language.empty())
        return &english_word_forms();
    static std::mutex mutex;
    // Never taken apart: freeing a loaded dictionary word by word took a
    // fifth of a short command's time at its exit.
    static auto& made = *new std::map<std::string, std::unique_ptr<WordForms>, std::less<>>;
    std::lock_guard lock(mutex);
    auto it = made.find(language);
    if (it == made.end()) {
        std::unique_ptr<WordForms> forms = make_forms(language);
        const bool english = language.starts_with("en");
        if (!english && !forms->has_affixes())
            forms.reset();
        it = made.emplace(std::string(language), std::move(forms)).first;
    }
    return it->second.get();
}

}  // namespace quillon
