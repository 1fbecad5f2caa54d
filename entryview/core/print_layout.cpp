/*
 * Turns display lines that are already laid out into lists of texts and rules with fixed
 * positions, one list pair per page, and draws nothing itself. The page count is settled first,
 * from the lines that fit below the heading, because each heading names the total. Each page then
 * takes its own slice of the lines and restarts its baseline under the heading.
 */
#include "entryview/core/print_layout.h"

#include <algorithm>

namespace quillon {

int print_unit(int dpi) {
    // Rounds to the nearest whole unit: 143 dpi gives 191 / 96 = 1, 144 gives 2 and 300 gives 3.
    return dpi > 96 ? (dpi + 48) / 96 : 1;
}

std::vector<PrintPlan> plan_printed_pages(const PrintPage& page,
                                          const std::vector<PrintLine>& lines,
                                          const std::function<int(std::string_view)>& textWidth) {
    const int unit = std::max(1, page.unit);
    const int lineHeight = std::max(1, page.leading + page.ascent + page.descent);
    // The heading takes the first line, and a blank line parts it from the
    // text; at least one display line goes on every page.
    const int bodyTop = 2 * lineHeight;
    const int perPage = std::max(1, (page.height - bodyTop) / lineHeight);
    // Division rounded up: 41 lines at 40 a page give 80 / 40 = 2 pages. No lines still give one
    // page.
    const std::size_t count =
        std::max<std::size_t>(1, (lines.size() + static_cast<std::size_t>(perPage) - 1) /
                                     static_cast<std::size_t>(perPage));
    const int textX = print_text_left(page);

    std::vector<PrintPlan> pages(count);
    for (std::size_t n = 0; n < count; ++n) {
        PrintPlan& plan = pages[n];
        const int headBaseline = page.leading + page.ascent;
        if (!page.heading.empty())
            plan.texts.push_back({0, headBaseline, page.heading});
        const std::string number = "Page " + std::to_string(n + 1) + " of " + std::to_string(count);
        // Set flush right by its measured width; text wider than the page starts at 0.
        plan.texts.push_back({std::max(0, page.width - textWidth(number)), headBaseline, number});
        if (page.doubleRule) {
            plan.rules.push_back({page.labelColumnWidth, bodyTop, page.height});
            plan.rules.push_back({page.labelColumnWidth + 2 * unit, bodyTop, page.height});
        }
        int baseline = bodyTop + page.leading + page.ascent;
        const std::size_t first = n * static_cast<std::size_t>(perPage);
        const std::size_t last = std::min(lines.size(), first + static_cast<std::size_t>(perPage));
        for (std::size_t i = first; i < last; ++i) {
            const PrintLine& line = lines[i];
            if (!line.label.empty())
                plan.texts.push_back({kPrintLabelX * unit, baseline, line.label});
            int x = textX;
            for (const std::string& piece : line.pieces) {
                if (!piece.empty())
                    plan.texts.push_back({x, baseline, piece});
                // Pieces store no position, so each one's x is the sum of the widths before it.
                x += textWidth(piece);
            }
            baseline += lineHeight;
        }
    }
    return pages;
}

}  // namespace quillon
