/*
 * Turns typed text into book code page bytes one character at a time through a shared fallback
 * chain, with the UTF-8 path also folding a combining mark into the byte written just before it.
 */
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
    if (int byte = unicode_to_book(c); byte >= 0) {
        out.push_back(static_cast<char>(byte));
        return;
    }
    // A close form can be longer than one byte: "œ", which the code page lacks, adds the two
    // letters "oe".
    if (const char* form = book_close_form(c)) {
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
    if (int byte = book_composed(out.back(), mark); byte >= 0) {
        out.back() = static_cast<char>(byte);
    }
}

}  // namespace

std::string typed_to_book(std::string_view display) {
    std::string out;
    out.reserve(display.size());
    for (char ch : display)
        append_character(display_to_unicode(static_cast<std::uint8_t>(ch)), out);
    return out;
}

std::string utf8_typed_to_book(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t c = 0;
        // A byte that does not decode still moves pos on by one, so bad input cannot stall the
        // loop.
        if (!decode_utf8(utf8, pos, c))
            c = display_to_unicode(static_cast<std::uint8_t>(utf8[pos++]));
        if (is_combining_mark(c))
            append_mark(c, out);
        else
            append_character(c, out);
    }
    return out;
}

}  // namespace quillon
