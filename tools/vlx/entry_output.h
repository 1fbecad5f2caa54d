#pragma once
// How vlx prints an entry: as labelled lines of text (coloured on a
// terminal) or as one JSON object with the colour runs as the entry view
// cuts them.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class Book;

struct PrintedRun {
    std::string text;  // display code page, without colour codes
    int colour = 0;    // flags 1 red, 2 blue, 4 magenta
};

struct PrintedLine {
    int style = 0;
    std::string label;  // display code page
    std::vector<PrintedRun> runs;
};

struct PrintedEntry {
    std::int32_t entry = -1;
    std::string headword;  // code page 850, as the index gives it
    std::vector<PrintedLine> lines;
    // Set when the entry is longer than an entry window can hold and was
    // cut to what it shows.
    bool cut = false;
};

// Fills `entry.lines` with entry n of `book`: each text line with its style,
// its label and its colour runs as the entry view cuts them. False when the
// entry's text cannot be read.
bool read_entry_lines(Book& book, std::int32_t n, PrintedEntry& entry);

// `text` with JSON's escapes, in quotes.
std::string json_string(std::string_view utf8);

// One line per entry line: its label, a tab and its text. With `colour`,
// runs are wrapped in the terminal's colours: red wins over blue, blue over
// magenta, as the entry view draws them.
void print_entry_text(std::ostream& out, const PrintedEntry& entry, bool colour);
// {"entry":N,"headword":"...","lines":[{"style":S,"label":"...","runs":
// [{"text":"...","colour":C}]}]} and a newline.
void print_entry_json(std::ostream& out, const PrintedEntry& entry);

}  // namespace quillon
