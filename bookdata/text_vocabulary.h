#pragma once
// Chooses the token vocabulary of a text section from the entry texts and
// cuts the texts into tokens. The text section writer uses it.
//
// Tokens 0 to 255 are the single bytes, so any text can be encoded; the
// others are the words (with their trailing space), punctuation runs and
// phrases of neighbouring tokens that save the most bits per byte of token
// characters, within the limits of the token table (token count and token
// bytes at most 65,535).

#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

struct TokenizedTexts {
    std::vector<std::string> tokens;     // token id to bytes; 0..255 are the single bytes
    std::vector<std::uint16_t> items;    // the token ids of all entries, entry 0 first
    std::vector<std::size_t> entryEnds;  // end of entry n's ids in `items`
};

// `tokenBudget` and `byteBudget` bound the number of tokens and their bytes
// (the single bytes included). Large inputs are cut by several threads
// (`threads`, or 0 to choose by the input's size); the result is the same
// for any number.
TokenizedTexts tokenize_texts(const std::vector<std::string>& texts, std::size_t tokenBudget,
                              std::size_t byteBudget, unsigned threads = 0);

}  // namespace quillon
