#pragma once
// The printed pages of an entry, without a printer: where the heading, the
// labels, the double rule and each display line's pieces go. The entry is
// laid out for the page's width (by the caller, with the entry layout) and
// printed in one colour from display line 0 over as many pages as it needs;
// a display line is never split between pages. Each page carries a heading
// (the book and headword at the left, "Page N of M" at the right) above
// the text, and the label column and the rule.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct PrintLine {
    std::string label;                // drawn beside the line; empty for none
    std::vector<std::string> pieces;  // display bytes, in drawing order
};

struct PrintPage {
    int width = 0;  // printer pixels
    int height = 0;
    int leading = 0;  // the entry font on the printer
    int ascent = 0;
    int descent = 0;
    int labelColumnWidth = 0;  // widest label on the printer + 8 units
    bool doubleRule = false;
    // Printer pixels to one pixel of the screen layout, for the fixed
    // distances: the label inset, the gap after the labels, the space
    // between the rules and the rule width.
    int unit = 1;
    // The heading's left part: the book's title and the headword (display
    // bytes); empty for none.
    std::string heading;
};

// The unit for a printer of `dpi` pixels per inch: the screen's 96 dpi
// distances kept at their size on paper.
int print_unit(int dpi);

struct PrintText {
    int x = 0;
    int baseline = 0;
    std::string text;
    bool operator==(const PrintText&) const = default;
};

struct PrintRule {
    int x = 0;
    int top = 0;
    int bottom = 0;
    bool operator==(const PrintRule&) const = default;
};

struct PrintPlan {
    std::vector<PrintRule> rules;
    std::vector<PrintText> texts;
};

inline constexpr int kPrintLabelX = 4;

// Where the text begins right of the label column, in printer pixels.
inline int print_text_left(const PrintPage& page) {
    return page.labelColumnWidth + 6 * (page.unit > 0 ? page.unit : 1);
}

// The pages, at least one. `textWidth` measures display bytes in the entry
// font on the printer.
std::vector<PrintPlan> plan_printed_pages(const PrintPage& page,
                                          const std::vector<PrintLine>& lines,
                                          const std::function<int(std::string_view)>& textWidth);

}  // namespace quillon
