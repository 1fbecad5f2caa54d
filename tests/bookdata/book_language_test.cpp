/*
 * Checks how a language tag is normalised, packed into 16-bit words and read back. The first two
 * tests use plain strings and word arrays; the last sends a tag through write_book and info_load,
 * so the writing and reading code must agree on its place and byte order.
 */
#include "bookdata/book_language.h"

#include <gtest/gtest.h>

#include "bookdata/book.h"
#include "bookdata/book_writer.h"
#include "bookdata/byte_source.h"

namespace quillon {
namespace {

TEST(BookLanguage, TagsAreNormalisedOrRefused) {
    // A null second member means that the tag must be refused. Case and a hyphen are put right,
    // but the length must be two letters, or two and two.
    const std::pair<const char*, const char*> cases[] = {
        {"fr", "fr"},       {"DE", "de"},    {"en-GB", "en_GB"},  {"en_us", "en_US"},
        {"eng", nullptr},   {"e", nullptr},  {"", nullptr},       {"en_G1", nullptr},
        {"en GB", nullptr}, {"f1", nullptr}, {"en_GBR", nullptr}, {"\xE9t", nullptr},
    };
    for (auto [tag, normal] : cases) {
        std::optional<std::string> got = normal_language_tag(tag);
        if (normal)
            EXPECT_EQ(got, std::optional<std::string>(normal)) << tag;
        else
            EXPECT_EQ(got, std::nullopt) << tag;
    }
}

TEST(BookLanguage, StoredInTwoWordsAndAnyOtherValueIsNone) {
    std::array<std::uint16_t, 4> words{0, 0, 7, 9};
    store_language("en_GB", words);
    // The first letter lies in the low byte: 'e' is 0x65 and 'n' is 0x6E, so the word is 0x6E65.
    EXPECT_EQ(words[0], 'e' | 'n' << 8);
    EXPECT_EQ(words[1], 'G' | 'B' << 8);
    EXPECT_EQ(words[2], 7);  // the others are kept
    EXPECT_EQ(stored_language(words), "en_GB");
    // A tag without a region must also clear the second word; with GB left there, this would read
    // back as fr_GB.
    store_language("fr", words);
    EXPECT_EQ(stored_language(words), "fr");
    // Values a book from elsewhere may hold.
    for (std::array<std::uint16_t, 4> other : {std::array<std::uint16_t, 4>{},
                                               {0x1234, 0, 0, 0},
                                               {'E' | 'N' << 8, 0, 0, 0},
                                               {'e' | 'n' << 8, 'g' | 'b' << 8, 0, 0},
                                               {'e' | 'n' << 8, 'G', 0, 0},
                                               {'e', 0, 0, 0}})
        EXPECT_EQ(stored_language(other), "") << other[0] << " " << other[1];
}

TEST(BookLanguage, WrittenBooksReadTheirLanguageBack) {
    BookInfo info;
    info.title = "Lang";
    store_language("de_AT", info.fourWords);
    auto bytes = write_book(info, {{"Haus", "\033Atext"}}, {});
    ASSERT_TRUE(bytes) << bytes.status().message();
    // The words lie at info offset 168, little-endian.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->data()) + 16 + 168, 4), "deAT");
    MemorySource source(std::move(*bytes));
    auto loaded = info_load(source, 16, false);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(stored_language(loaded->fourWords), "de_AT");
}

}  // namespace
}  // namespace quillon
