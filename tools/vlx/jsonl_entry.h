#pragma once
// The entry objects that `vlx entry --json` prints, read back by vlx
// import jsonl: {"headword": "...", "lines": [{"style": S, "label": "...",
// "runs": [{"text": "...", "colour": C}]}]}. Each line keeps its style and
// each style its label; the runs keep their colours (colour_codes.h). A
// style may be any that an escape pair gives (-185 to 70, but -57, whose
// code byte is NUL); only 0 to 65 have labels.

#include <string>
#include <vector>

#include "bookdata/status.h"
#include "tools/vlx/import_book.h"
#include "tools/vlx/json_reader.h"

namespace quillon {

struct JsonEntryLine {
    long style = 0;
    std::string label;                               // UTF-8
    std::vector<std::pair<std::string, long>> runs;  // UTF-8 text, colour
};

// Reads the value of "lines"; other members of the objects are skipped.
Status read_json_entry_lines(JsonReader& r, std::vector<JsonEntryLine>& lines);

// Adds the entry to `collector` under `headword`, giving each style its
// label (the first a style is given; another one is warned about, naming
// `where`).
void add_json_entry(ImportCollector& collector, const std::string& headword,
                    const std::vector<JsonEntryLine>& lines, const std::string& where);

}  // namespace quillon
