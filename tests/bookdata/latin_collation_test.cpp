/*
 * Checks the Latin collation by encoding words with encode_key_v2 and examining the bytes that
 * come out. One test sends each non-zero byte value through encoding and back, then hands the same
 * tables to the index writer. The other compares pairs of keys, both whole and by primary part
 * alone.
 */
#include "bookdata/latin_collation.h"

#include <gtest/gtest.h>

#include "bookdata/index_section_writer.h"

namespace quillon {
namespace {

std::string encode(std::string_view w) {
    return encode_key_v2(latin_collation(), w);
}

TEST(LatinCollation, EveryCharacterDecodesBackAndKeepsKeyBytesAboveControls) {
    for (int c = 1; c < 256; ++c) {
        // With a letter on either side, a lost or misplaced weight also shows in how the
        // neighbours decode.
        std::string word = std::string("a") + static_cast<char>(c) + "b";
        std::string key = encode(word);
        EXPECT_EQ(decode_key_v2(latin_collation(), key), word) << c;
        for (char k : key)
            EXPECT_TRUE(k == kKeySeparator || static_cast<std::uint8_t>(k) >= 0x20) << c;
    }
    // The writer's limits (weights at most 0xDF, table sizes) hold.
    IndexWriterOptions opts;
    opts.version = 2;
    opts.collation = &latin_collation();
    EXPECT_TRUE(write_index_section({encode("a")}, opts));
}

TEST(LatinCollation, AccentsCaseAndPunctuationAreSecondary) {
    struct Same {
        std::string a, b;
    };
    for (const Same& s : std::vector<Same>{{"lake", "Lake"},
                                           {"cafe", "caf\x82"},  // café
                                           {"strasse",
                                            "Stra\xE1"
                                            "e"},                   // Straße
                                           {"aether", "\x91ther"},  // æther
                                           {"oclock", "o'clock"},
                                           {"coop", "co-op"},
                                           {"nino", "ni\xA4o"}}) {
        // Equal primary parts in unequal keys leave only the secondary part to make the
        // difference.
        EXPECT_EQ(primary_part(encode(s.a)), primary_part(encode(s.b))) << s.b;
        EXPECT_LT(encode(s.a), encode(s.b)) << s.b;  // the plain spelling first
    }
    EXPECT_EQ(encode("lake").find(kKeySeparator), std::string::npos);  // no secondary part
    // The separator sorts below 0x20, the lowest weight byte, so the shorter primary part wins
    // before secondary weights count.
    EXPECT_LT(encode("Lake"), encode("laker"));
    EXPECT_LT(encode("lake"), encode("l\x83ke"));  // lâke after lake
    EXPECT_LT(encode("a b"), encode("aa"));        // space sorts before letters
    EXPECT_LT(encode("9"), encode("a"));
}

}  // namespace
}  // namespace quillon
