#include "entryview/core/print_layout.h"

namespace quillon {

PrintPlan plan_printed_entry(const PrintPage& page, const std::vector<PrintLine>& lines,
                             const std::function<int(std::string_view)>& textWidth) {
    PrintPlan plan;
    int textX = page.labelColumnWidth;
    if (page.doubleRule) {
        plan.rules.push_back({page.labelColumnWidth, 0, page.height});
        plan.rules.push_back({page.labelColumnWidth + 2, 0, page.height});
        textX = page.labelColumnWidth + 6;
    }
    int lineHeight = page.leading + page.ascent + page.descent;
    if (lineHeight <= 0) {
        lineHeight = 1;
    }
    int baseline = page.leading + page.ascent;
    for (const PrintLine& line : lines) {
        // Exactly one page is produced: what lies below it is lost.
        if (baseline - page.ascent >= page.height) {
            break;
        }
        if (!line.label.empty()) {
            plan.texts.push_back({kPrintLabelX, baseline, line.label});
        }
        int x = textX;
        for (const std::string& piece : line.pieces) {
            if (x < page.width && !piece.empty()) {
                plan.texts.push_back({x, baseline, piece});
            }
            x += textWidth(piece);
        }
        baseline += lineHeight;
    }
    return plan;
}

}  // namespace quillon
