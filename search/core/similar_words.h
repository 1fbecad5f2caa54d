#pragma once
// Headwords close to a word that may be misspelt, without windows: every
// headword whose letters are within a few edits of the word's (insertions,
// deletions, substitutions and swaps of two neighbours, as Damerau and
// Levenshtein count them; case, accents and punctuation ignored), and the
// headword a base form of the word names. One pass over the index; nothing
// is built beside it.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "bookdata/index.h"
#include "search/core/word_forms.h"

namespace quillon {

struct SimilarHit {
    std::int32_t entry = -1;
    int edits = 0;  // 0 for the word itself or a form of it
};

// The most edits a word of `letters` letters may be from a headword: none
// for one or two letters, one up to four, two from five.
int similar_edit_limit(std::size_t letters);

// The edits between two letter strings (restricted Damerau-Levenshtein),
// in half edits so that a swap of neighbours, the most common slip of the
// fingers, costs 1 and every other edit 2; more than `limit` half edits
// give limit + 1.
int similar_cost(std::string_view a, std::string_view b, int limit);

// The headwords close to `text` (book code page), closest first (the word
// itself, a form of it, then by cost), ties in index order; at most `maxHits`. Empty
// when nothing is close, or the text has no letters or is M bytes or more.
std::vector<SimilarHit> similar_words(Index& index, std::string_view text,
                                      const WordForms* forms = nullptr, std::size_t maxHits = 100);

}  // namespace quillon
