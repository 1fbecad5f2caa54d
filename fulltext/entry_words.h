#pragma once
// What the full-text index reads of an entry, and the words of its lines.
// The text is the entry window's text lines with the colour codes removed,
// in UTF-8. Every character of a line is one byte of the line's display
// form, so a character offset in a line is also the entry window's offset.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bookdata/book.h"
#include "entryview/core/text_model.h"

namespace quillon {

struct EntryWords {
    std::string headword;            // UTF-8
    std::vector<std::string> lines;  // UTF-8, one per text line
};

// Entry `n` of `book`. Null when its headword or text cannot be read.
std::optional<EntryWords> read_entry_words(Book& book, std::int32_t n);

// The text lines of a built entry in UTF-8, without their colour codes.
std::vector<std::string> text_lines_utf8(const NewText& text);

// A headword as the index gives it (code page 850) in UTF-8.
std::string headword_to_utf8(std::string_view bookHeadword);

// Calls `sink(word, start, length)` for every word of `text`, a word being a
// run of letters, digits and marks with single apostrophes inside; `word` is
// in lower case UTF-8, `start` and `length` count characters.
void split_words(std::string_view text,
                 const std::function<void(const std::string& word, int start, int length)>& sink);

}  // namespace quillon
