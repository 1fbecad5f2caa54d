#include "entryview/core/print_layout.h"

#include <algorithm>

namespace quillon {

int print_unit(int dpi) {
    return dpi > 96 ? (dpi + 48) / 96 : 1;
}

PrintPlan plan_printed_entry(const PrintPage& page, const std::vector<PrintLine>& lines,
                             const std::function<int(std::string_view)>& textWidth) {
    PrintPlan plan;
    const int unit = std::max(1, page.unit);
    int textX = page.labelColumnWidth;
    if (page.doubleRule) {
        plan.rules.push_back({page.labelColumnWidth, 0, page.height});
        plan.rules.push_back({page.labelColumnWidth + 2 * unit, 0, page.height});
        textX = page.labelColumnWidth + 6 * unit;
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
            plan.texts.push_back({kPrintLabelX * unit, baseline, line.label});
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
