#pragma once
// Text from imported dictionaries into the book code page (850). Characters
// code page 850 lacks become a close form where one exists (typographic
// quotes and dashes, ligatures, letters with other diacritics, box drawing)
// and '?' where none does; both are counted, so the import can say what it
// changed.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

struct TextChanges {
    std::size_t transliterated = 0;  // characters written in a close form
    std::size_t lost = 0;            // characters written as '?'
    bool any() const { return transliterated != 0 || lost != 0; }
};

// Appends `text` to `out` in code page 850. The text is UTF-8, or Windows-1252
// (Latin-1) when its bytes are not valid UTF-8 (older dictd databases). Line feeds
// stay, CR LF and CR become line feeds, tabs become spaces, and every other
// control character is dropped, so no byte below 0x20 other than the line feed
// reaches the book text. The shading characters that the entry text reads as
// colour codes are written in a close form; "{" and "}" stay as they are.
void append_utf8_to_book(std::string_view text, std::string& out, TextChanges& changes);

// The same, returning the converted text.
std::string utf8_to_book(std::string_view text, TextChanges& changes);

}  // namespace quillon
