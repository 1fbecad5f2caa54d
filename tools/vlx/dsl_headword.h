#pragma once
// A DSL headword line: what it shows and the keys it is found under.
//
//   {...}   an unsorted part: shown, not part of the key ("{to }go" is
//           found as "go" and shows "to go")
//   (...)   an optional part: the key with and without it ("colo(u)r" is
//           found as "colour" and "color"; it shows "colo(u)r")
//   \x      the character x itself ("\(", "\{", "\~", "\\")
//   [...]   markup such as stress marks, left out
// Spaces are folded to one and trimmed in the keys.

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The first optional parts of a headword that make keys with and without
// them; parts after these are always kept.
inline constexpr std::size_t kMaxOptionalParts = 4;

struct DslHeadword {
    std::string shown;              // UTF-8
    std::vector<std::string> keys;  // UTF-8, the whole form first, without repeats
};

DslHeadword parse_dsl_headword(std::string_view written);

}  // namespace quillon
