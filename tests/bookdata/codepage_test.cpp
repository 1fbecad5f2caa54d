#include "bookdata/codepage.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

TEST(Codepage, StrdupcnvUsesLowAndHighTables) {
    EXPECT_EQ(strdupcnv(bytes({0x84, 0x14, 0xB1})), bytes({0xE4, 0xA6, 0x82}));
    EXPECT_EQ(strdupcnv(bytes({0x80})), strdupcnv(bytes({0x87})));
    EXPECT_EQ(strdupcnv(bytes({0x80})), bytes({0xE7}));
    EXPECT_EQ(strdupcnv(""), "");
    EXPECT_EQ(strdupcnv(bytes({0x02, 0x01, 'a', 0xB2})), bytes({0x02, 0xD7, 'a', 0x83}));
    // Stops at a NUL like the NUL-terminated original.
    EXPECT_EQ(strdupcnv(std::string("ab\0cd", 5)), "ab");
}

TEST(Codepage, LabelsConvertOnlyHighBytes) {
    std::string label = bytes({0x01, 'x', 0xBA, 0x82});
    book_high_to_display_in_place(label);
    EXPECT_EQ(label, bytes({0x01, 'x', 0x80, 0xE9}));
}

TEST(Codepage, DisplayToBookInvertsTheHighTable) {
    // Every display byte that the high table produces from a letter or sign
    // (not 0x80 or the colour codes) maps back to a book byte that converts
    // to it again.
    for (int b = 0x80; b <= 0xFF; ++b) {
        std::uint8_t shown = book_high_to_display(static_cast<std::uint8_t>(b));
        if (shown == 0x80 || shown == 0x82 || shown == 0x83)
            continue;
        std::string back = display_to_book(std::string(1, static_cast<char>(shown)));
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(book_high_to_display(static_cast<std::uint8_t>(back[0])), shown) << std::hex << b;
    }
    EXPECT_EQ(display_to_book(bytes({0xE7})), bytes({0x87}));  // c cedilla: the small letter
    EXPECT_EQ(display_to_book("Lake"), "Lake");
    EXPECT_EQ(display_to_book(bytes({0x80})), "?");  // the euro sign has no 850 form
}

TEST(Codepage, Utf8EdgesOfTheDisplayCodePage) {
    EXPECT_EQ(display_to_utf8(bytes({'a', 0xE9, 0x80, 0x93})), "a\xC3\xA9\xEF\xBF\xBD\xE2\x80\x9C");
    EXPECT_EQ(display_to_utf8(bytes({'a', 'b', 0xE9, 'c', 'd', 0xE9, 0xE9, 'e'})),
              "ab\xC3\xA9"
              "cd\xC3\xA9\xC3\xA9"
              "e");
    EXPECT_EQ(display_to_utf8(""), "");
    EXPECT_EQ(utf8_to_display("caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD"),
              bytes({'c', 'a', 'f', 0xE9, ' ', 0x80, ' ', '?'}));
    EXPECT_EQ(utf8_to_display("\xC3"), "?");       // truncated sequence
    EXPECT_EQ(utf8_to_display("\xC0\xAF"), "??");  // overlong form
    for (int b = 0; b < 256; ++b) {
        if (b == 0x80 || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            continue;
        std::string one(1, static_cast<char>(b));
        EXPECT_EQ(utf8_to_display(display_to_utf8(one)), one) << b;
    }
}

TEST(Codepage, BookCodePageRoundTripsThroughUnicode) {
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(unicode_to_book(book_to_unicode(static_cast<std::uint8_t>(b))), b);
    EXPECT_EQ(unicode_to_book(U'\u2551'), 0xBA);
    EXPECT_EQ(unicode_to_book(U'\u20AC'), -1);
}

}  // namespace
}  // namespace quillon
