#include "tools/vlx/line_labels.h"

#include <map>

#include "bookdata/book_file.h"
#include "tools/vlx/import_book.h"
#include "tools/vlx/sense_labels.h"

namespace quillon {

namespace {

constexpr char kEscape = 0x1B;
constexpr char kPendingCode = static_cast<char>('9' + kPendingLabelStyle);
// The stored shading bytes that open and close a blue stretch.
constexpr char kBlueOpen = '\xB1', kBlueClose = '\xB2';

// A pending line is ESC, kPendingCode, the label as a blue stretch (so
// that the colour stretches of the entry are counted as they may end up),
// kLabelEnd, and the line's text. Calls `f(at, end, label)` for each, `at`
// its escape and `end` its kLabelEnd.
template <typename F>
void for_each_pending(const std::string& text, F f) {
    for (std::size_t at = text.find(kEscape); at != std::string::npos;
         at = text.find(kEscape, at + 2)) {
        if (at + 2 >= text.size() || text[at + 1] != kPendingCode || text[at + 2] != kBlueOpen)
            continue;
        std::size_t end = text.find(kLabelEnd, at + 3);
        std::size_t next = text.find(kEscape, at + 2);
        if (end == std::string::npos || end > next || text[end - 1] != kBlueClose)
            continue;
        f(at, end, text.substr(at + 3, end - at - 4));
    }
}

}  // namespace

std::size_t append_labelled_line(std::string& entryText, std::string_view label,
                                 std::string_view text) {
    entryText.push_back(kEscape);
    entryText.push_back(kPendingCode);
    entryText.push_back(kBlueOpen);
    for (char c : label)
        if (c != kEscape && c != kLabelEnd && c != kBlueOpen && c != kBlueClose)
            entryText.push_back(c);
    entryText.push_back(kBlueClose);
    entryText.push_back(kLabelEnd);
    entryText.append(text);
    return 1;
}

std::size_t place_line_labels(std::vector<BookEntry>& entries, BookInfo& info) {
    const std::size_t room = kLastMarkerStyle - kFirstMarkerStyle + 1;
    std::map<std::string, int> styleOf;
    std::vector<std::string> order;
    bool any = false;
    for (const BookEntry& e : entries)
        for_each_pending(e.text, [&](std::size_t, std::size_t, std::string label) {
            any = true;
            if (!label.empty() && label.size() < kLabelSlot && styleOf.emplace(label, 0).second)
                order.push_back(label);
        });
    if (!any)
        return 0;
    const bool fits = order.size() <= room;
    if (fits) {
        int style = kFirstMarkerStyle;
        for (const std::string& label : order) {
            styleOf[label] = style;
            info.labels[static_cast<std::size_t>(style)] = label;
            ++style;
        }
    }
    for (BookEntry& e : entries) {
        if (e.text.find(kPendingCode) == std::string::npos)
            continue;
        std::string out;
        std::size_t copied = 0;
        for_each_pending(e.text, [&](std::size_t at, std::size_t end, const std::string& label) {
            out.append(e.text, copied, at - copied);
            auto found = styleOf.find(label);
            std::size_t textStart = end + 1;
            out.push_back(kEscape);
            if (fits && found != styleOf.end()) {
                out.push_back(static_cast<char>('9' + found->second));
            } else {
                out.push_back(static_cast<char>('9' + kTextStyle));
                if (!label.empty()) {
                    out.push_back(kBlueOpen);
                    out += label;
                    out.push_back(kBlueClose);
                    if (textStart < e.text.size() && e.text[textStart] != kEscape)
                        out.push_back(' ');
                }
            }
            copied = textStart;
        });
        out.append(e.text, copied);
        e.text = std::move(out);
    }
    return fits ? order.size() : 0;
}

}  // namespace quillon
