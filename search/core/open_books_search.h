#pragma once
// Search Open Books without windows: which headword of one book a selected
// word finds, and the selected text as it is looked up.

#include <cstdint>
#include <string>
#include <string_view>

#include "bookdata/index.h"

namespace quillon {

// The selected text cut before a line break that ends it (a CR two bytes
// before its end).
std::string cut_trailing_line_break(std::string text);

// The headword of the book that `text` (book code page) finds, or -1: the
// exact headword, else the first headword with the text's primary prefix
// when it is as long as the text itself, so a word that differs only in
// case or accents is accepted but a longer word is not.
std::int32_t open_books_match(Index& index, std::string_view text);

}  // namespace quillon
