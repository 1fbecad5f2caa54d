#pragma once
// Turning a word into a headword, without windows: the matching strengths
// and their order that type-ahead, Enter, the Search button, Find Selection
// and `vlx find` share. All text is in the book code page (converted from
// what the user typed before it comes here).

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "bookdata/index.h"
#include "search/core/word_forms.h"

namespace quillon {

// A text with "*" or "?" is a wildcard pattern, searched only on Enter or
// the Search button.
bool is_pattern(std::string_view text);

// Entry number of the headword whose primary part is exactly the primary
// part of `text` (case, accents and punctuation ignored), or -1. Refuses a
// text of M bytes or more.
std::int32_t primary_match(Index& index, std::string_view text);

// The nearest headword: the first that begins with the longest leading
// part of `text` that begins any headword. -1 when not even the first
// character does ("Nothing found").
std::int32_t shortening_prefix_search(Index& index, std::string_view text);

// Form: a base form of the word (see word_forms.h) is a headword, exactly
// or by its primary part.
enum class MatchKind { None, Exact, Primary, Prefix, Form };

// A match that is the word itself or one of its forms (not a prefix).
inline bool is_hit(MatchKind kind) {
    return kind == MatchKind::Exact || kind == MatchKind::Primary || kind == MatchKind::Form;
}

struct WordMatch {
    MatchKind kind = MatchKind::None;
    std::int32_t entry = -1;
};

// The first base form of `text` that is a headword, exactly or by its
// primary part; kind None when there is none.
WordMatch form_match(Index& index, std::string_view text, const WordForms& forms);

// Enter and the Search button on a plain word: exact, then primary, then
// (with `forms`) a base form, then the shortening prefix search.
WordMatch find_word(Index& index, std::string_view text, const WordForms* forms = nullptr);
// The same with the forms asked for only when the word itself is not a
// headword: telling a book's language and finding its dictionary cost more
// than the lookup. `forms` may be empty or give nullptr.
using FormsSource = std::function<const WordForms*()>;
WordMatch find_word(Index& index, std::string_view text, const FormsSource& forms);
// Find Selection: exact, then (with `forms`) a base form, then the
// shortening prefix search (no primary match; "*" and "?" are ordinary
// characters).
WordMatch find_selection(Index& index, std::string_view text, const WordForms* forms = nullptr);

// Type-ahead after an edit of the search field: the entry number to show
// at the top of the list. An exact match wins; otherwise a prefix match,
// which also becomes `lastMatch`; otherwise `lastMatch` as it was. Nothing
// (nullopt) for a pattern.
std::optional<std::int32_t> type_ahead(Index& index, std::string_view text,
                                       std::int32_t& lastMatch);

}  // namespace quillon
