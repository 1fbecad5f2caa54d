// Random indexes written with the writer, read back and compared with a
// sorted vector of stored keys, over small page sizes that put page
// boundaries everywhere.
#include <algorithm>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "bookdata/latin_collation.h"
#include "index_fixture.h"

namespace quillon {
namespace {

using testing::ErrorLog;
using testing::open_image;

// Builds random sorted key lists, writes each one as an index section, opens it and compares the
// reader's answers with answers worked out from the list itself. The two vectors of a Model run in
// parallel, so entry number i of the index must be keys[i] in stored form and displays[i] as a
// word. The checks of the parameterized test share one Index, whose position and filter carry over
// from one step to the next. A separate test covers entry numbers that do not fit 16 bits.
struct Model {
    std::vector<std::string> displays;  // in key order
    std::vector<std::string> keys;      // sorted stored keys
};

// Version 2 keys depend on the collation tables, so the writer has to be given the same
// latin_collation() tables; otherwise words looked up later would encode to other bytes than the
// stored keys.
std::string encode(int version, std::string_view display) {
    return version == 2 ? encode_key_v2(latin_collation(), display) : encode_key_v1(display);
}

std::string random_word(std::mt19937& rng, std::size_t maxLength) {
    // Mostly lower case, with capitals, accents, sharp s, hyphens, apostrophes,
    // digits and spaces often enough to give secondary parts.
    static const std::string pool =
        std::string("aaabcdeeefghiilmnoorsstuy") + "AELS" + "\x82\x85\x94\xA4\xE1\x91" + "-' 1";
    // Both bounds are inclusive: a word has at least one byte, and the last valid pool index is
    // size() - 1. Letters repeated in the pool are drawn more often.
    std::uniform_int_distribution<std::size_t> len(1, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::string w;
    for (std::size_t i = len(rng); i > 0; --i)
        w.push_back(pool[pick(rng)]);
    return w;
}

// Draws words until count distinct stored keys are found, so the arguments must allow that many or
// the loop does not end. A given seed repeats the same draws.
Model random_model(unsigned seed, std::size_t count, std::size_t maxLength, int version) {
    std::mt19937 rng(seed);
    std::vector<std::pair<std::string, std::string>> byKey;
    std::set<std::string> seen;
    // Shared stems make long common prefixes, as in real dictionaries.
    std::vector<std::string> stems;
    for (int i = 0; i < 20; ++i)
        stems.push_back(random_word(rng, 12));
    while (byKey.size() < count) {
        std::string w = rng() % 2 ? stems[rng() % stems.size()] + random_word(rng, maxLength)
                                  : random_word(rng, maxLength);
        std::string k = encode(version, w);
        // The writer refuses equal neighbours, so a word whose key was seen before is dropped.
        // Keys of 60 bytes or more are dropped too, before they reach the set.
        if (k.size() < 60 && seen.insert(k).second)
            byKey.emplace_back(k, w);
    }
    // Sorting key and word as pairs keeps them together. The keys are distinct, so the word never
    // decides the order.
    std::sort(byKey.begin(), byKey.end());
    Model m;
    for (auto& [k, w] : byKey) {
        m.keys.push_back(k);
        m.displays.push_back(w);
    }
    return m;
}

struct Grid {
    int version;
    bool swapped;
    std::uint16_t pageSize;
};

class IndexModel : public ::testing::TestWithParam<Grid> {};

TEST_P(IndexModel, EveryLookupAndStepAgreesWithTheSortedKeys) {
    const Grid grid = GetParam();
    // Each grid row gets data of its own that is the same on each run: page size 48 in version 1
    // gives the seed 48 * 7 + 1 = 337.
    Model m = random_model(grid.pageSize * 7 + static_cast<unsigned>(grid.version), 600, 20,
                           grid.version);
    IndexWriterOptions opts;
    opts.version = grid.version;
    opts.collation = &latin_collation();
    opts.otherByteOrder = grid.swapped;
    opts.pageSize = grid.pageSize;
    auto image = write_index_section(m.keys, opts);
    ASSERT_TRUE(image) << image.status().message();
    ErrorLog log;
    auto ix = open_image(*image, &log);
    ASSERT_TRUE(ix);
    // With fewer pages the lookups below would hardly cross a page boundary.
    ASSERT_GT(ix->page_count(), 3);
    EXPECT_EQ(ix->version(), grid.version);
    EXPECT_EQ(ix->swapped(), grid.swapped);
    // The writer chose tokens that span keys.
    bool spanning = false;
    // Counts a token that has a line feed and at least one more byte, so that one byte of page
    // data can end a key and carry other text with it.
    for (int t = 0; t < 256; ++t)
        spanning = spanning || (ix->key_token(t).size() > 1 &&
                                ix->key_token(t).find('\n') != std::string::npos);
    EXPECT_TRUE(spanning);
    const auto n = static_cast<std::int32_t>(m.keys.size());
    ASSERT_EQ(ix->index_count(), n);

    // Forwards by entry number, and by stepping.
    for (std::int32_t i = 0; i < n; ++i) {
        auto k = ix->index_key_at(i);
        ASSERT_TRUE(k) << i;
        ASSERT_EQ(*k, m.keys[i]) << i;
        ASSERT_EQ(ix->index_position(), i);
    }
    EXPECT_FALSE(ix->index_key_at(n));
    EXPECT_FALSE(ix->index_key_at(-1));
    // A seek without a key stands on entry 0 with an empty filter. The loop therefore starts at 1
    // and must reach the last entry.
    ASSERT_TRUE(ix->index_seek_key(std::nullopt));
    for (std::int32_t i = 1; i < n; ++i) {
        auto k = ix->index_next_key();
        ASSERT_TRUE(k) << i;
        ASSERT_EQ(*k, m.keys[i]);
    }
    EXPECT_FALSE(ix->index_next_key());
    EXPECT_FALSE(ix->index_next_key());

    // Random jumps, backwards included; display forms decode back.
    std::mt19937 rng(grid.pageSize);
    for (int r = 0; r < 300; ++r) {
        std::int32_t i = static_cast<std::int32_t>(rng() % static_cast<unsigned>(n));
        auto w = ix->index_headword_at(i);
        ASSERT_TRUE(w);
        ASSERT_EQ(*w, m.displays[i]);
    }

    // Exact lookups of every key and of absent ones.
    for (std::int32_t i = 0; i < n; ++i) {
        // The stored key is looked up as it is, while the display form has to be encoded by the
        // index first; both must give the same number.
        ASSERT_EQ(ix->index_find_key(m.keys[i]), i);
        ASSERT_EQ(ix->index_find_exact(m.displays[i]), i);
    }
    for (int r = 0; r < 300; ++r) {
        std::string w = random_word(rng, 20);
        std::string k = encode(grid.version, w);
        auto it = std::lower_bound(m.keys.begin(), m.keys.end(), k);
        // lower_bound gives the first key not below k, which is k itself just when k is present. A
        // random word can happen to be in the index, so the wanted answer is worked out and not
        // assumed to be -1.
        std::int32_t want = it != m.keys.end() && *it == k ? std::int32_t(it - m.keys.begin()) : -1;
        ASSERT_EQ(ix->index_find_exact(w), want);
    }

    // Prefix lookups by stored key and by word, then stepping on the filter.
    auto first_with = [&](std::string_view prefix) -> std::int32_t {
        // Keys that begin with prefix lie together, starting at the first key not below it. Among
        // "aa", "abc", "abd" the prefix "ab" gives 1, and "ac" runs off the end and gives -1. An
        // empty prefix gives 0.
        auto it = std::lower_bound(m.keys.begin(), m.keys.end(), prefix);
        if (it == m.keys.end() || std::string_view(*it).substr(0, prefix.size()) != prefix)
            return -1;
        return std::int32_t(it - m.keys.begin());
    };
    for (int r = 0; r < 300; ++r) {
        std::string key = m.keys[rng() % m.keys.size()];
        // The length runs from 0 to the whole key, so the empty prefix and the complete key both
        // can occur.
        std::string prefix = key.substr(0, rng() % (key.size() + 1));
        if (r % 3 == 0)
            prefix = encode(grid.version, random_word(rng, 4));
        std::int32_t want = first_with(prefix);
        auto got = ix->index_seek_key(prefix);
        ASSERT_EQ(got.has_value(), want >= 0) << r;
        if (want < 0) {
            ASSERT_EQ(ix->index_position(), -1) << r;  // a failed lookup leaves no headword
            continue;
        }
        ASSERT_EQ(*got, m.keys[want]);
        ASSERT_EQ(ix->index_position(), want);
        std::int32_t i = want + 1;
        while (auto next = ix->index_next_key()) {
            ASSERT_EQ(*next, m.keys[i]);
            ++i;
        }
        // An empty prefix matches each key, so stepping may then end only at n.
        ASSERT_TRUE(i == n || !prefix.empty());
        // i is now one past the last key returned; if that key still began with the prefix,
        // stepping stopped too early.
        ASSERT_TRUE(i == n || m.keys[i].compare(0, prefix.size(), prefix) != 0);
    }
    for (int r = 0; r < 300; ++r) {
        std::string w = m.displays[rng() % m.displays.size()];
        w = r % 2 ? w.substr(0, rng() % (w.size() + 1)) : random_word(rng, 5);
        // index_find_prefix goes by the primary part of the typed word, so the expected entry is
        // found from that part and not from the whole key.
        std::string primary(primary_part(encode(grid.version, w)));
        std::int32_t want = first_with(primary);
        auto got = ix->index_find_prefix(w);
        ASSERT_EQ(got.has_value(), want >= 0) << r;
        if (want < 0)
            continue;
        ASSERT_EQ(*got, m.displays[want]);
        std::int32_t i = want + 1;
        while (auto next = ix->index_next_match())
            ASSERT_EQ(*next, m.displays[i++]);
        ASSERT_TRUE(i == n || m.keys[i].compare(0, primary.size(), primary) != 0);
    }
    // Failed lookups and steps past the end may report NoCurrentHeadword. Any other code would
    // mean that a sound index was taken for a damaged one.
    EXPECT_TRUE(std::all_of(log.codes.begin(), log.codes.end(),
                            [](StatusCode c) { return c == StatusCode::NoCurrentHeadword; }));
}

INSTANTIATE_TEST_SUITE_P(Grid, IndexModel,
                         ::testing::Values(Grid{1, false, 48}, Grid{1, false, 61},
                                           Grid{1, true, 100}, Grid{1, false, 1024},
                                           Grid{2, false, 53}, Grid{2, true, 64},
                                           Grid{2, false, 512}),
                         [](const auto& row) {
                             // Test names must be unique and may not hold spaces or punctuation;
                             // Grid{1, true, 100} becomes V1SwappedPage100.
                             return "V" + std::to_string(row.param.version) +
                                    (row.param.swapped ? "Swapped" : "") + "Page" +
                                    std::to_string(row.param.pageSize);
                         });

TEST(IndexModelLarge, MoreThan65535HeadwordsWithNegativeDeviations) {
    std::vector<std::string> keys;
    for (int i = 0; i < 70000; ++i) {
        // Long keys first, short ones later: early pages hold fewer keys
        // than the mean, so the deviations there are negative.
        std::string k = std::to_string(100000 + i);
        // Entry 0 becomes "100000", twenty 'x' and "0", 27 bytes, while entries from 35000 on have
        // 6. The leading numbers all differ, so these tails do not affect the order.
        if (i < 35000)
            k += std::string(20, 'x') + std::to_string(i);
        keys.push_back(k);
    }
    std::sort(keys.begin(), keys.end());
    IndexWriterOptions opts;
    opts.pageSize = 512;
    auto image = write_index_section(keys, opts);
    ASSERT_TRUE(image) << image.status().message();
    auto ix = open_image(*image);
    ASSERT_TRUE(ix);
    ASSERT_EQ(ix->index_count(), 70000);
    bool negative = false;
    // Deviations are signed: one is negative where the running number of keys lags behind the
    // mean. Read as unsigned, it would shift the entry numbers by 65536.
    for (int k = 0; k < ix->page_count(); ++k)
        negative = negative || ix->deviation(k) < 0;
    EXPECT_TRUE(negative);
    for (std::int32_t i : {0, 65535, 65536, 69999})
        EXPECT_EQ(*ix->index_key_at(i), keys[i]) << i;
    EXPECT_EQ(ix->index_find_key(keys[69000]), 69000);
    // Starts at 1 because index_key_at(0) already stands on the first key. The lookup before it
    // must leave no filter that would cut the walk short.
    std::int32_t stepped = 1;
    ix->index_key_at(0);
    while (ix->index_next_key())
        ++stepped;
    EXPECT_EQ(stepped, 70000);
}

}  // namespace
}  // namespace quillon
