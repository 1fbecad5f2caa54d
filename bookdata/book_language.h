#pragma once
// The language a book declares: a language tag ("en", "fr", "en_US") kept
// in the first two of the info section's four words, which the reader
// otherwise leaves alone. The first word holds the two lower-case letters
// of the language, the second the two capital letters of the region or 0;
// each word's first letter is its low byte, so the file reads "en" "US".
// Any other value, as a book made elsewhere may hold there, means the book
// declares no language.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// A tag as a user writes it ("fr", "en-GB", "en_us", "DE") in its normal
// form ("fr", "en_GB", "en_US", "de"); nullopt for anything else (three
// letter languages, scripts and variants are not kept).
std::optional<std::string> normal_language_tag(std::string_view tag);

// The four words with the tag stored in their first two; the other two
// are left as they are. `tag` must be a normal tag.
void store_language(std::string_view tag, std::array<std::uint16_t, 4>& words);

// The tag stored in the four words (in host order), or "" when they hold
// none.
std::string stored_language(const std::array<std::uint16_t, 4>& words);

}  // namespace quillon
