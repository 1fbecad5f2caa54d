#include "tools/vlx/sense_labels.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "bookdata/book_file.h"
#include "bookdata/parallel_for.h"
#include "tools/vlx/import_book.h"

namespace quillon {

namespace {

constexpr char kEscape = 0x1B;

struct Marker {
    std::string part;  // "n", "adj"; empty for none
    int number = 0;
    std::size_t length = 0;  // bytes of the marker and the space after it
    std::string text;        // "n 1:", "2."
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The marker a sense line starts with: an optional part of speech, a
// number of one to three digits and '.', ':' or ')', then a space or the
// end. Numbers with a letter ("2a.") are not taken.
bool parse_marker(std::string_view line, Marker& m) {
    static constexpr std::string_view kParts[] = {"adj", "adv", "n", "v", "a", "s"};
    std::size_t i = 0;
    m.part = {};
    for (std::string_view part : kParts) {
        if (line.size() > part.size() + 1 && line.substr(0, part.size()) == part &&
            line[part.size()] == ' ' && is_digit(line[part.size() + 1])) {
            m.part = std::string(line.substr(0, part.size()));
            i = part.size() + 1;
            break;
        }
    }
    std::size_t digits = i;
    while (digits < line.size() && is_digit(line[digits]) && digits - i < 4)
        ++digits;
    if (digits == i || digits - i > 3 || digits >= line.size())
        return false;
    char after = line[digits];
    if (after != '.' && after != ':' && after != ')')
        return false;
    if (digits + 1 < line.size() && line[digits + 1] != ' ')
        return false;
    m.number = std::stoi(std::string(line.substr(i, digits - i)));
    m.text = std::string(line.substr(0, digits + 1));
    m.length = std::min(line.size(), digits + 2);
    return true;
}

// A marker an importer wrote explicitly: "noun 1.", "2.", "noun", then a
// tab. Its part of speech is all before a last word of digits and '.'.
bool parse_explicit_marker(std::string_view line, Marker& m) {
    const std::size_t tab = line.substr(0, kLabelSlot).find(kMarkerEnd);
    if (tab == std::string_view::npos || tab == 0 || tab >= kLabelSlot)
        return false;
    const std::string_view marker = line.substr(0, tab);
    m.text = std::string(marker);
    m.length = tab + 1;
    m.number = 0;
    m.part = m.text;
    const std::size_t space = marker.rfind(' ');
    const std::string_view last =
        space == std::string_view::npos ? marker : marker.substr(space + 1);
    if (last.size() >= 2 && last.size() <= 4 && last.back() == '.' &&
        std::all_of(last.begin(), last.end() - 1, is_digit)) {
        m.number = std::stoi(std::string(last.substr(0, last.size() - 1)));
        m.part = space == std::string_view::npos ? "" : std::string(marker.substr(0, space));
    }
    return true;
}

struct LineRef {
    std::size_t entry;
    std::size_t at;  // offset of the line's escape pair
    Marker marker;
};

// The sense lines of entries [from, to) whose markers count.
void find_sense_lines(const std::vector<BookEntry>& entries, std::size_t from, std::size_t to,
                      std::vector<LineRef>& lines, char& anyExplicit) {
    const char senseCode = static_cast<char>('9' + kSenseStyle);
    for (std::size_t e = from; e < to; ++e) {
        const std::string& text = entries[e].text;
        std::string part;
        int last = 0;
        for (std::size_t at = text.find(kEscape); at != std::string::npos;
             at = text.find(kEscape, at + 2)) {
            if (at + 1 >= text.size() || text[at + 1] != senseCode)
                continue;
            std::size_t end = std::min(text.find(kEscape, at + 2), text.size());
            Marker m;
            if (parse_explicit_marker(std::string_view(text).substr(at + 2, end - at - 2), m)) {
                anyExplicit = 1;
                lines.push_back({e, at, std::move(m)});
                continue;
            }
            if (!parse_marker(std::string_view(text).substr(at + 2, end - at - 2), m))
                continue;
            // In sequence: the next number, or 1 again for a new part of
            // speech (or a new definition of the same headword).
            const bool next =
                m.number == last + 1 && (m.part.empty() || m.part == part || last == 0);
            const bool again = m.number == 1;
            if (!next && !again)
                continue;
            if (!m.part.empty())
                part = m.part;
            last = m.number;
            lines.push_back({e, at, std::move(m)});
        }
    }
}

std::size_t label_markers(std::vector<BookEntry>& entries, BookInfo& info, int firstStyle,
                          std::vector<char>& explicitIn) {
    // The entries are searched, and later rewritten, in slices on several
    // threads; the labels come from all slices' markers together.
    constexpr std::size_t kEntriesPerSlice = 8192;
    const std::size_t sliceCount = (entries.size() + kEntriesPerSlice - 1) / kEntriesPerSlice;
    const unsigned threads = worker_threads(sliceCount, 8);
    std::vector<std::vector<LineRef>> slices(sliceCount);
    explicitIn.assign(sliceCount, 0);
    parallel_for(sliceCount, threads, [&](std::size_t k) {
        find_sense_lines(entries, k * kEntriesPerSlice,
                         std::min(entries.size(), (k + 1) * kEntriesPerSlice), slices[k],
                         explicitIn[k]);
    });
    std::size_t found = 0;
    for (const std::vector<LineRef>& lines : slices)
        found += lines.size();
    if (found == 0)
        return 0;

    if (firstStyle > kLastMarkerStyle)
        return 0;
    const std::size_t room = static_cast<std::size_t>(kLastMarkerStyle - firstStyle + 1);
    // Labels in a reading order: parts of speech as they first come, then
    // numbers.
    std::map<std::tuple<std::string, int, std::string>, std::string> whole, parts;
    for (const std::vector<LineRef>& lines : slices) {
        for (const LineRef& l : lines) {
            std::tuple<std::string, int, std::string> key{l.marker.part, l.marker.number,
                                                          l.marker.text};
            if (!whole.contains(key))
                whole.emplace(std::move(key), l.marker.text);
            if (!l.marker.part.empty() && !parts.contains({l.marker.part, 0, ""}))
                parts[{l.marker.part, 0, ""}] = l.marker.part;
        }
    }
    bool partsOnly = false;
    if (whole.size() > room) {
        if (parts.empty() || parts.size() > room)
            return 0;
        partsOnly = true;
        for (std::vector<LineRef>& lines : slices)
            std::erase_if(lines, [](const LineRef& l) { return l.marker.part.empty(); });
    }
    std::map<std::string, int> styleOf;
    int style = firstStyle;
    for (const auto& [key, label] : partsOnly ? parts : whole) {
        if (label.size() >= kLabelSlot)
            return 0;
        if (styleOf.emplace(label, style).second) {
            info.labels[static_cast<std::size_t>(style)] = label;
            ++style;
        }
    }

    // Rewrite the lines, last first within each entry so offsets hold.
    parallel_for(sliceCount, threads, [&](std::size_t s) {
        const std::vector<LineRef>& lines = slices[s];
        for (std::size_t k = lines.size(); k-- > 0;) {
            const LineRef& l = lines[k];
            std::string& text = entries[l.entry].text;
            const std::string& label = partsOnly ? l.marker.part : l.marker.text;
            text[l.at + 1] = static_cast<char>('9' + styleOf.at(label));
            const std::size_t cut =
                partsOnly ? std::min(l.marker.part.size() + 1, l.marker.length) : l.marker.length;
            text.erase(l.at + 2, cut);
        }
    });
    return styleOf.size();
}

}  // namespace

std::size_t label_senses(std::vector<BookEntry>& entries, BookInfo& info, int firstStyle) {
    std::vector<char> explicitIn;
    const std::size_t labels = label_markers(entries, info, firstStyle, explicitIn);
    // The explicit markers that did not become labels stay in the text.
    if (std::find(explicitIn.begin(), explicitIn.end(), 1) != explicitIn.end())
        for (BookEntry& e : entries)
            std::replace(e.text.begin(), e.text.end(), kMarkerEnd, ' ');
    return labels;
}

}  // namespace quillon
