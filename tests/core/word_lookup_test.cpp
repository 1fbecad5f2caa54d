#include "search/core/word_lookup.h"

#include <gtest/gtest.h>

#include "index_books.h"

namespace quillon {
namespace {

using testing::index_of;

std::int32_t entry_of(const std::vector<std::string>& order, const std::string& w) {
    return static_cast<std::int32_t>(std::find(order.begin(), order.end(), w) - order.begin());
}

TEST(WordLookup, EnterTriesExactThenPrimaryThenShorterPrefixes) {
    std::vector<std::string> order;
    auto ix =
        index_of({"hound", "house", "household", "hover", "lake", "Lake-side", "o'clock", "abacus",
                  "abbey", "b", "zebra", "-head", "Head", "head-", "-ship", "Sh\x82p", "Ship"},
                 &order, 40);
    ASSERT_TRUE(ix);
    struct Case {
        const char* text;
        MatchKind kind;
        const char* found;  // nullptr: nothing found
    };
    for (const Case& c : std::vector<Case>{
             {"lake", MatchKind::Exact, "lake"},
             {"Lake", MatchKind::Primary, "lake"},           // case does not count
             {"Lakeside", MatchKind::Primary, "Lake-side"},  // nor punctuation
             {"oclock", MatchKind::Primary, "o'clock"},
             {"houze", MatchKind::Prefix, "hound"},  // first headword beginning "hou"
             {"lak", MatchKind::Prefix, "lake"},     // a prefix is not a primary match
             {"abq", MatchKind::Prefix, "abacus"},
             {"q", MatchKind::None, nullptr},
             // Of the headwords sharing the letters, the word but for case
             // wins, then the word but for accents, then the first.
             {"head", MatchKind::Primary, "Head"},
             {"HEAD-", MatchKind::Primary, "head-"},
             {"ship", MatchKind::Primary, "Ship"},
             {"sh\x90p", MatchKind::Primary, "Sh\x82p"},
             {"ship'", MatchKind::Primary, "-ship"},
             // A typed character without a close form matches nothing; only
             // what comes before it begins headwords.
             {"lake\x7F", MatchKind::Prefix, "lake"},
             {"ho\x7Fuse", MatchKind::Prefix, "hound"},
             {"\x7F", MatchKind::None, nullptr},
         }) {
        WordMatch m = find_word(*ix, c.text);
        EXPECT_EQ(m.kind, c.kind) << c.text;
        EXPECT_EQ(m.entry, c.found ? entry_of(order, c.found) : -1) << c.text;
    }
    // Find Selection skips the primary match: "House" is only the nearest.
    EXPECT_EQ(find_selection(*ix, "House").kind, MatchKind::Prefix);
    EXPECT_EQ(find_selection(*ix, "House").entry, entry_of(order, "house"));
    EXPECT_EQ(find_word(*ix, "House").kind, MatchKind::Primary);
    EXPECT_EQ(find_selection(*ix, "ab*").entry, entry_of(order, "abacus"));
    EXPECT_EQ(find_selection(*ix, "lake\x7F").kind, MatchKind::Prefix);
    EXPECT_EQ(find_selection(*ix, "\x7F").kind, MatchKind::None);
}

TEST(WordLookup, TextsOfMBytesOrMoreAreOnlyFoundByShortening) {
    auto ix = index_of({"lake", "lakes"});
    ASSERT_TRUE(ix);
    const std::size_t m = static_cast<std::size_t>(ix->max_key_length());
    EXPECT_EQ(primary_match(*ix, "lake-"), 0);
    EXPECT_EQ(primary_match(*ix, "lake" + std::string(m, '-')), -1);
    WordMatch long_word = find_word(*ix, "lakes" + std::string(m, 's'));
    EXPECT_EQ(long_word.kind, MatchKind::Prefix);
    EXPECT_EQ(long_word.entry, 1);
}

TEST(WordLookup, TypeAheadKeepsTheLastPrefixMatch) {
    std::vector<std::string> order;
    auto ix = index_of({"aardvark", "abacus", "abbey", "b", "c"}, &order);
    ASSERT_TRUE(ix);
    std::int32_t last = 0;
    EXPECT_EQ(type_ahead(*ix, "ab", last), entry_of(order, "abacus"));
    EXPECT_EQ(last, entry_of(order, "abacus"));
    EXPECT_EQ(type_ahead(*ix, "abq", last), entry_of(order, "abacus"));  // stays
    // An exact match moves the list but is not remembered.
    EXPECT_EQ(type_ahead(*ix, "b", last), entry_of(order, "b"));
    EXPECT_EQ(last, entry_of(order, "abacus"));
    EXPECT_EQ(type_ahead(*ix, "bz", last), entry_of(order, "abacus"));
    EXPECT_EQ(type_ahead(*ix, "b\x7F", last), entry_of(order, "abacus"));  // stays
    EXPECT_EQ(type_ahead(*ix, "a*", last), std::nullopt);  // patterns wait for Enter
    std::int32_t fresh = 0;
    EXPECT_EQ(type_ahead(*ix, "zz", fresh), 0);
}

TEST(WordLookup, PatternsHaveAStarOrAQuestionMark) {
    EXPECT_TRUE(is_pattern("c?t"));
    EXPECT_TRUE(is_pattern("*"));
    EXPECT_FALSE(is_pattern("cat"));
    EXPECT_FALSE(is_pattern(""));
}

}  // namespace
}  // namespace quillon
