#include "tools/vlx/transliterate.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "bookdata/codepage.h"
#include "bookdata/transliteration.h"

namespace quillon {

namespace {

// Code page 850 bytes of the characters it shows, for the Latin-1 and
// general punctuation range; 0 where the character needs a close form.
class ShownTable {
  public:
    ShownTable() {
        for (int b = 0x80; b <= 0xFF; ++b) {
            if (b == 0xB1 || b == 0xB2)
                continue;  // colour codes in entry text
            if (book_high_to_display(static_cast<std::uint8_t>(b)) == 0x80 && b != 0x80)
                continue;  // no display form
            char32_t u = book_to_unicode(static_cast<std::uint8_t>(b));
            if (u < table_.size())
                table_[u] = static_cast<std::uint8_t>(b);
        }
    }
    std::uint8_t byte(char32_t c) const { return c < table_.size() ? table_[c] : 0; }

  private:
    std::array<std::uint8_t, 0x100> table_{};
};

const ShownTable& shown() {
    static const ShownTable table;
    return table;
}

bool valid_utf8(std::string_view s) {
    std::size_t pos = 0;
    char32_t c;
    while (pos < s.size()) {
        if (static_cast<std::uint8_t>(s[pos]) < 0x80) {
            ++pos;
            continue;
        }
        if (!decode_utf8(s, pos, c))
            return false;
    }
    return true;
}

void append_char(char32_t c, std::string& out, TextChanges& changes) {
    if (c < 0x80) {
        if (c >= 0x20 && c != 0x7F)
            out.push_back(static_cast<char>(c));
        else if (c == '\n')
            out.push_back('\n');
        else if (c == '\t')
            out.push_back(' ');
        return;
    }
    if (std::uint8_t b = shown().byte(c)) {
        out.push_back(static_cast<char>(b));
        return;
    }
    if (c == 0x2028 || c == 0x2029) {
        out.push_back('\n');
        return;
    }
    if (c < 0xA0 || c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF)
        return;  // controls and invisible joiners
    if (is_combining_mark(c)) {
        // A letter followed by a combining mark: the precomposed letter when
        // code page 850 has it, otherwise the bare letter.
        ++changes.transliterated;
        if (!out.empty()) {
            if (int byte = book_composed(out.back(), c); byte >= 0)
                out.back() = static_cast<char>(byte);
        }
        return;
    }
    if (const char* form = book_close_form(c)) {
        out.append(form);
        ++changes.transliterated;
        return;
    }
    out.push_back('?');
    ++changes.lost;
}

}  // namespace

void append_utf8_to_book(std::string_view text, std::string& out, TextChanges& changes) {
    const bool utf8 = valid_utf8(text);
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto b = static_cast<std::uint8_t>(text[pos]);
        if (b >= 0x20 && b < 0x7F) {
            // Plain ASCII runs need no decoding; braces stay for the markup.
            out.push_back(static_cast<char>(b));
            ++pos;
            continue;
        }
        if (b == '\r') {
            out.push_back('\n');
            ++pos;
            if (pos < text.size() && text[pos] == '\n')
                ++pos;
            continue;
        }
        char32_t c = b;
        if (utf8) {
            decode_utf8(text, pos, c);
        } else {
            // Byte text that is not UTF-8 is read as Windows-1252, the
            // superset of Latin-1 that such files usually are.
            c = display_to_unicode(b);
            ++pos;
        }
        append_char(c, out, changes);
    }
}

std::string utf8_to_book(std::string_view text, TextChanges& changes) {
    std::string out;
    out.reserve(text.size());
    append_utf8_to_book(text, out, changes);
    return out;
}

}  // namespace quillon
