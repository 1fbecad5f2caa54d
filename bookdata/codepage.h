#pragma once
// Conversions between the book code page (OEM 850) and the display code page
// (Windows-1252), and between the display code page and UTF-8 at the edges of
// the program (the screen, the terminal, typed text).
//
// Display bytes 0x82 and 0x83 are the converted shading characters 0xB1 and
// 0xB2 of the book text, which the entry text reads as colour codes; display
// byte 0x80 stands for "no equivalent".

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

// High table: book byte 0x80..0xFF to its display byte.
std::uint8_t book_high_to_display(std::uint8_t b);

// Display form of book text: bytes below 0x20 through the low table, 0x20 to
// 0x7F unchanged, 0x80 and above through the high table. Same length as the
// input; the conversion stops at a NUL, as for a NUL-terminated string.
std::string strdupcnv(std::string_view book_text);

// Converts the bytes above 0x7F of `text` through the high table alone.
void book_high_to_display_in_place(std::string& text);

// Typed or selected display text to the book code page: the inverse of the
// high table for every character both code pages share; characters that code
// page 850 lacks become '?'. Bytes below 0x80 are unchanged.
std::string display_to_book(std::string_view display_text);

// Unicode code point of a code page 850 byte (bytes below 0x80 are ASCII).
char32_t book_to_unicode(std::uint8_t b);
// Code page 850 byte of a code point, or -1 when code page 850 lacks it.
int unicode_to_book(char32_t c);

// Unicode code point of a Windows-1252 byte; 0x80 and the five unassigned
// bytes give U+FFFD.
char32_t display_to_unicode(std::uint8_t b);
// Windows-1252 byte of a code point, or -1 when code page 1252 lacks it.
int unicode_to_display(char32_t c);

// Display bytes to UTF-8, with 0x80 shown as U+FFFD.
std::string display_to_utf8(std::string_view display_text);
// UTF-8 to display bytes; characters outside Windows-1252 and malformed
// sequences become '?'.
std::string utf8_to_display(std::string_view utf8);

// Appends the UTF-8 form of `c` to `out`.
void append_utf8(std::string& out, char32_t c);
// Decodes the UTF-8 sequence at `pos` into `out` and advances `pos` past it;
// false, and `pos` unchanged, for a malformed sequence (overlong forms,
// surrogates and code points past U+10FFFF included).
bool decode_utf8(std::string_view s, std::size_t& pos, char32_t& out);
// Decodes the UTF-8 sequence at `pos`, advancing it; malformed bytes give
// U+FFFD and advance by one.
char32_t next_utf8(std::string_view s, std::size_t& pos);

}  // namespace quillon
