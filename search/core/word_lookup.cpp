#include "search/core/word_lookup.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "search/core/typed_text.h"

namespace quillon {

bool is_pattern(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

namespace {

// Headwords with the same primary part looked at for the one closest to
// the word; a run longer than this is a list of variants, and its first
// few are as good as any.
constexpr std::int32_t kMaxPrimaryRun = 32;

char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_mark(char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x80 && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') &&
           !(c >= '0' && c <= '9');
}

// How close a headword with the word's primary part is to the word: 0 when
// it differs only in the case of ASCII letters, 1 when its spaces and
// punctuation are the word's (it differs in letters' case or accents), 2
// otherwise ("-head" for "head").
int closeness(std::string_view headword, std::string_view word) {
    if (headword.size() == word.size() &&
        std::equal(headword.begin(), headword.end(), word.begin(),
                   [](char a, char b) { return lower_ascii(a) == lower_ascii(b); }))
        return 0;
    std::string a, b;
    std::copy_if(headword.begin(), headword.end(), std::back_inserter(a), is_mark);
    std::copy_if(word.begin(), word.end(), std::back_inserter(b), is_mark);
    return a == b ? 1 : 2;
}

// A typed character without a close form: no headword holds it, so the
// word matches nothing exactly, by its letters or by its forms, and only
// what comes before it can begin a headword.
bool has_unknown(std::string_view text) {
    return text.find(kUnknownCharacter) != std::string_view::npos;
}

std::int32_t known_prefix_search(Index& index, std::string_view text) {
    std::string_view known = text.substr(0, text.find(kUnknownCharacter));
    return known.empty() ? -1 : shortening_prefix_search(index, known);
}

}  // namespace

std::int32_t primary_match(Index& index, std::string_view text) {
    // Otherwise a text of M bytes or more whose extra bytes fold away
    // ("lake" and a run of hyphens) would still match.
    if (text.size() >= static_cast<std::size_t>(index.max_key_length()))
        return -1;
    std::string primary(primary_part(index.index_encode_key(text)));
    auto key = index.index_seek_key(primary);
    if (!key)
        return -1;
    if (key->size() != primary.size() && (*key)[primary.size()] != kKeySeparator)
        return -1;
    // Of the headwords that share the primary part, the one that is the
    // word but for case wins over one that only shares its letters, so
    // that "head" opens "Head" and not the suffix "-head" sorted before it.
    const std::int32_t first = index.index_position();
    std::int32_t best = first;
    int bestCloseness = 3;
    for (std::int32_t n = first; n >= 0 && n < first + kMaxPrimaryRun; ++n) {
        std::optional<std::string_view> stored = index.index_key_at(n);
        if (!stored || primary_part(*stored) != primary)
            break;
        std::optional<std::string_view> headword = index.index_headword_at(n);
        if (!headword)
            break;
        if (int c = closeness(*headword, text); c < bestCloseness) {
            best = n;
            bestCloseness = c;
            if (c == 0)
                break;
        }
    }
    index.index_key_at(best);
    return best;
}

std::int32_t shortening_prefix_search(Index& index, std::string_view text) {
    for (std::size_t length = text.size();; --length) {
        if (index.index_find_prefix(text.substr(0, length)))
            return index.index_position();
        if (length <= 1)
            return -1;
    }
}

WordMatch form_match(Index& index, std::string_view text, const WordForms& forms) {
    for (const std::string& base : forms.base_forms(text)) {
        if (std::int32_t n = index.index_find_exact(base); n >= 0)
            return {MatchKind::Form, n};
        if (std::int32_t n = primary_match(index, base); n >= 0)
            return {MatchKind::Form, n};
    }
    return {};
}

WordMatch find_word(Index& index, std::string_view text, const WordForms* forms) {
    return find_word(index, text, forms ? FormsSource([forms] { return forms; }) : FormsSource());
}

WordMatch find_word(Index& index, std::string_view text, const FormsSource& forms) {
    if (has_unknown(text)) {
        std::int32_t n = known_prefix_search(index, text);
        return n >= 0 ? WordMatch{MatchKind::Prefix, n} : WordMatch{};
    }
    if (std::int32_t n = index.index_find_exact(text); n >= 0)
        return {MatchKind::Exact, n};
    if (std::int32_t n = primary_match(index, text); n >= 0)
        return {MatchKind::Primary, n};
    if (const WordForms* f = forms ? forms() : nullptr) {
        if (WordMatch m = form_match(index, text, *f); m.entry >= 0)
            return m;
    }
    if (std::int32_t n = shortening_prefix_search(index, text); n >= 0)
        return {MatchKind::Prefix, n};
    return {};
}

WordMatch find_selection(Index& index, std::string_view text, const WordForms* forms) {
    if (has_unknown(text)) {
        std::int32_t n = known_prefix_search(index, text);
        return n >= 0 ? WordMatch{MatchKind::Prefix, n} : WordMatch{};
    }
    if (std::int32_t n = index.index_find_exact(text); n >= 0)
        return {MatchKind::Exact, n};
    if (forms) {
        if (WordMatch m = form_match(index, text, *forms); m.entry >= 0)
            return m;
    }
    if (std::int32_t n = shortening_prefix_search(index, text); n >= 0)
        return {MatchKind::Prefix, n};
    return {};
}

std::optional<std::int32_t> type_ahead(Index& index, std::string_view text,
                                       std::int32_t& lastMatch) {
    if (is_pattern(text))
        return std::nullopt;
    if (has_unknown(text))
        return lastMatch;  // no headword begins with it
    if (std::int32_t n = index.index_find_exact(text); n >= 0)
        return n;
    if (index.index_find_prefix(text))
        lastMatch = index.index_position();
    return lastMatch;
}

}  // namespace quillon
