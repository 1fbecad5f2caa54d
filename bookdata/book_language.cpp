/*
 * Turns a typed language tag into its normal form, packs that into two words and unpacks it again.
 * store_language does not check its letters, so normal_language_tag has to run first, while
 * stored_language tests each letter it returns.
 */
#include "bookdata/book_language.h"

namespace quillon {
namespace {

bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}
bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
char to_lower(char c) {
    return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
char to_upper(char c) {
    return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

// The unsigned casts keep a negative char from setting bits outside its own byte; 'e', 'n' gives
// 0x6E65.
std::uint16_t pack(char first, char second) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(first) |
                                      static_cast<unsigned char>(second) << 8);
}

}  // namespace

std::optional<std::string> normal_language_tag(std::string_view tag) {
    // With only these lengths let through, index 2 is reached only in a five-byte tag, where it is
    // the separator.
    if (tag.size() != 2 && tag.size() != 5)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < tag.size(); ++i) {
        char c = tag[i];
        if (i == 2) {
            if (c != '_' && c != '-')
                return std::nullopt;
            out += '_';
            continue;
        }
        if (!is_lower(c) && !is_upper(c))
            return std::nullopt;
        out += i < 2 ? to_lower(c) : to_upper(c);
    }
    return out;
}

void store_language(std::string_view tag, std::array<std::uint16_t, 4>& words) {
    words[0] = tag.size() >= 2 ? pack(tag[0], tag[1]) : 0;
    words[1] = tag.size() == 5 ? pack(tag[3], tag[4]) : 0;
}

std::string stored_language(const std::array<std::uint16_t, 4>& words) {
    const char l0 = static_cast<char>(words[0] & 0xFF), l1 = static_cast<char>(words[0] >> 8);
    const char r0 = static_cast<char>(words[1] & 0xFF), r1 = static_cast<char>(words[1] >> 8);
    if (!is_lower(l0) || !is_lower(l1))
        return "";
    std::string tag{l0, l1};
    // Tested before the region letters, since a zero word would fail is_upper and lose a tag such
    // as "fr".
    if (words[1] == 0)
        return tag;
    if (!is_upper(r0) || !is_upper(r1))
        return "";
    return tag + '_' + r0 + r1;
}

}  // namespace quillon
