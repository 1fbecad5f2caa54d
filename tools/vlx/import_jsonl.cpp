/*
 * Reads a JSON lines dictionary one line at a time and passes each record to the collector. Each
 * line is parsed completely before anything from it is added. A record with entry lines goes to
 * add_json_entry, and one with plain text is converted against its entry and added as lines. The
 * first bad line ends the import, with the records before it already in the collector.
 */
#include "tools/vlx/import_jsonl.h"

#include <algorithm>

#include "bookdata/codepage.h"
#include "tools/vlx/json_reader.h"

namespace quillon {

Result<JsonlRecord> parse_jsonl_record(std::string_view line) {
    JsonReader r(line);
    JsonlRecord record;
    // Presence is tracked apart from the strings, so a member given as "" still counts as present.
    bool haveHeadword = false, haveText = false;
    Status read = r.object([&](const std::string& key) {
        if (key == "headword" || key == "text") {
            if (r.peek() != '"')
                return r.error("\"" + key + "\" must be a string");
            (key == "headword" ? haveHeadword : haveText) = true;
            return r.string(key == "headword" ? record.headword : record.text);
        }
        if (key == "lines") {
            record.hasLines = true;
            return read_json_entry_lines(r, record.lines);
        }
        // The value must be consumed even when unused, or the reader would not stand at the next
        // member.
        return r.skip_value();
    });
    if (!read)
        return read;
    r.skip_space();
    if (!r.at_end())
        return r.error("more after the object");
    if (!haveHeadword)
        return Status::error("no \"headword\"");
    if (!haveText && !record.hasLines)
        return Status::error("no \"text\"");
    return record;
}

Status import_jsonl(std::string_view file, const std::string& name, ImportCollector& collector) {
    std::size_t pos = 0, number = 0;
    if (file.substr(0, 3) == "\xEF\xBB\xBF")
        pos = 3;
    while (pos < file.size()) {
        // A last line without a line feed ends at the file size; pos then becomes size + 1 and the
        // loop stops.
        std::size_t end = std::min(file.find('\n', pos), file.size());
        std::string_view line = file.substr(pos, end - pos);
        pos = end + 1;
        // Counted before the blank check, so that error messages give the line's number in the
        // file.
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        const std::string where = name + ":" + std::to_string(number);
        Result<JsonlRecord> record = parse_jsonl_record(line);
        if (!record)
            return Status::error(where + ": " + record.status().message());
        if (record->hasLines) {
            add_json_entry(collector, record->headword, record->lines, where);
            continue;
        }
        ImportCollector::Entry* entry = collector.entry(record->headword, where);
        if (!entry)
            continue;
        std::string text = collector.convert(*entry, record->text);
        collector.add_shaped(*entry, text, TextShape::Lines);
    }
    return Status::ok();
}

}  // namespace quillon
