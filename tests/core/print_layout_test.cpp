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

PrintPage page(bool doubleRule) {
    PrintPage p;
    p.width = 400;
    p.height = 100;
    p.leading = 2;
    p.ascent = 14;
    p.descent = 4;
    p.labelColumnWidth = 58;
    p.doubleRule = doubleRule;
    return p;
}

TEST(PrintLayout, LabelsRulesAndPiecesOnTheirBaselines) {
    std::vector<PrintLine> lines = {
        {"n.", {"house", " of"}},
        {"", {"stone"}},
        {"v.", {"to house"}},
    };
    PrintPlan plan = plan_printed_entry(page(true), lines, fixed_width);
    EXPECT_EQ(plan.rules, (std::vector<PrintRule>{{58, 0, 100}, {60, 0, 100}}));
    EXPECT_EQ(plan.texts, (std::vector<PrintText>{
                              {4, 16, "n."},
                              {64, 16, "house"},
                              {114, 16, " of"},
                              {64, 36, "stone"},
                              {4, 56, "v."},
                              {64, 56, "to house"},
                          }));

    // On a finer printer the fixed distances grow with the unit.
    PrintPage fine = page(true);
    fine.unit = 3;
    plan = plan_printed_entry(fine, lines, fixed_width);
    EXPECT_EQ(plan.rules, (std::vector<PrintRule>{{58, 0, 100}, {64, 0, 100}}));
    EXPECT_EQ(plan.texts[0], (PrintText{12, 16, "n."}));
    EXPECT_EQ(plan.texts[1], (PrintText{76, 16, "house"}));
    EXPECT_EQ(print_unit(96), 1);
    EXPECT_EQ(print_unit(300), 3);
    EXPECT_EQ(print_unit(1200), 13);

    plan = plan_printed_entry(page(false), lines, fixed_width);
    EXPECT_TRUE(plan.rules.empty());
    ASSERT_GE(plan.texts.size(), 2u);
    EXPECT_EQ(plan.texts[1], (PrintText{58, 16, "house"}));
}

TEST(PrintLayout, OnlyWhatFitsOnTheOnePageIsPrinted) {
    std::vector<PrintLine> lines(12, PrintLine{"", {"word"}});
    // Line tops 0, 20, 40, 60, 80 lie on a page 100 high.
    EXPECT_EQ(plan_printed_entry(page(false), lines, fixed_width).texts.size(), 5u);

    // A line wider than the page: pieces starting beyond it are left out.
    std::vector<PrintLine> wide = {{"", {std::string(30, 'a'), std::string(20, 'b'), "c"}}};
    PrintPlan plan = plan_printed_entry(page(false), wide, fixed_width);
    ASSERT_EQ(plan.texts.size(), 2u);
    EXPECT_EQ(plan.texts[1].x, 358);

    EXPECT_TRUE(plan_printed_entry(page(true), {}, fixed_width).texts.empty());
}

}  // namespace
}  // namespace quillon
