#pragma once
// What the user types, pastes or gives vlx, in the book code page (850).
// A character the code page has is converted as the display conversion
// does; one it lacks becomes its close form from the importers'
// transliteration table, the same one that wrote the headwords ("œuf"
// "oeuf"), and one without a close form becomes kUnknownCharacter, which
// no headword holds and which is no wildcard: only a typed "*" or "?"
// makes a pattern.

#include <string>
#include <string_view>

namespace quillon {

inline constexpr char kUnknownCharacter = 0x7F;

// Text in the display code page (Windows-1252), as the search field gives it.
std::string typed_to_book(std::string_view display);
// UTF-8 text, as a command line gives it; a byte that is not UTF-8 is read
// as Windows-1252.
std::string utf8_typed_to_book(std::string_view utf8);

}  // namespace quillon
