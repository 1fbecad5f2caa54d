#include "search/core/word_forms.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace quillon {
namespace {

// The largest list WordNet ships is about 40 KB; anything far larger is
// not an exception list.
constexpr std::streamoff kMaxListBytes = 4 << 20;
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

WordForms::WordForms(std::string wordnetDir) : deferredDir_(std::move(wordnetDir)) {}

// Callers share english_word_forms() across threads: the first to need the
// lists reads them, the others wait for it.
void WordForms::load_deferred() const {
    if (deferredDir_.empty())
        return;
    std::call_once(deferredOnce_, [this] { read_lists(deferredDir_); });
}

std::size_t WordForms::exception_count() const {
    load_deferred();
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
        std::ifstream file(dir + "/" + name, std::ios::binary | std::ios::ate);
        if (!file)
            continue;
        std::streamoff size = file.tellg();
        if (size <= 0 || size > kMaxListBytes)
            continue;
        file.seekg(0);
        std::string text(static_cast<std::size_t>(size), '\0');
        if (!file.read(text.data(), size))
            continue;
        add_lines(text);
    }
}

std::vector<std::string> WordForms::base_forms(std::string_view word) const {
    std::vector<std::string> forms;
    if (word.empty() || word.size() > kMaxWord)
        return forms;
    const std::string lower = lower_ascii(word);
    load_deferred();
    if (auto it = exceptions_.find(lower); it != exceptions_.end()) {
        for (const std::string& base : it->second)
            add_unique(forms, base, lower);
    }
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

const WordForms& english_word_forms() {
    // Never destroyed: tearing down the tables at exit would cost a
    // short-lived vlx more than reading them.
    static const WordForms* const forms = [] {
        const char* dir = std::getenv("QUILLON_WORDNET_DIR");
        return new WordForms(dir && *dir ? dir : "/usr/share/wordnet");
    }();
    return *forms;
}

}  // namespace quillon
