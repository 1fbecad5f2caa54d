#pragma once
// JSON lines: one object per line, {"headword": "...", "text": "..."}; other
// members are ignored, blank lines skipped. The text is plain text; its line
// feeds separate entry lines. An object with "lines" in place of "text" is
// an entry as vlx entry --json prints it (jsonl_entry.h).

#include <string>
#include <string_view>

#include "bookdata/status.h"
#include "tools/vlx/import_book.h"
#include "tools/vlx/jsonl_entry.h"

namespace quillon {

struct JsonlRecord {
    std::string headword;  // UTF-8
    std::string text;      // UTF-8
    // The lines of an entry object of vlx entry --json, in place of "text".
    bool hasLines = false;
    std::vector<JsonEntryLine> lines;
};

// Parses one line. Errors say what was expected and at which column (from 1).
Result<JsonlRecord> parse_jsonl_record(std::string_view line);

// Adds every record to `collector`. Errors name the file, line and column.
Status import_jsonl(std::string_view file, const std::string& name, ImportCollector& collector);

}  // namespace quillon
