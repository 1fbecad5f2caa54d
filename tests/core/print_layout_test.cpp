#include "entryview/core/print_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

// Ten printer pixels per byte.
int fixed_width(std::string_view s) {
    return static_cast<int>(s.size()) * 10;
}

// A page of 400 by 160 printer pixels and 20-pixel lines: the heading on
// line 0, a blank line, then six display lines (tops 40 .. 140).
PrintPage page(bool doubleRule) {
    PrintPage p;
    p.width = 400;
    p.height = 160;
    p.leading = 2;
    p.ascent = 14;
    p.descent = 4;
    p.labelColumnWidth = 58;
    p.doubleRule = doubleRule;
    p.heading = "Book: house";
    return p;
}

TEST(PrintLayout, HeadingLabelsRulesAndPiecesOnTheirBaselines) {
    std::vector<PrintLine> lines = {
        {"n.", {"house", " of"}},
        {"", {"stone"}},
        {"v.", {"to house"}},
    };
    std::vector<PrintPlan> pages = plan_printed_pages(page(true), lines, fixed_width);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].rules, (std::vector<PrintRule>{{58, 40, 160}, {60, 40, 160}}));
    EXPECT_EQ(pages[0].texts, (std::vector<PrintText>{
                                  {0, 16, "Book: house"},
                                  {290, 16, "Page 1 of 1"},
                                  {4, 56, "n."},
                                  {64, 56, "house"},
                                  {114, 56, " of"},
                                  {64, 76, "stone"},
                                  {4, 96, "v."},
                                  {64, 96, "to house"},
                              }));

    // On a finer printer the fixed distances grow with the unit.
    PrintPage fine = page(true);
    fine.unit = 3;
    pages = plan_printed_pages(fine, lines, fixed_width);
    EXPECT_EQ(pages[0].rules, (std::vector<PrintRule>{{58, 40, 160}, {64, 40, 160}}));
    EXPECT_EQ(pages[0].texts[2], (PrintText{12, 56, "n."}));
    EXPECT_EQ(pages[0].texts[3], (PrintText{76, 56, "house"}));
    EXPECT_EQ(print_unit(96), 1);
    EXPECT_EQ(print_unit(300), 3);
    EXPECT_EQ(print_unit(1200), 13);

    // Without the rule the text stands where it stands with it.
    pages = plan_printed_pages(page(false), lines, fixed_width);
    EXPECT_TRUE(pages[0].rules.empty());
    EXPECT_EQ(pages[0].texts[3], (PrintText{64, 56, "house"}));
}

TEST(PrintLayout, EveryLineOnSomePageNoneSplitEachPageNumbered) {
    std::vector<PrintLine> lines;
    for (int i = 0; i < 13; ++i)
        lines.push_back({i % 4 == 0 ? "n." : "", {"line " + std::to_string(i)}});
    const std::vector<PrintPlan> pages = plan_printed_pages(page(true), lines, fixed_width);
    ASSERT_EQ(pages.size(), 3u);  // six lines a page
    std::vector<std::string> printed;
    for (std::size_t n = 0; n < pages.size(); ++n) {
        const PrintPlan& p = pages[n];
        SCOPED_TRACE(n);
        ASSERT_GE(p.texts.size(), 2u);
        EXPECT_EQ(p.texts[0].text, "Book: house");
        EXPECT_EQ(p.texts[1].text, "Page " + std::to_string(n + 1) + " of 3");
        EXPECT_EQ(p.rules.size(), 2u);  // the rule on every page
        for (std::size_t k = 2; k < p.texts.size(); ++k) {
            const PrintText& t = p.texts[k];
            // Whole lines only: the line's bottom is on the page.
            EXPECT_LE(t.baseline + 4, 160);
            if (t.text != "n.")
                printed.push_back(t.text);
        }
    }
    std::vector<std::string> want;
    for (const PrintLine& l : lines)
        want.push_back(l.pieces[0]);
    EXPECT_EQ(printed, want);
    // An entry without lines still prints its heading on one page, and a
    // page lower than three lines still takes one line.
    EXPECT_EQ(plan_printed_pages(page(true), {}, fixed_width).size(), 1u);
    PrintPage low = page(false);
    low.height = 30;
    EXPECT_EQ(plan_printed_pages(low, lines, fixed_width).size(), 13u);
}

}  // namespace
}  // namespace quillon
