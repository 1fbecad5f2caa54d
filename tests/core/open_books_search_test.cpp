/*
 * Checks a lookup that accepts a word only as a whole headword, ignoring case and accents, and a
 * helper that trims a line break from the end of a text. The lookup answers with the entry's
 * position in the index, or -1.
 */
#include "search/core/open_books_search.h"

#include <gtest/gtest.h>

#include "index_books.h"

namespace quillon {
namespace {

TEST(OpenBooksSearch, AcceptsCaseAndAccentVariantsButNotLongerWords) {
    auto onlyLower = testing::index_of({"car", "colour", "cow"});
    auto onlyLonger = testing::index_of({"car", "colours", "cow"});
    auto accented = testing::index_of({"caf\x82", "cafeteria"});  // café in CP850
    ASSERT_TRUE(onlyLower && onlyLonger && accented);

    EXPECT_EQ(open_books_match(*onlyLower, "colour"), 1);
    EXPECT_EQ(open_books_match(*onlyLower, "Colour"), 1);
    EXPECT_EQ(open_books_match(*onlyLower, "COLOUR"), 1);
    EXPECT_EQ(open_books_match(*onlyLonger, "colour"), -1);
    EXPECT_EQ(open_books_match(*onlyLonger, "colours"), 1);
    // The start of colour is not enough, so a plain prefix test would not do.
    EXPECT_EQ(open_books_match(*onlyLower, "colo"), -1);
    EXPECT_EQ(open_books_match(*onlyLower, "zebra"), -1);
    EXPECT_EQ(open_books_match(*onlyLower, ""), -1);
    EXPECT_EQ(open_books_match(*accented, "cafe"), 0);
}

TEST(OpenBooksSearch, ALineBreakAtTheEndIsCut) {
    EXPECT_EQ(cut_trailing_line_break("colour\r\n"), "colour");
    EXPECT_EQ(cut_trailing_line_break("colour"), "colour");
    // The pair is cut even when nothing else remains.
    EXPECT_EQ(cut_trailing_line_break("\r\n"), "");
    EXPECT_EQ(cut_trailing_line_break("a"), "a");
    EXPECT_EQ(cut_trailing_line_break(""), "");
    EXPECT_EQ(cut_trailing_line_break("two\r\nlines"), "two\r\nlines");
}

}  // namespace
}  // namespace quillon
