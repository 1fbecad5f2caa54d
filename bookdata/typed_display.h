#pragma once
// Characters typed or pasted where the program holds text in display bytes
// (Windows-1252), as its text fields do. A character Windows-1252 has keeps
// its byte; one it lacks takes its close form from the importers'
// transliteration table, the same one that wrote the headwords ("ł" "l",
// "ő" "ö", "€" "EUR"), so that a lookup finds what the importers wrote; one
// without a close form becomes 0x80, the display code page's "no
// equivalent", which the lookups never read as a wildcard (a "?" would be).

#include <string>
#include <string_view>

namespace quillon {

// Display bytes of a typed character.
std::string typed_display_form(char32_t c);
// The display byte of the letter `base` (a display byte) carrying the
// combining `mark`, or -1 when neither code page has the pair.
int typed_display_composed(char base, char32_t mark);
// UTF-8 text in display bytes, character by character as above; a combining
// mark joins the letter before it where the code pages have the pair and is
// left off otherwise. Malformed bytes become 0x80.
std::string utf8_typed_to_display(std::string_view utf8);

}  // namespace quillon
