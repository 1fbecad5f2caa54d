#include "search/core/typed_text.h"

#include <algorithm>
#include <cstdint>

#include "bookdata/codepage.h"
#include "bookdata/transliteration.h"

namespace quillon {
namespace {

void append_character(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        return;
    }
    if (int oem = unicode_to_cp850(c); oem >= 0) {
        out.push_back(static_cast<char>(oem));
        return;
    }
    if (const char* form = cp850_close_form(c)) {
        out += form;
        return;
    }
    out.push_back(kUnknownCharacter);
}

// A combining mark after a letter: the letter with the mark where the code
// page has it; otherwise the mark is left off.
void append_mark(char32_t mark, std::string& out) {
    if (out.empty())
        return;
    if (int byte = cp850_composed(out.back(), mark); byte >= 0) {
        out.back() = static_cast<char>(byte);
    }
}

// Decodes one UTF-8 sequence at `pos`; false (and `pos` unchanged) for a
// malformed one.
bool decode_utf8(std::string_view s, std::size_t& pos, char32_t& out) {
    auto b0 = static_cast<std::uint8_t>(s[pos]);
    int extra = b0 >= 0xF0 && b0 <= 0xF4  ? 3
                : b0 >= 0xE0 && b0 < 0xF0 ? 2
                : b0 >= 0xC2 && b0 < 0xE0 ? 1
                                          : -1;
    if (extra < 0 || s.size() - pos <= static_cast<std::size_t>(extra))
        return false;
    char32_t c = b0 & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        auto b = static_cast<std::uint8_t>(s[pos + static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80)
            return false;
        c = (c << 6) | (b & 0x3F);
    }
    if ((extra == 2 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))) ||
        (extra == 3 && (c < 0x10000 || c > 0x10FFFF)))
        return false;
    pos += static_cast<std::size_t>(extra) + 1;
    out = c;
    return true;
}

}  // namespace

std::string typed_to_book(std::string_view display) {
    std::string out;
    out.reserve(display.size());
    for (char ch : display)
        append_character(cp1252_to_unicode(static_cast<std::uint8_t>(ch)), out);
    return out;
}

std::string utf8_typed_to_book(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t c = 0;
        if (!decode_utf8(utf8, pos, c))
            c = cp1252_to_unicode(static_cast<std::uint8_t>(utf8[pos++]));
        if (is_combining_mark(c))
            append_mark(c, out);
        else
            append_character(c, out);
    }
    return out;
}

}  // namespace quillon
