// The index writer refuses what the format cannot hold, naming the limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "bookdata/index.h"
#include "bookdata/index_section_writer.h"
#include "bookdata/latin_collation.h"

namespace quillon {
namespace {

// Gives write_index_section input that breaks a limit and checks that the message names it, then
// writes input near the limits and reads it back through index_open. The helpers make distinct
// keys in ascending order, so that a refusal comes from the limit under test and not from the
// order of the keys. The later tests cover the choice of M, keys of many lengths and pages that
// hold very uneven numbers of keys.
std::vector<std::string> numbered(int count, int width = 6) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        std::string k = std::to_string(i);
        // Zero padding makes string order follow number order: 7 becomes "000007" and sorts before
        // "000010". The width must hold the longest number, as the unsigned subtraction would wrap
        // below zero.
        keys.push_back(std::string(static_cast<std::size_t>(width) - k.size(), '0') + k);
    }
    return keys;
}

// Starting at 0x21 keeps the line feed, which ends a key, out of the keys. The loops can give at
// most 223 * 223 = 49729 keys; a larger count would return a shorter list.
std::vector<std::string> two_byte_keys(int count) {
    std::vector<std::string> keys;
    for (int a = 0x21; a < 0x100 && static_cast<int>(keys.size()) < count; ++a)
        for (int b = 0x21; b < 0x100 && static_cast<int>(keys.size()) < count; ++b)
            keys.push_back({static_cast<char>(a), static_cast<char>(b)});
    return keys;
}

TEST(IndexWriter, RefusesWhatTheFormatCannotHold) {
    // A copy, so the shared tables stay as they are. The even entry of a pair is the primary
    // weight, and 0xE0 is one above the highest allowed.
    CollationTables heavy = latin_collation();
    heavy.weightPairs[2 * 'a'] = 0xE0;
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        IndexWriterOptions options;
        const char* says;
    };
    auto with = [](auto change) {
        IndexWriterOptions o;
        change(o);
        return o;
    };
    // A key must be shorter than M, so the six bytes of "abcdef" are refused with M = 6. In
    // DeviationBeyond16Bits a given mean of 1 lets the running count of 40000 keys outgrow the
    // page number by more than 32767.
    std::vector<Case> cases = {
        {"NoKeys", {}, {}, "no headwords"},
        {"OutOfOrder", {"b", "a"}, {}, "ascending"},
        {"Duplicate", {"a", "a"}, {}, "ascending"},
        {"LineFeed", {"a\nb"}, {}, "line feed"},
        {"PageTooSmall", {"a"}, with([](auto& o) { o.pageSize = 1; }), "page size"},
        {"PageTooLarge", {"a"}, with([](auto& o) { o.pageSize = 32768; }), "page size"},
        {"KeyLongerThanM", {"abcdef"}, with([](auto& o) { o.maxKeyLength = 6; }), "M = 6"},
        {"KeyDoesNotFitAPage",
         {std::string(40, 'a') + "bcdefghijklmnopqrstuvwxyz"},
         with([](auto& o) { o.pageSize = 16; }),
         "does not fit a page"},
        {"TooManyPages", numbered(50000), with([](auto& o) { o.pageSize = 2; }),
         "more than 32767 pages"},
        {"DeviationBeyond16Bits", numbered(40000), with([](auto& o) { o.entriesPerPage = 1; }),
         "signed 16-bit"},
        {"PageKeyPoolTooLarge", numbered(10000, 10), with([](auto& o) { o.pageSize = 2; }),
         "more than 65535"},
        {"HeaderBeyondFirstPageLimit", two_byte_keys(20000), with([](auto& o) { o.pageSize = 2; }),
         "more than 32767"},
        {"Version2WithoutTables", {"a"}, with([](auto& o) { o.version = 2; }), "collation"},
        {"WeightAbove0xDF",
         {"a"},
         with([&](auto& o) {
             o.version = 2;
             // The options keep a pointer, so heavy has to outlive the loop over the cases.
             o.collation = &heavy;
         }),
         "0xDF"},
    };
    for (const Case& c : cases) {
        auto r = write_index_section(c.keys, c.options);
        ASSERT_FALSE(r) << c.name;
        EXPECT_NE(r.status().message().find(c.says), std::string::npos)
            << c.name << ": " << r.status().message();
    }
}

TEST(IndexWriter, ChoosesMWithRoomAboveTheLongestKey) {
    // M keeps room for typed words whose punctuation folds away; a given M
    // just large enough is taken as it is.
    auto image = write_index_section({"a", std::string(100, 'b')}, {});
    ASSERT_TRUE(image);
    // Bytes 8 and 9 hold M, low byte first. The longest key has 100 bytes and must stay below M,
    // which gives 101; short keys get 64.
    EXPECT_EQ((*image)[8] | ((*image)[9] << 8), 101);
    EXPECT_EQ(write_index_section({"a"}, {}).value()[8], 64);
    IndexWriterOptions exact;
    exact.maxKeyLength = 2;
    EXPECT_TRUE(write_index_section({"a", "b"}, exact));
}

TEST(IndexWriter, KeysOfEveryLengthReadBackWhole) {
    // Keys of 1 to 200 bytes cross the reader's decoding buffer at every
    // length, the longest filling M to its last byte.
    std::vector<std::string> keys;
    // Length 1 gives "z" and length 3 gives "kkz". As 'k' is below 'z', longer keys sort first and
    // the one of 200 bytes becomes entry 0.
    for (std::size_t len = 1; len <= 200; ++len)
        keys.push_back(std::string(len - 1, 'k') + "z");
    std::sort(keys.begin(), keys.end());
    IndexWriterOptions options;
    options.maxKeyLength = 201;
    options.pageSize = 512;
    auto image = write_index_section(keys, options);
    ASSERT_TRUE(image);
    auto ix = index_open(std::make_unique<MemorySource>(*image), 0);
    ASSERT_TRUE(ix);
    for (std::int32_t n = 0; n < ix->index_count(); ++n)
        ASSERT_EQ(ix->index_key_at(n), keys[static_cast<std::size_t>(n)]) << n;
}

TEST(IndexWriter, UnevenPagesStillKeepDeviationsIn16Bits) {
    // Many pages dense with short keys, then a stretch of long keys a few
    // to a page: from the mean count the deviations outgrow 16 bits. With
    // the first tail a better count is enough; with the second, pages are
    // packed evenly around a lower one.
    struct Case {
        int longKeys;
        int length;
    } cases[] = {{600, 80}, {2000, 40}};
    for (const Case& c : cases) {
        std::vector<std::string> keys = numbered(100000, 6);
        std::mt19937 rng(1);
        std::vector<std::string> tail;
        for (int i = 0; i < c.longKeys; ++i) {
            // The 'z' sorts above the digits of the numbered keys, so the sorted tail can be
            // appended without sorting the whole list again.
            std::string k = "z";
            for (int j = 0; j < c.length; ++j)
                k.push_back(static_cast<char>('a' + rng() % 26));
            tail.push_back(k);
        }
        std::sort(tail.begin(), tail.end());
        // unique removes only equal neighbours, so it has to follow the sort; the writer refuses
        // duplicates.
        tail.erase(std::unique(tail.begin(), tail.end()), tail.end());
        keys.insert(keys.end(), tail.begin(), tail.end());
        IndexWriterOptions options;
        options.pageSize = 128;
        auto image = write_index_section(keys, options);
        ASSERT_TRUE(image) << c.longKeys << ": " << image.status().message();
        auto ix = index_open(std::make_unique<MemorySource>(*image), 0);
        ASSERT_TRUE(ix);
        ASSERT_EQ(ix->index_count(), static_cast<std::int32_t>(keys.size()));
        for (std::size_t n = 0; n < keys.size(); n += 997)
            ASSERT_EQ(ix->index_key_at(static_cast<std::int32_t>(n)), keys[n]) << n;
        EXPECT_EQ(ix->index_key_at(static_cast<std::int32_t>(keys.size() - 1)), keys.back());
        // Entry 70000 lies beyond 16 bits and still among the numbered keys, as "070000".
        EXPECT_EQ(ix->index_find_exact(keys[70000]), 70000);

        // The mean, given, fails as the format says.
        const std::size_t pages = (*image)[4] | ((*image)[5] << 8);
        // Bytes 4 and 5 hold the page count. Adding half of it rounds the mean to the nearest
        // whole number: 10 keys on 4 pages give (10 + 2) / 4 = 3.
        options.entriesPerPage = static_cast<std::uint16_t>((keys.size() + pages / 2) / pages);
        // Setting entriesPerPage takes away the writer's own choice of count, with which the same
        // keys were written above.
        if (c.longKeys == 600) {
            auto mean = write_index_section(keys, options);
            ASSERT_FALSE(mean);
            EXPECT_NE(mean.status().message().find("signed 16-bit"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace quillon
