/*
 * Turns one book entry into PrintedLine and PrintedRun records and writes them as terminal text or
 * as a JSON object. read_entry_lines gets the colour runs from cut_to_view_limits and copies the
 * stretch of text behind each run, so the printers never go back to the book. Both printers
 * convert strings to UTF-8 only as they write; until then the records hold the book's own
 * encodings.
 */
#include "tools/vlx/entry_output.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>

#include "bookdata/book.h"
#include "bookdata/codepage.h"
#include "entryview/core/text_model.h"
#include "tools/vlx/cli.h"

namespace quillon {

// Appends to entry.lines without clearing it, so pass a fresh entry. On failure the entry is left
// untouched.
bool read_entry_lines(Book& book, std::int32_t n, PrintedEntry& entry) {
    std::optional<NewText> text = build_new_text(book.text(), n);
    if (!text)
        return false;
    StyleTable runs;
    entry.cut = cut_to_view_limits(*text, runs);
    const InfoBlock& info = book.info();
    for (const TextLine& line : text->Lines) {
        // One record per text line, in order, so that run.line below indexes entry.lines and
        // text->Lines alike. A style outside the label table leaves the label empty.
        PrintedLine& p = entry.lines.emplace_back();
        p.style = line.style;
        if (line.style >= 0 && line.style < kLabelCount)
            p.label = info.labels[line.style];
    }
    for (const StyleRun& run : runs.styles) {
        if (run.line < 0 || run.line >= static_cast<int>(entry.lines.size()))
            continue;
        const std::string& t = text->Lines[run.line].text;
        // substr throws when its start lies past the end, hence the clamp; such a run becomes an
        // empty string.
        entry.lines[run.line].runs.push_back(
            {t.substr(std::min<std::size_t>(run.start, t.size()), run.length), run.colour});
    }
    return true;
}

std::string json_string(std::string_view utf8) {
    std::string out = "\"";
    for (char ch : utf8) {
        // Without the cast, bytes of 0x80 and above would be negative where char is signed and
        // would be escaped as control characters.
        auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out.push_back(ch);
        }
    }
    out.push_back('"');
    return out;
}

namespace {

// The first flag that matches wins: 6 (blue and magenta) gives blue. Null means no colour, and
// then no reset is written either.
const char* terminal_colour(int colour) {
    if (colour & 1)
        return "\x1b[31m";
    if (colour & 2)
        return "\x1b[34m";
    if (colour & 4)
        return "\x1b[35m";
    return nullptr;
}

}  // namespace

void print_entry_text(std::ostream& out, const PrintedEntry& entry, bool colour) {
    for (const PrintedLine& line : entry.lines) {
        out << display_to_utf8(line.label) << '\t';
        for (const PrintedRun& run : line.runs) {
            const char* start = colour ? terminal_colour(run.colour) : nullptr;
            if (start)
                out << start;
            out << display_to_utf8(run.text);
            if (start)
                out << "\x1b[0m";
        }
        out << '\n';
    }
}

// Control characters inside strings are escaped, so the object stays on one line, which the JSON
// lines export relies on. The colour is written as the raw flags, combinations included.
void print_entry_json(std::ostream& out, const PrintedEntry& entry) {
    out << "{\"entry\":" << entry.entry
        << ",\"headword\":" << json_string(book_to_utf8(entry.headword)) << ",\"lines\":[";
    for (std::size_t i = 0; i < entry.lines.size(); ++i) {
        const PrintedLine& line = entry.lines[i];
        out << (i ? "," : "") << "{\"style\":" << line.style
            << ",\"label\":" << json_string(display_to_utf8(line.label)) << ",\"runs\":[";
        for (std::size_t j = 0; j < line.runs.size(); ++j) {
            const PrintedRun& run = line.runs[j];
            out << (j ? "," : "") << "{\"text\":" << json_string(display_to_utf8(run.text))
                << ",\"colour\":" << run.colour << "}";
        }
        out << "]}";
    }
    out << "]}\n";
}

}  // namespace quillon
