#pragma once
// JSON lines: one object per line, {"headword": "...", "text": "..."}; other
// members are ignored, blank lines skipped. The text is plain text; its line
// feeds separate entry lines.

#include <string>
#include <string_view>

#include "bookdata/status.h"
#include "tools/vlx/import_book.h"

namespace quillon {

struct JsonlRecord {
    std::string headword;  // UTF-8
    std::string text;      // UTF-8
};

// Parses one line. Errors say what was expected and at which column (from 1).
Result<JsonlRecord> parse_jsonl_record(std::string_view line);

// Adds every record to `collector`. Errors name the file, line and column.
Status import_jsonl(std::string_view file, const std::string& name, ImportCollector& collector);

}  // namespace quillon
