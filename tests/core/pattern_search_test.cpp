/*
 * Checks wildcard search over an index, from cutting a pattern into tokens to the text shown for
 * its hits. A leading literal narrows the index to the candidates that share its primary key part,
 * and the matcher decides which of them are hits. The indexes are built from short word lists and
 * give back their entry order, so a hit's entry number can be checked against its headword.
 * Callbacks can count candidates, stop the search or take over the hits.
 */
#include "search/core/pattern_search.h"

#include <gtest/gtest.h>

#include "index_books.h"

namespace quillon {
namespace {

using testing::index_of;

// A run of ordinary characters becomes one token, while each wildcard gets its own, since every
// question mark must use up one character.
TEST(PatternSearch, CutsPatternsIntoLiteralsAndWildcards) {
    auto tokens = cut_pattern("ab*?c??*");
    std::string shape;
    for (const auto& t : tokens)
        shape += t.kind == PatternToken::Literal ? "[" + t.text + "]"
                                                 : (t.kind == PatternToken::One ? "?" : "*");
    EXPECT_EQ(shape, "[ab]*?[c]??*");
}

TEST(PatternSearch, MatchesTheWholeHeadword) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    // A question mark takes exactly one character and a star takes zero or more, so ct fits c*t
    // but not c?t. Case counts, which is why ab* refuses Abbey. Literals may not share characters:
    // ab*ab needs at least four, so ab alone fails. In a*b*c against abcbc, the final c has to be
    // the one at the end, not the first one found.
    for (const Case& c : std::vector<Case>{
             {"c?t", "cat", true},
             {"c?t", "cut", true},
             {"c?t", "cart", false},
             {"c?t", "ct", false},
             {"c*t", "cat", true},
             {"c*t", "cart", true},
             {"c*t", "ct", true},
             {"c*t", "cats", false},
             {"??", "ab", true},
             {"??", "a", false},
             {"??", "abc", false},
             {"?*", "a", true},
             {"?*", "", false},
             {"a*b*c", "abc", true},
             {"a*b*c", "aXbYc", true},
             {"a*b*c", "abcbc", true},
             {"a*b*c", "abcb", false},
             {"*ing", "ing", true},
             {"*ing", "sing", true},
             {"*ing", "singe", false},
             {"*?", "", false},
             {"ab*", "Abbey", false},
             {"ab*", "ab", true},
             {"*ab", "b", false},
             {"*", "", true},
             {"x?y*z", "xAyz", true},
             // Literals at both ends that the text shows, but overlapping.
             {"a*a", "a", false},
             {"ab*ab", "ab", false},
             {"ab*ab", "abab", true},
             {"abc", "abc", true},
             {"abc", "abcd", false},
             {"a?", "ab", true},
         }) {
        EXPECT_EQ(match_tokens(c.text, cut_pattern(c.pattern)), c.match)
            << c.pattern << " / " << c.text;
    }
    // Many stars over a long run of one letter finish at once.
    EXPECT_FALSE(match_tokens(std::string(60, 'a'), cut_pattern("*a*a*a*a*a*a*a*a*a*a*a*b")));
    // The gap's length comes first: no characters satisfy a star, but two are too many for one
    // question mark.
    EXPECT_TRUE(gap_fits(0, cut_pattern("*"), 0, 1));
    EXPECT_FALSE(gap_fits(2, cut_pattern("?"), 0, 1));
}

std::vector<std::string> words(const PatternResult& r) {
    std::vector<std::string> out;
    for (const auto& h : r.hits)
        out.push_back(h.headword);
    return out;
}

TEST(PatternSearch, CandidatesShareTheLeadingLiteralsPrimaryPart) {
    // index_of fills this in index order, so order[h.entry] is the word stored at that entry.
    std::vector<std::string> order;
    auto ix =
        index_of({"Abbey", "abbot", "able", "baking", "ing", "king", "sing", "singe"}, &order, 40);
    ASSERT_TRUE(ix);
    PatternResult ab = find_pattern_hits(*ix, "ab*");
    // The prefix only narrows the choice; the exact matcher then drops Abbey for its capital A, so
    // three candidates give two hits.
    EXPECT_EQ(words(ab), (std::vector<std::string>{"abbot", "able"}));
    EXPECT_EQ(ab.candidates, 3);  // Abbey is a candidate: the prefix ignores case
    PatternResult ing = find_pattern_hits(*ix, "*ing");
    EXPECT_EQ(words(ing), (std::vector<std::string>{"baking", "ing", "king", "sing"}));
    EXPECT_EQ(ing.candidates, ix->index_count());  // a leading wildcard reads everything
    for (const auto& h : ing.hits)
        EXPECT_EQ(order[static_cast<std::size_t>(h.entry)], h.headword);
    PatternResult none = find_pattern_hits(*ix, "zz*");
    EXPECT_TRUE(none.hits.empty());
    EXPECT_EQ(none.candidates, 0);
}

// The whole-index search tests the stored key's primary part against the
// last literal before it decodes a headword; what it finds must still be
// exactly the headwords the pattern matches, whatever case, accents,
// punctuation or the two-letter fold of "\xE1" (sharp s) do to the keys.
TEST(PatternSearch, WholeIndexSearchFindsWhatTheMatcherMatches) {
    std::vector<std::string> order;
    auto ix = index_of({"ing", "Sing", "SING", "sing", "kin-g", "bring.", "r\x82sum\x82", "Resume",
                        "Ma\xE1", "mass", "Mass", "a-b", "ab", "x\x87ing", "ping-pong", "Zing"},
                       &order, 32);
    ASSERT_TRUE(ix);
    for (const char* pattern : {"*ing", "*ING", "*ng", "*g", "*ss", "*\xE1", "*-g", "*sum\x82",
                                "*b", "*-b", "*\x87ing", "*ing*", "?ing", "*i?g", "*n*g"}) {
        // The matcher runs over every word in entry order, so comparing with this list checks the
        // order of the hits as well as their content.
        std::vector<std::string> expected;
        for (const std::string& w : order)
            if (match_tokens(w, cut_pattern(pattern)))
                expected.push_back(w);
        PatternResult r = find_pattern_hits(*ix, pattern);
        EXPECT_EQ(words(r), expected) << pattern;
        EXPECT_EQ(r.candidates, ix->index_count()) << pattern;
        for (const auto& h : r.hits)
            EXPECT_EQ(order[static_cast<std::size_t>(h.entry)], h.headword) << pattern;
        // Told of every candidate, the search takes the long way: the same result.
        PatternSearchCallbacks told;
        std::int32_t calls = 0;
        // The count is above zero from the first call on, so this callback never stops the search.
        told.onCandidate = [&](std::int32_t, std::int32_t) { return ++calls > 0; };
        PatternResult slow = find_pattern_hits(*ix, pattern, told);
        EXPECT_EQ(words(slow), expected) << pattern;
        EXPECT_EQ(calls, ix->index_count()) << pattern;
        EXPECT_EQ(slow.candidates, r.candidates) << pattern;
        // Handed over one by one, the hits are the same and none is kept.
        PatternSearchCallbacks passOn;
        std::vector<std::pair<std::string, std::int32_t>> handed;
        // The pair holds its own copy of the headword, so the later comparison does not depend on
        // how long the view stays valid.
        passOn.onMatch = [&](std::string_view w, std::int32_t entry) {
            handed.emplace_back(w, entry);
        };
        PatternResult passed = find_pattern_hits(*ix, pattern, passOn);
        EXPECT_TRUE(passed.hits.empty()) << pattern;
        // hitCount still gives the number of hits when the hits vector is left empty.
        EXPECT_EQ(passed.hitCount, r.hitCount) << pattern;
        ASSERT_EQ(handed.size(), r.hits.size()) << pattern;
        for (std::size_t i = 0; i < handed.size(); ++i)
            EXPECT_EQ(handed[i], std::make_pair(r.hits[i].headword, r.hits[i].entry)) << pattern;
    }
}

TEST(PatternSearch, CaseBlindPatternsFoldCaseAndAccentsOnBothSides) {
    std::vector<std::string> order;
    auto ix = index_of({"Cat", "cat", "Cot", "cut", "Cut", "c-t", "coat", "Caf\x82", "caff",
                        "r\x82sum\x82", "Resume", "sing", "SING"},
                       &order, 32);
    ASSERT_TRUE(ix);
    // Sorting both sides by bytes, which puts Cat before cat, leaves only membership to compare,
    // not the index order of case and accent variants.
    auto sorted = [](std::vector<std::string> w) {
        std::sort(w.begin(), w.end());
        return w;
    };
    struct Case {
        const char* pattern;
        std::vector<std::string> exact;
        std::vector<std::string> blind;
    };
    // Exact C*T finds nothing because no headword ends in a capital T; blind, it also takes coat,
    // whose oa fits the star. An accented letter still counts as one character, so the question
    // mark in *SUM? takes a plain or an accented e.
    const Case cases[] = {
        {"c?t", {"c-t", "cat", "cut"}, {"Cat", "Cot", "Cut", "c-t", "cat", "cut"}},
        {"C*T", {}, {"Cat", "Cot", "Cut", "c-t", "cat", "coat", "cut"}},
        {"caf?", {"caff"}, {"Caf\x82", "caff"}},
        {"caf\x82", {}, {"Caf\x82"}},  // an accented literal folds too
        {"*SUM?", {}, {"Resume", "r\x82sum\x82"}},
        {"*ing", {"sing"}, {"SING", "sing"}},
        {"??", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sorted(words(find_pattern_hits(*ix, c.pattern))), sorted(c.exact)) << c.pattern;
        PatternResult blind = find_pattern_hits(*ix, c.pattern, {}, kHitLimit, PatternCase::Blind);
        EXPECT_EQ(sorted(words(blind)), sorted(c.blind)) << c.pattern;
        // Folding serves the comparison only: each hit still carries the headword as stored.
        for (const auto& h : blind.hits)
            EXPECT_EQ(order[static_cast<std::size_t>(h.entry)], h.headword) << c.pattern;
    }
}

TEST(PatternSearch, StopsAfterTheHitPastTheLimitOrWhenAsked) {
    std::vector<std::string> many;
    // Numbers from 10000 to 15999 all have five digits, so text order is number order and entry i
    // holds w followed by 10000 + i.
    for (int i = 0; i < 6000; ++i)
        many.push_back("w" + std::to_string(10000 + i));
    auto ix = index_of(many, nullptr, 1024);
    ASSERT_TRUE(ix);
    std::int32_t lastHits = 0;
    PatternSearchCallbacks counting;
    counting.onHit = [&](std::int32_t hits) { lastHits = hits; };
    PatternResult r = find_pattern_hits(*ix, "w*", counting);
    EXPECT_TRUE(r.hitLimit);
    EXPECT_EQ(r.hits.size(), 5002u);
    EXPECT_EQ(r.hitCount, 5002);
    EXPECT_EQ(lastHits, 5002);
    EXPECT_EQ(r.hits.back().entry, 5001);
    // A limit of -1 lifts the cap, so all 6000 words come back.
    PatternResult all = find_pattern_hits(*ix, "w*", {}, -1);
    EXPECT_FALSE(all.hitLimit);
    EXPECT_EQ(all.hits.size(), 6000u);

    PatternSearchCallbacks escape;
    // A false return asks the search to stop, and 3 is the first value that gives it.
    escape.onCandidate = [](std::int32_t candidates, std::int32_t) { return candidates < 3; };
    PatternResult stopped = find_pattern_hits(*ix, "*1", escape);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.candidates, 4);  // the candidate of the Escape is still tested
}

TEST(PatternSearch, ProgressBarAndHitText) {
    struct Case {
        std::int32_t candidate;
        int x;
    };
    // Among these counts only multiples of 300 above 0 give a position; the others give -1. It
    // moves by 4 and starts over after four steps: 1200 gives 12, 1500 is back at 0, and 2400 is
    // at 12 again.
    for (const Case& c : std::vector<Case>{{0, -1},
                                           {299, -1},
                                           {300, 0},
                                           {600, 4},
                                           {900, 8},
                                           {1200, 12},
                                           {1201, -1},
                                           {1500, 0},
                                           {2400, 12}})
        EXPECT_EQ(progress_strip_x(c.candidate), c.x) << c.candidate;
    EXPECT_EQ(hit_count_text(1), "1 Hit");
    EXPECT_EQ(hit_count_text(2), "2 Hits");
    EXPECT_EQ(hit_count_text(0), "0 Hits");
    EXPECT_NE(hit_limit_message().find("=5000 items"), std::string::npos);
}

}  // namespace
}  // namespace quillon
