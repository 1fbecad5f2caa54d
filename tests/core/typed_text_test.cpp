#include "search/core/typed_text.h"

#include <gtest/gtest.h>

#include "bookdata/codepage.h"
#include "search/core/word_lookup.h"

namespace quillon {
namespace {

// Every character the code page has converts as the display conversion
// converts it; only what it lacks changes.
TEST(TypedText, KeepsTheDisplayConversionWhereTheCodePageHasTheCharacter) {
    for (int b = 0; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        std::string old = display_to_book(one);
        if (old != "?" || b == '?')
            EXPECT_EQ(typed_to_book(one), old) << b;
        else
            EXPECT_NE(typed_to_book(one).find('?'), 0u) << b;
    }
}

TEST(TypedText, CharactersOutsideTheCodePageTakeTheirCloseForm) {
    struct Case {
        const char* display;  // Windows-1252
        const char* utf8;
        const char* book;
    };
    const Case cases[] = {
        {"\x9Cuf", "\xC5\x93uf", "oeuf"},
        {"c\x9Cur", "c\xC5\x93ur", "coeur"},
        {"ph\x9Cnix", "ph\xC5\x93nix", "phoenix"},
        {"\x8C", "\xC5\x92", "OE"},
        {"\x9E", "\xC5\xBE", "z"},
        {"\x8A!", "\xC5\xA0!", "S!"},
        {"caf\xE9", "caf\xC3\xA9", "caf\x82"},
        {"c?t*", "c?t*", "c?t*"},
        {"\x81", "\xE2\x98\x83", "\x7F"},  // no close form: not a "?"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typed_to_book(c.display), c.book) << c.book;
        EXPECT_EQ(utf8_typed_to_book(c.utf8), c.book) << c.book;
    }
    // The display conversion reads 0x80 as no character.
    EXPECT_EQ(utf8_typed_to_book("\xE2\x82\xAC"), "EUR");
    EXPECT_EQ(typed_to_book("\x80"), "\x7F");
    EXPECT_FALSE(is_pattern(typed_to_book("\x9Cuf")));
    EXPECT_FALSE(is_pattern(utf8_typed_to_book("\xE2\x98\x83")));
    // A combining mark joins its letter where the code page has the pair.
    EXPECT_EQ(utf8_typed_to_book("e\xCC\x81t\xCC\x81"), "\x82t");
    // Bytes that are not UTF-8 are read as Windows-1252.
    EXPECT_EQ(utf8_typed_to_book("caf\xE9"), "caf\x82");
    EXPECT_EQ(utf8_typed_to_book("\xC5"), display_to_book("\xC5"));
    EXPECT_EQ(utf8_typed_to_book("\xE2\x82"), typed_to_book("\xE2\x82"));
}

}  // namespace
}  // namespace quillon
