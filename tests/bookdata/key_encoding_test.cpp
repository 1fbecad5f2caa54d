#include "bookdata/key_encoding.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

struct V1Case {
    const char* name;
    std::string display;
    std::string stored;
};

class KeyV1 : public ::testing::TestWithParam<V1Case> {};

TEST_P(KeyV1, EncodesAndDecodesBack) {
    const auto& c = GetParam();
    EXPECT_EQ(encode_key_v1(c.display), c.stored);
    EXPECT_EQ(decode_key_v1(c.stored), c.display);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyV1,
    ::testing::Values(
        // Plain words have no secondary part.
        V1Case{"Plain", "lake 2", "lake 2"},
        // A capital gets 0x41; only bytes up to the last special one get codes.
        V1Case{"Capital", "Lake", bytes({'l', 'a', 'k', 'e', 0x01, 0x41})},
        V1Case{"InnerCapital", "laKe", bytes({'l', 'a', 'k', 'e', 0x01, 0x01, 0x01, 0x41})},
        // Hyphens and apostrophes leave the primary part and stay as codes.
        V1Case{"Apostrophe", "o'clock", bytes({'o', 'c', 'l', 'o', 'c', 'k', 0x01, 0x01, '\''})},
        V1Case{"Hyphen", "well-known",
               bytes({'w', 'e', 'l', 'l', 'k', 'n', 'o', 'w', 'n', 0x01, 1, 1, 1, 1, '-'})},
        // Sharp s: "ss" in the primary part, 0xE1 kept as its code.
        V1Case{"SharpS", bytes({'F', 'u', 0xE1}),
               bytes({'f', 'u', 's', 's', 0x01, 0x41, 0x01, 0xE1})},
        // An accented letter folds to its base letter.
        V1Case{"Accent", bytes({'c', 'a', 'f', 0x82}),
               bytes({'c', 'a', 'f', 'e', 0x01, 1, 1, 1, 0x82})},
        // Bytes above 0xA7 never reach the primary part but survive.
        V1Case{"BoxDrawing", bytes({'a', 0xBA, 'b'}), bytes({'a', 'b', 0x01, 0x01, 0xBA})},
        // Braces fold to themselves yet count as special for the secondary part.
        V1Case{"Braces", "{x}", bytes({'{', 'x', '}', 0x01, 1, 1, 1})}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(KeyV1Order, PrimaryFirstThenSpelling) {
    // Same letters: the bare key sorts before the one with a secondary part.
    EXPECT_LT(encode_key_v1("lake"), encode_key_v1("Lake"));
    EXPECT_LT(encode_key_v1("Lake"), encode_key_v1("laker"));
    EXPECT_EQ(primary_part(encode_key_v1("LAKE")), "lake");
}

TEST(KeyV1Damaged, CodesBeyondThePrimaryPartGiveNothing) {
    EXPECT_EQ(decode_key_v1(bytes({'a', 0x01, 0x01, 0x41, 0x41})), "a");
    EXPECT_EQ(decode_key_v1(bytes({'a', 'b', 0x01})), "ab");
}

CollationTables small_tables() {
    // Primary weights: a=1, b=2; secondary: 0 plain lower case, 1 capital.
    // 'e' with acute (0x82) has secondary 2; 0x91 (ae) expands to "a" "e".
    CollationTables t;
    t.s1 = 3;
    t.s2 = 4;
    t.u = 6;
    t.v = 3;
    t.l = 3;
    for (auto& w : t.weightPairs)
        w = 0;
    auto set = [&](int c, int a, int b) {
        t.weightPairs[2 * c] = static_cast<std::uint8_t>(a);
        t.weightPairs[2 * c + 1] = static_cast<std::uint8_t>(b);
    };
    for (int c = 0; c < 256; ++c)
        set(c, 0xFE, 4);  // unknown: no primary weight
    set('a', 1, 0);
    set('b', 2, 0);
    set('e', 5, 0);
    set('A', 1, 1);
    set('B', 2, 1);
    set(0x82, 5, 2);
    set(0x91, 0xFF, 0);
    set('-', 0xFE, 5);
    t.expansions.push_back({std::string("\x01\x05", 2), 3, 0x91});
    t.charTable.assign(6 * 3, 0);
    t.charTable[1] = 'a';
    t.charTable[2] = 'b';
    t.charTable[5] = 'e';
    t.charTable[6 + 1] = 'A';
    t.charTable[6 + 2] = 'B';
    t.charTable[12 + 5] = 0x82;
    t.secondaryMap = {0, 0x7F, '-'};
    return t;
}

TEST(KeyV2, WeightsExpansionsAndSecondaryOnlyCharacters) {
    CollationTables t = small_tables();
    EXPECT_EQ(encode_key_v2(t, "ab"), bytes({0x21, 0x22}));  // all secondary 0: no separator
    EXPECT_EQ(decode_key_v2(t, bytes({0x21, 0x22})), "ab");
    std::string ae = encode_key_v2(t, bytes({'b', 0x91}));
    EXPECT_EQ(ae, bytes({0x22, 0x21, 0x25, 0x01, 0x20, 0x23}));
    EXPECT_EQ(decode_key_v2(t, ae), bytes({'b', 0x91}));
    std::string word = bytes({'A', '-', 'b', 0x82});
    std::string key = encode_key_v2(t, word);
    EXPECT_EQ(key, bytes({0x21, 0x22, 0x25, 0x01, 0x21, 0x25, 0x20, 0x22}));
    EXPECT_EQ(decode_key_v2(t, key), word);
}

TEST(KeyV2Damaged, OutOfRangeIndexesGiveNothing) {
    CollationTables t = small_tables();
    // Column 0x7F - 0x20 is beyond the 6 columns; secondary 0xDF is beyond the map.
    EXPECT_EQ(decode_key_v2(t, bytes({0x7F, 0x21})), "a");
    EXPECT_EQ(decode_key_v2(t, bytes({0x21, 0x01, 0xFF, 0x20})), "a");
}

}  // namespace
}  // namespace quillon
