#include "tools/vlx/paragraphs.h"

#include <algorithm>
#include <cctype>

#include "tools/vlx/import_book.h"

namespace quillon {

namespace {

constexpr std::size_t kFewestLines = 200;
// Without a known width, a line this long was most likely wrapped.
constexpr std::size_t kWrappedLineLength = 55;
constexpr std::size_t kCitationBytes = 30;

template <typename F>
void for_each_line(std::string_view text, F&& f) {
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.remove_suffix(1);
        f(line);
        pos = end + 1;
    }
}

}  // namespace

std::size_t wrap_width(const std::vector<std::string_view>& texts) {
    std::vector<std::size_t> counts;
    std::size_t lines = 0;
    for (std::string_view text : texts) {
        for_each_line(text, [&](std::string_view line) {
            if (line.empty())
                return;
            if (line.size() >= counts.size())
                counts.resize(line.size() + 1, 0);
            ++counts[line.size()];
            ++lines;
        });
    }
    if (lines < kFewestLines)
        return 0;
    std::size_t seen = 0;
    for (std::size_t length = 0; length < counts.size(); ++length) {
        seen += counts[length];
        if (seen * 100 >= lines * 99)
            return length;
    }
    return counts.size() - 1;
}

std::string join_wrapped_lines(std::string_view text, std::size_t width) {
    std::string out;
    out.reserve(text.size());
    bool open = false;   // a paragraph is being written
    bool blank = false;  // a blank line came after it
    std::size_t firstIndent = 0, lastLength = 0;
    for_each_line(text, [&](std::string_view raw) {
        std::size_t indent = 0;
        while (indent < raw.size() && raw[indent] == ' ')
            ++indent;
        std::string_view content = raw.substr(indent);
        if (content.empty()) {
            blank = open;
            return;
        }
        const bool citation =
            content.front() == '[' && content.back() == ']' && content.size() <= kCitationBytes;
        const std::size_t firstWord = std::min(content.find(' '), content.size());
        const bool wrapped =
            width > 0 ? lastLength + 1 + firstWord > width : lastLength >= kWrappedLineLength;
        const bool continues = open && !blank && !starts_with_marker(content) &&
                               (citation || (indent >= firstIndent && wrapped));
        if (continues) {
            // A word cut at its hyphen ("dog-" / "iron") joins without a space.
            const bool hyphen = out.size() >= 2 && out.back() == '-' &&
                                std::isalpha(static_cast<unsigned char>(out[out.size() - 2])) &&
                                std::isalpha(static_cast<unsigned char>(content.front()));
            if (!hyphen)
                out.push_back(' ');
        } else {
            if (open)
                out.append(blank ? "\n\n" : "\n");
            out.append(indent, ' ');
            firstIndent = indent;
        }
        out.append(content);
        open = true;
        blank = false;
        lastLength = raw.size();
    });
    return out;
}

}  // namespace quillon
