/*
 * Checks the search for headwords spelled like a given word. Costs are counted in half edits, so
 * that a swap of two neighbouring letters (1) ranks before any other edit (2), while hits report
 * whole edits. The pair cost is tested first, then the search over an index is compared with a
 * plain table computed here for every headword, and last come the order of the hits and the words
 * that find nothing.
 */
#include "search/core/similar_words.h"

#include <gtest/gtest.h>

#include <random>

#include "index_books.h"

namespace quillon {
namespace {

using testing::index_of;

// Plain restricted Damerau-Levenshtein in half edits, the whole table.
int reference_cost(std::string_view a, std::string_view b) {
    // d[i][j] is the cost of turning the first i letters of a into the first j letters of b.
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        for (std::size_t j = 0; j <= b.size(); ++j) {
            if (i == 0 || j == 0) {
                // Against an empty prefix each letter is one insertion or deletion, at 2 half
                // edits.
                d[i][j] = static_cast<int>(i + j) * 2;
                continue;
            }
            d[i][j] = std::min({d[i - 1][j] + 2, d[i][j - 1] + 2,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 2)});
            // A swap takes the cost from before both letters and adds 1. For the and teh, d[1][1]
            // is 0, so the whole word costs 1, where two replacements would cost 4.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1] &&
                a[i - 1] != b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

TEST(SimilarWords, CostsCountSwapsBeforeOtherEdits) {
    struct Case {
        const char* a;
        const char* b;
        int cost;  // half edits, limit 4
    };
    const Case cases[] = {
        {"receive", "recieve", 1},
        {"the", "teh", 1},
        {"definitely", "definately", 2},
        {"accommodate", "accomodate", 2},
        {"eh", "teh", 2},
        {"the", "the", 0},
        {"abcd", "badc", 2},
        {"ca", "abc", 5},  // restricted: no edit inside a swapped pair
        {"kitten", "sitting", 5},
        {"", "ab", 4},
        {"ab", "", 4},
        {"abc", "xyz", 5},
    };
    // A cost of 5 means over the limit, whatever the true cost: kitten and sitting are three edits
    // apart, which would be 6.
    for (const Case& c : cases)
        EXPECT_EQ(similar_cost(c.a, c.b, 4), c.cost) << c.a << " " << c.b;
    // Equal words of 65 letters also give 5, so a word can be too long to compare even with
    // itself.
    EXPECT_EQ(similar_cost(std::string(65, 'a'), std::string(65, 'a'), 4), 5);
    EXPECT_EQ(similar_edit_limit(2), 0);
    EXPECT_EQ(similar_edit_limit(3), 1);
    EXPECT_EQ(similar_edit_limit(5), 2);
}

// The search keeps the rows a headword shares with the one before and
// gives up on a prefix that costs too much; what it finds must be exactly
// what the whole table of every headword says.
TEST(SimilarWords, FindsWhatTheWholeTableFinds) {
    // The fixed seed gives the same words on each run. Four letters and lengths of 1 to 8 produce
    // many shared prefixes and repeated words, which is where keeping rows between headwords
    // matters.
    std::mt19937 rng(7);
    std::vector<std::string> words;
    for (int i = 0; i < 3000; ++i) {
        std::string w;
        int n = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < n; ++k)
            w.push_back(static_cast<char>('a' + rng() % 4));
        words.push_back(w);
    }
    std::vector<std::string> order;
    auto ix = index_of(words, &order, 256);
    ASSERT_TRUE(ix);
    for (const char* target : {"abcd", "abcda", "dcba", "aaaa", "abc", "bad", "cabbage"}) {
        std::string t = target;
        // similar_edit_limit counts whole edits and reference_cost half edits, hence the doubling.
        int limit = similar_edit_limit(t.size()) * 2;
        std::vector<std::pair<int, std::int32_t>> want;
        for (std::size_t n = 0; n < order.size(); ++n) {
            int c = reference_cost(order[n], t);
            if (c <= limit)
                want.push_back({c, static_cast<std::int32_t>(n)});
        }
        // The stable sort leaves headwords of equal cost in index order, which is the order the
        // search must give too.
        std::stable_sort(want.begin(), want.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // The cap of 100000 is above the 3000 words, so no hit is lost to it.
        std::vector<SimilarHit> got = similar_words(*ix, t, nullptr, 100000);
        ASSERT_EQ(got.size(), want.size()) << target;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].entry, want[k].second) << target << " #" << k;
            // Half edits are rounded up: a lone swap (1) is reported as 1 edit, a swap and a
            // replacement (3) as 2.
            EXPECT_EQ(got[k].edits, (want[k].first + 1) / 2) << target << " #" << k;
        }
    }
}

TEST(SimilarWords, ClosestFirstWithTheWordItselfAndItsFormAhead) {
    std::vector<std::string> order;
    auto ix = index_of({"Eh", "mouse", "mice", "Mince", "nice", "Receive", "Relieve", "Tea", "The",
                        "Deceive", "separate", "Sperate", "zebra"},
                       &order);
    ASSERT_TRUE(ix);
    WordForms forms;
    forms.add_exceptions("mice mouse\n");
    auto names = [&](const std::vector<SimilarHit>& hits) {
        std::vector<std::string> n;
        for (const SimilarHit& h : hits)
            n.push_back(order[h.entry] + ":" + std::to_string(h.edits));
        return n;
    };
    using V = std::vector<std::string>;
    // Deceive needs the swap and a new first letter, 3 half edits, so it comes last with 2 edits.
    EXPECT_EQ(names(similar_words(*ix, "recieve")), (V{"Receive:1", "Relieve:1", "Deceive:2"}));
    // The swap comes before the other single edits, which keep index order.
    EXPECT_EQ(names(similar_words(*ix, "teh")), (V{"The:1", "Eh:1", "Tea:1"}));
    EXPECT_EQ(names(similar_words(*ix, "seperate")), (V{"separate:1", "Sperate:1"}));
    // Three edits separate mouse from mice, too many for a similar word, so it is here only
    // through the exception in forms. The next search passes no forms and loses it.
    EXPECT_EQ(names(similar_words(*ix, "mice", &forms)),
              (V{"mice:0", "mouse:0", "Mince:1", "nice:1"}));
    EXPECT_EQ(names(similar_words(*ix, "MICE")), (V{"mice:0", "Mince:1", "nice:1"}));
    EXPECT_EQ(similar_words(*ix, "recieve", nullptr, 1).size(), 1u);
    // The word ze has two letters, which allows no edits, and zebra is not offered merely because
    // it starts that way.
    for (const char* nothing : {"qqqqqq", "", "--", "ze"})
        EXPECT_TRUE(similar_words(*ix, nothing).empty()) << nothing;
    EXPECT_TRUE(similar_words(*ix, std::string(300, 'a')).empty());
}

}  // namespace
}  // namespace quillon
