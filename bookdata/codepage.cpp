/*
 * Text is converted byte by byte through constant tables. Book bytes go straight to display bytes,
 * while the way back and the UTF-8 paths meet at a Unicode code point: display_to_book chains
 * display_to_unicode and unicode_to_book, utf8_to_display chains next_utf8 and unicode_to_display,
 * and display_to_utf8 chains display_to_unicode and append_utf8. Nothing is kept between calls. A
 * lookup reports a missing character as -1 or U+FFFD, and the string converters turn -1 into '?'.
 */
#include "bookdata/codepage.h"

#include <array>

namespace quillon {
namespace {

// Display byte of each book byte 0x80..0xFF. It follows the 850 to 1252
// mapping, with 0x80 where 1252 has no such character, except that 0x80
// shows as c cedilla like 0x87, and the shading characters 0xB1 and 0xB2
// become the colour codes 0x82 and 0x83.
constexpr std::array<std::uint8_t, 128> kHigh = {
    0xE7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xF8, 0xA3, 0xD8, 0x80, 0x80,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAE, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0x80, 0x82, 0x83, 0x80, 0x80, 0xC1, 0xC2, 0xC0, 0xA9, 0x80, 0x80, 0x80, 0x80, 0xA2, 0xA5, 0x80,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xE3, 0xC3, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xA4,
    0xF0, 0xD0, 0xCA, 0xCB, 0xC8, 0x80, 0xCD, 0xCE, 0xCF, 0x80, 0x80, 0x80, 0x80, 0xA6, 0xCC, 0x80,
    0xD3, 0xDF, 0xD4, 0xD2, 0xF5, 0xD5, 0xB5, 0xFE, 0xDE, 0xDA, 0xDB, 0xD9, 0xFD, 0xDD, 0xAF, 0xB4,
    0xAD, 0xB1, 0x80, 0xBE, 0xB6, 0xA7, 0x80, 0xB8, 0xB0, 0xA8, 0xB7, 0xB9, 0xB3, 0xB2, 0x80, 0x80,
};

// Control bytes without a case of their own, tab and line feed included, become 0xD7, the
// multiplication sign in Windows-1252. strdupcnv cuts its text at the first NUL, so it does not
// pass 0x00 here.
std::uint8_t low_to_display(std::uint8_t b) {
    switch (b) {
        case 0x00:
            return 0x00;
        case 0x02:
            return 0x02;
        case 0x14:
            return 0xA6;
        case 0x15:
            return 0xA4;
        case 0x18:
            return 0xA5;
        case 0x1E:
            return 0xC6;
        default:
            return 0xD7;
    }
}

// Code page 850, 0x80..0xFF, as Unicode.
constexpr std::array<char16_t, 128> k850 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// Windows-1252, 0x80..0x9F, as Unicode; 0 where the byte is unassigned.
constexpr std::array<char16_t, 32> k1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

// Control bytes come back unchanged: the low table is applied in strdupcnv alone.
std::uint8_t book_high_to_display(std::uint8_t b) {
    return b < 0x80 ? b : kHigh[b - 0x80];
}

std::string strdupcnv(std::string_view book_text) {
    // Without a NUL, find gives npos and substr keeps the whole view.
    book_text = book_text.substr(0, book_text.find('\0'));
    // One byte in gives one byte out, so the string gets its final size here and the loop can
    // write through a plain pointer.
    std::string out(book_text.size(), '\0');
    char* to = out.data();
    for (char ch : book_text) {
        auto b = static_cast<std::uint8_t>(ch);
        if (b < 0x20)
            b = low_to_display(b);
        else if (b >= 0x80)
            b = kHigh[b - 0x80];
        *to++ = static_cast<char>(b);
    }
    return out;
}

// Run this once per text, because its results are above 0x7F themselves: 0x81 becomes 0xFC, and a
// second pass would make that 0xB3. Control bytes stay as they are, and a NUL does not end the
// conversion.
void book_high_to_display_in_place(std::string& text) {
    for (char& ch : text) {
        auto b = static_cast<std::uint8_t>(ch);
        if (b >= 0x80)
            ch = static_cast<char>(kHigh[b - 0x80]);
    }
}

std::string display_to_book(std::string_view display_text) {
    std::string out;
    out.reserve(display_text.size());
    for (char ch : display_text) {
        auto b = static_cast<std::uint8_t>(ch);
        if (b < 0x80) {
            out.push_back(ch);
            continue;
        }
        // Book 0x80 and 0x87 both show as 0xE7; that is U+00E7, found at index 7 of k850, so
        // either one comes back as 0x87. Display 0x80 becomes U+FFFD, which k850 lacks, and ends
        // as '?'.
        int byte = unicode_to_book(display_to_unicode(b));
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return out;
}

char32_t book_to_unicode(std::uint8_t b) {
    return b < 0x80 ? b : k850[b - 0x80];
}

int unicode_to_book(char32_t c) {
    if (c < 0x80)
        return static_cast<int>(c);
    // The position in the table gives the byte: U+00FC sits at index 1, hence 0x81.
    for (std::size_t i = 0; i < k850.size(); ++i)
        if (k850[i] == c)
            return static_cast<int>(0x80 + i);
    return -1;
}

char32_t display_to_unicode(std::uint8_t b) {
    // From 0xA0 up, Windows-1252 bytes equal their code points, so the table covers 0x80 to 0x9F
    // only.
    if (b < 0x80 || b >= 0xA0)
        return b;
    if (b == 0x80)
        return 0xFFFD;  // 0x80 is the book conversion's "no equivalent"
    char16_t u = k1252[b - 0x80];
    return u ? u : 0xFFFD;
}

int unicode_to_display(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    // Code points U+0080 to U+009F also get this far; they match no entry and give -1.
    for (std::size_t i = 0; i < k1252.size(); ++i)
        if (k1252[i] != 0 && k1252[i] == c)
            return static_cast<int>(0x80 + i);
    return -1;
}

// The lead byte tells the length and each later byte carries six bits: U+00E9 becomes 0xC3 0xA9.
// The caller passes a valid code point, since surrogates and values above U+10FFFF are not checked
// for here.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// `pos` must be inside `s`: the first byte is read without a check.
bool decode_utf8(std::string_view s, std::size_t& pos, char32_t& out) {
    auto b0 = static_cast<std::uint8_t>(s[pos]);
    if (b0 < 0x80) {
        out = b0;
        ++pos;
        return true;
    }
    // Bytes 0x80 to 0xBF cannot start a sequence, 0xC0 and 0xC1 could only start overlong forms,
    // and 0xF5 and above would pass U+10FFFF.
    int extra = b0 >= 0xF0 && b0 <= 0xF4  ? 3
                : b0 >= 0xE0 && b0 < 0xF0 ? 2
                : b0 >= 0xC2 && b0 < 0xE0 ? 1
                                          : -1;
    // The sequence takes extra + 1 bytes, so having just `extra` left is too few.
    if (extra < 0 || s.size() - pos <= static_cast<std::size_t>(extra))
        return false;
    // Keeps the payload bits of the lead byte: mask 0x1F, 0x0F or 0x07 for one, two or three
    // further bytes.
    char32_t c = b0 & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        auto b = static_cast<std::uint8_t>(s[pos + static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80)
            return false;
        c = (c << 6) | (b & 0x3F);
    }
    // Two-byte forms need no range check, as a lead of 0xC2 already gives at least U+0080.
    if ((extra == 2 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))) ||
        (extra == 3 && (c < 0x10000 || c > 0x10FFFF)))
        return false;
    pos += static_cast<std::size_t>(extra) + 1;
    out = c;
    return true;
}

char32_t next_utf8(std::string_view s, std::size_t& pos) {
    char32_t c = 0;
    if (!decode_utf8(s, pos, c)) {
        // Stepping one byte keeps callers' loops moving and lets decoding resume at the next valid
        // lead. A text that ends in 0xE2 0x82, a sequence cut short, gives U+FFFD twice.
        ++pos;
        return 0xFFFD;
    }
    return c;
}

std::string display_to_utf8(std::string_view display_text) {
    std::string out;
    out.reserve(display_text.size());
    // Runs of ASCII, most of any text, are the same in UTF-8: copied whole.
    std::size_t pos = 0;
    while (pos < display_text.size()) {
        std::size_t run = pos;
        while (run < display_text.size() && static_cast<std::uint8_t>(display_text[run]) < 0x80)
            ++run;
        out.append(display_text.substr(pos, run - pos));
        // Text that ends in ASCII has no byte at `run` to convert.
        if (run == display_text.size())
            break;
        append_utf8(out, display_to_unicode(static_cast<std::uint8_t>(display_text[run])));
        pos = run + 1;
    }
    return out;
}

std::string utf8_to_display(std::string_view utf8) {
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        int b = unicode_to_display(next_utf8(utf8, pos));
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

}  // namespace quillon
