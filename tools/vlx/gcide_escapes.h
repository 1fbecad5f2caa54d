#pragma once
// GCIDE's character escapes. The dictd edition of GCIDE writes the letters
// and signs of the 1913 Webster that ASCII lacks as short names in square
// brackets: "[ae]", "['e]", "[\"i]", "[=a]" (macron), "[a^]" (breve),
// "[~e]", "[.a]", "[sect]", "[deg]", "[root]", Greek letters by name, and
// so on. They become their Unicode characters, which then go through the
// importers' conversion to code page 850 like any other text.

#include <string>
#include <string_view>

namespace quillon {

// Replaces every escape of GCIDE's set in UTF-8 `text`; brackets that hold
// anything else ("[Obs.]", "[1913 Webster]") stay as they are.
std::string decode_gcide_escapes(std::string_view text);

// Whether a dictd database is GCIDE, from its headwords and short name.
bool is_gcide_name(std::string_view shortName);

}  // namespace quillon
