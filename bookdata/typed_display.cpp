/*
 * Turns decoded characters into display bytes, trying the display code page first and the
 * transliteration tables second. What the tables give is in the book's code page, so it is
 * converted before it is returned.
 */
#include "bookdata/typed_display.h"

#include <cstdint>

#include "bookdata/codepage.h"
#include "bookdata/transliteration.h"

namespace quillon {

namespace {

constexpr char kNoEquivalent = static_cast<char>(0x80);

}  // namespace

std::string typed_display_form(char32_t c) {
    // 0x80 is "no equivalent" in display bytes, so the euro sign, which
    // Windows-1252 puts there, takes its close form as the others do.
    if (int b = unicode_to_display(c); b >= 0 && b != 0x80)
        return std::string(1, static_cast<char>(b));
    const char* form = book_close_form(c);
    if (form == nullptr || *form == '\0')
        return std::string(1, kNoEquivalent);
    std::string out(form);
    book_high_to_display_in_place(out);
    return out;
}

int typed_display_composed(char base, char32_t mark) {
    // Bytes from 0x80 up, such as 0xE9 (é), are refused before the table is searched, so a second
    // mark on an accented letter is dropped.
    if (static_cast<unsigned char>(base) >= 0x80)
        return -1;
    int byte = book_composed(base, mark);
    if (byte < 0)
        return -1;
    std::uint8_t display = book_high_to_display(static_cast<std::uint8_t>(byte));
    return display == 0x80 ? -1 : display;
}

std::string utf8_typed_to_display(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t c = next_utf8(utf8, pos);
        if (!is_combining_mark(c)) {
            out += typed_display_form(c);
        } else if (!out.empty()) {
            // The mark is tried on the last byte written, which may end a longer close form: after
            // "EUR" it is tried on the "R".
            if (int b = typed_display_composed(out.back(), c); b >= 0)
                out.back() = static_cast<char>(b);
        }
    }
    return out;
}

}  // namespace quillon
