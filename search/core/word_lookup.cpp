#include "search/core/word_lookup.h"

#include <string>

namespace quillon {

bool is_pattern(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

std::int32_t primary_match(Index& index, std::string_view text) {
    // Otherwise a text of M bytes or more whose extra bytes fold away
    // ("lake" and a run of hyphens) would still match.
    if (text.size() >= static_cast<std::size_t>(index.max_key_length()))
        return -1;
    std::string primary(primary_part(index.index_encode_key(text)));
    auto key = index.index_seek_key(primary);
    if (!key)
        return -1;
    if (key->size() == primary.size() || (*key)[primary.size()] == kKeySeparator)
        return index.index_position();
    return -1;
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
    if (std::int32_t n = index.index_find_exact(text); n >= 0)
        return {MatchKind::Exact, n};
    if (std::int32_t n = primary_match(index, text); n >= 0)
        return {MatchKind::Primary, n};
    if (forms) {
        if (WordMatch m = form_match(index, text, *forms); m.entry >= 0)
            return m;
    }
    if (std::int32_t n = shortening_prefix_search(index, text); n >= 0)
        return {MatchKind::Prefix, n};
    return {};
}

WordMatch find_selection(Index& index, std::string_view text, const WordForms* forms) {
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
    if (std::int32_t n = index.index_find_exact(text); n >= 0)
        return n;
    if (index.index_find_prefix(text))
        lastMatch = index.index_position();
    return lastMatch;
}

}  // namespace quillon
