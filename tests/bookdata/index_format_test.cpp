// Hand-made index sections for the corners of the format, and damaged ones.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "bookdata/latin_collation.h"
#include "index_fixture.h"

namespace quillon {
namespace {

using testing::ErrorLog;
using testing::open_image;
using testing::page_bytes;
using testing::SectionImage;

constexpr StatusCode kOpens = StatusCode::Ok;
constexpr StatusCode kBadFormat = StatusCode::BadFormat;
constexpr StatusCode kNoCurrent = StatusCode::NoCurrentHeadword;
constexpr StatusCode kCorrupt = StatusCode::CorruptPage;

// Two pages of plain lower-case keys (they decode to themselves):
//   page 0: apple apply apt          three keys: odd nibble count; token 200
//                                    "\ny\n" ends "apple" and carries "apply"
//   page 1: aptitudeandmoreletters   first key of 22 bytes, nibble 15; starts
//           aptly                    at offset 2 of token 201 "qqlet"; token
//                                    202 "ters\nly" ends one key, begins the next
SectionImage two_pages() {
    SectionImage s;
    s.tokens[200] = "\ny\n";
    s.tokens[201] = "qqlet";
    s.tokens[202] = "ters\nly";
    s.g = 2;
    s.deviations = {3, 3};
    s.offsets = {0, 2};
    s.firstKeys = {"apple", "aptitudeandmoreletters"};
    s.pages = {page_bytes({0x54, 0x20, 200, 't', '\n'}), page_bytes({0xF3, 201, 202, '\n'})};
    return s;
}

const std::vector<std::string> kTwoPageKeys = {"apple", "apply", "apt", "aptitudeandmoreletters",
                                               "aptly"};

TEST(IndexFormat, HandMadeSectionDecodesInBothByteOrders) {
    for (bool swapped : {false, true}) {
        SectionImage s = two_pages();
        s.swapped = swapped;
        auto ix = open_image(s.build());
        ASSERT_TRUE(ix) << swapped;
        EXPECT_EQ(ix->swapped(), swapped);
        EXPECT_EQ(ix->index_count(), 5);
        for (std::int32_t n = 0; n < 5; ++n)
            EXPECT_EQ(ix->index_key_at(n), kTwoPageKeys[n]) << n;
        // Backwards within a page restarts it; stepping crosses pages.
        EXPECT_EQ(ix->index_key_at(1), "apply");
        EXPECT_EQ(ix->index_key_at(0), "apple");
        EXPECT_EQ(ix->index_next_key(), "apply");
        EXPECT_EQ(ix->index_next_key(), "apt");
        EXPECT_EQ(ix->index_next_key(), "aptitudeandmoreletters");
        EXPECT_EQ(ix->index_next_key(), "aptly");
        EXPECT_FALSE(ix->index_next_key());
        EXPECT_FALSE(ix->index_key_at(5));
        EXPECT_FALSE(ix->index_key_at(-1));
    }
}

TEST(IndexFormat, LookupsFollowTheCurrentPosition) {
    ErrorLog log;
    auto ix = open_image(two_pages().build(), &log);
    ASSERT_TRUE(ix);
    EXPECT_EQ(ix->index_find_exact("apt"), 2);
    EXPECT_EQ(ix->index_find_exact("Apt"), -1);  // the whole key counts
    EXPECT_EQ(ix->index_find_prefix("Apt"), "apt");
    // A prefix of the first key of the page after the one the binary search
    // chose is found on that next page.
    EXPECT_EQ(ix->index_find_prefix("apti"), "aptitudeandmoreletters");
    EXPECT_EQ(ix->index_position(), 3);
    EXPECT_FALSE(ix->index_next_match());  // "aptly" does not begin "apti"
    EXPECT_EQ(ix->index_next_match(), std::nullopt);
    EXPECT_FALSE(ix->index_find_prefix("b"));  // after every headword
    // No text: the first headword and an empty filter, so every one follows.
    EXPECT_EQ(ix->index_find_prefix(std::nullopt), "apple");
    int following = 0;
    while (ix->index_next_match())
        ++following;
    EXPECT_EQ(following, 4);
    // A failed lookup that found a longer key leaves the end of its page.
    EXPECT_EQ(ix->index_find_key("app"), -1);
    EXPECT_EQ(ix->index_position(), -1);
    EXPECT_EQ(ix->index_next_key(), "aptitudeandmoreletters");
    // The end of a page leaves no current headword.
    ASSERT_EQ(ix->index_key_at(2), "apt");
    EXPECT_FALSE(ix->page_step());
    EXPECT_FALSE(ix->page_step());
    EXPECT_EQ(ix->index_position(), -1);
    EXPECT_EQ(log.codes, (std::vector{kNoCurrent, kNoCurrent}));
    EXPECT_EQ(ix->last_error(), kNoCurrent);
}

TEST(IndexFormat, RestartingTheCurrentPageReadsNothing) {
    auto image = two_pages().build();
    // The smallest budget that opens the index pays for the header alone.
    std::uint64_t header = 0;
    while (!index_open(
        std::make_unique<FailingSource>(std::make_unique<MemorySource>(image), header), 0))
        ++header;
    ErrorLog log;
    auto ix = index_open(
        std::make_unique<FailingSource>(std::make_unique<MemorySource>(image), header + 32), 0,
        log.callback());
    ASSERT_TRUE(ix);
    EXPECT_EQ(ix->index_key_at(4), "aptly");
    EXPECT_EQ(ix->index_key_at(3), "aptitudeandmoreletters");
    EXPECT_TRUE(ix->page_goto(1));
    EXPECT_FALSE(ix->index_key_at(0));  // page 0 would need another read
    EXPECT_EQ(log.codes, std::vector{kBadFormat});
    // The page held before stays current.
    EXPECT_EQ(ix->index_next_key(), "aptly");
}

TEST(IndexFormat, VersionTwoTablesAreUsedAsStoredInEitherByteOrder) {
    // Primary weights a=1, b=2; capitals secondary 1; the expansion 0x91
    // ("ab") has secondary 2; '-' has no primary weight (secondary map).
    CollationTables t;
    t.s1 = 2;
    t.s2 = 3;
    t.u = 3;
    t.v = 2;
    t.l = 3;
    for (int c = 0; c < 256; ++c) {
        t.weightPairs[2 * c] = 0xFE;
        t.weightPairs[2 * c + 1] = 3;
    }
    auto set = [&](int c, int a, int b) {
        t.weightPairs[2 * c] = static_cast<std::uint8_t>(a);
        t.weightPairs[2 * c + 1] = static_cast<std::uint8_t>(b);
    };
    set('a', 1, 0);
    set('b', 2, 0);
    set('A', 1, 1);
    set(0x91, 0xFF, 0);
    t.expansions = {{std::string("\x01\x02"), 2, 0x91}};
    t.charTable = {0, 'a', 'b', 0, 'A', 0};
    t.secondaryMap = {0, '-'};
    std::vector<std::string> keys = {encode_key_v2(t, "a"), encode_key_v2(t, "A-b"),
                                     encode_key_v2(t, "\x91"), encode_key_v2(t, "b")};
    std::sort(keys.begin(), keys.end());
    for (bool swapped : {false, true}) {
        IndexWriterOptions opts;
        opts.version = 2;
        opts.collation = &t;
        opts.otherByteOrder = swapped;
        opts.pageSize = 600;
        auto image = write_index_section(keys, opts);
        ASSERT_TRUE(image) << image.status().message();
        EXPECT_EQ((*image)[0], swapped ? 0x0F : 0xFB);
        auto ix = open_image(*image);
        ASSERT_TRUE(ix);
        EXPECT_EQ(ix->version(), 2);
        EXPECT_EQ(ix->index_find_exact("A-b"), ix->index_find_key(encode_key_v2(t, "A-b")));
        EXPECT_GE(ix->index_find_exact("\x91"), 0);
        EXPECT_EQ(ix->index_find_prefix("Ab"), "A-b");  // primary part only
        EXPECT_EQ(ix->index_next_match(), "\x91");
        EXPECT_FALSE(ix->index_next_match());
    }
}

TEST(IndexFormat, FileThatCannotBeOpenedGivesMinusThree) {
    ErrorLog log;
    EXPECT_FALSE(index_open("/nonexistent/book.vlx", 16, log.callback()));
    EXPECT_EQ(log.codes, std::vector{StatusCode::CannotOpen});
}

// --- Damaged sections ------------------------------------------------------

struct Damage {
    const char* name;
    std::function<void(SectionImage&)> change;
    StatusCode openCode;  // Ok: opens, then reading every key reports pageCode
    StatusCode pageCode;
};

class IndexDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(IndexDamage, FailsWithTheCodeOfTheFault) {
    const Damage& d = GetParam();
    SectionImage s = two_pages();
    d.change(s);
    ErrorLog log;
    Status why;
    auto ix = index_open(std::make_unique<MemorySource>(s.build()), 0, log.callback(), &why);
    if (d.openCode != StatusCode::Ok) {
        EXPECT_FALSE(ix);
        EXPECT_EQ(log.codes, std::vector{d.openCode}) << why.message();
        return;
    }
    ASSERT_TRUE(ix) << why.message();
    EXPECT_FALSE(ix->damaged());
    bool failed = false;
    for (std::int32_t n = 0; n < ix->index_count(); ++n)
        failed = !ix->index_key_at(n) || failed;
    EXPECT_TRUE(failed);
    EXPECT_TRUE(ix->damaged());
    ASSERT_FALSE(log.codes.empty());
    EXPECT_EQ(log.codes.front(), d.pageCode) << ix->last_problem();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IndexDamage,
    ::testing::Values(
        Damage{"BadMagic", [](SectionImage& s) { s.magic = 0x1234; }, kBadFormat, kOpens},
        Damage{"NoPages",
               [](SectionImage& s) {
                   s.pages.clear();
                   s.firstKeys.clear();
               },
               kBadFormat, kOpens},
        Damage{"FirstKeyNotShorterThanM", [](SectionImage& s) { s.maxKey = 5; }, kBadFormat,
               kOpens},
        Damage{"FirstKeysOutOfOrder", [](SectionImage& s) { s.firstKeys[1] = "aa"; }, kBadFormat,
               kOpens},
        Damage{"PageWithoutKeys",
               [](SectionImage& s) {
                   s.deviations = {3, 1};
               },
               kBadFormat, kOpens},
        Damage{"NibblesFillThePage",
               [](SectionImage& s) {
                   s.deviations = {64, 3};
               },
               kBadFormat, kOpens},
        Damage{"HeaderLargerThanFirstPage", [](SectionImage& s) { s.firstPage = 1; }, kBadFormat,
               kOpens},
        Damage{"Version2TablesMissing", [](SectionImage& s) { s.magic = kIndexMagicV2; },
               kBadFormat, kOpens},
        Damage{"EmptyTokenInPageData", [](SectionImage& s) { s.tokens['t'] = ""; }, kOpens,
               kCorrupt},
        Damage{"EmptyFirstToken", [](SectionImage& s) { s.tokens[201] = ""; }, kOpens, kCorrupt},
        Damage{"KeyOfMBytes",
               [](SectionImage& s) {
                   s.maxKey = 25;
                   s.tokens[200] = "\nyyyyyyyyyyyyyyyyyyyyyyyyyy\n";
               },
               kOpens, kCorrupt},
        Damage{"TokensRunPastThePage",
               [](SectionImage& s) {
                   s.pages[0] = page_bytes({0x54, 0x20, 200, 't'});
               },
               kOpens, kCorrupt},
        Damage{"NibbleLongerThanThePreviousKey", [](SectionImage& s) { s.pages[0][0] = 0xF4; },
               kOpens, kCorrupt},
        Damage{"StartOffsetBeyondItsToken", [](SectionImage& s) { s.offsets[1] = 6; }, kOpens,
               kCorrupt},
        // Keys out of order: "appla" after "apple"; a first key "appl" that
        // is not the page first key; "apz" above the next page's first key.
        Damage{"KeyBelowTheOneBeforeIt", [](SectionImage& s) { s.tokens[200] = "\na\n"; }, kOpens,
               kCorrupt},
        Damage{"FirstKeyIsNotThePageFirstKey",
               [](SectionImage& s) {
                   s.pages[0] = page_bytes({0x44, 0x20, 200, 't', '\n'});
               },
               kOpens, kCorrupt},
        Damage{"KeyAboveTheNextPage",
               [](SectionImage& s) {
                   s.pages[0] = page_bytes({0x54, 0x20, 200, 'z', '\n'});
               },
               kOpens, kCorrupt}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(IndexDamage, TokenPoolAndKeyPoolSizesThatCutTheStrings) {
    auto image = two_pages().build();
    for (int field : {10, 12}) {
        auto cut = image;
        cut[field] = static_cast<std::uint8_t>(cut[field] - 1);  // low byte, little-endian
        ErrorLog log;
        EXPECT_FALSE(open_image(cut, &log)) << field;
        EXPECT_EQ(log.codes, std::vector{kBadFormat});
    }
}

TEST(IndexDamage, EveryTruncationFailsToOpen) {
    auto image = two_pages().build();
    for (std::size_t size = 0; size < image.size(); ++size) {
        std::vector<std::uint8_t> cut(image.begin(), image.begin() + static_cast<long>(size));
        ErrorLog log;
        ASSERT_FALSE(open_image(cut, &log)) << size;
        ASSERT_EQ(log.codes, std::vector{kBadFormat}) << size;
    }
}

// Opens a damaged image and, when it opens, runs every kind of lookup.
int exercise(const std::vector<std::uint8_t>& image) {
    auto ix = open_image(image);
    if (!ix)
        return 0;
    for (std::int32_t n = 0; n < ix->index_count(); ++n)
        ix->index_headword_at(n);
    ix->index_seek_key(std::nullopt);
    for (int steps = 0; steps <= ix->index_count() && ix->index_next_key(); ++steps) {
    }
    for (const char* w : {"a", "apt", "aptly", "z", "Apple", "\x91"}) {
        ix->index_find_exact(w);
        if (ix->index_find_prefix(w))
            while (ix->index_next_match()) {
            }
    }
    return 1;
}

TEST(IndexDamage, BitFlipsNeverCrashOrHang) {
    IndexWriterOptions v2;
    v2.version = 2;
    v2.collation = &latin_collation();
    v2.pageSize = 64;
    std::vector<std::string> keys;
    for (const char* w : {"apple", "Apple", "apt", "\x91ther",
                          "ca\x87"
                          "a",
                          "co-op", "zebra"})
        keys.push_back(encode_key_v2(latin_collation(), w));
    std::sort(keys.begin(), keys.end());
    auto written = write_index_section(keys, v2);
    ASSERT_TRUE(written);
    for (const auto& image : {two_pages().build(), *written}) {
        int opened = 0;
        for (std::size_t at = 0; at < image.size(); ++at) {
            for (std::uint8_t mask : {0x01, 0x10, 0x80, 0xFF}) {
                auto flipped = image;
                flipped[at] ^= mask;
                opened += exercise(flipped);
            }
        }
        EXPECT_GT(opened, 0);
    }
}

}  // namespace
}  // namespace quillon
