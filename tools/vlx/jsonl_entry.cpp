/*
 * Reads an entry's lines from JSON and adds them to a collector as colour-coded text.
 * read_json_entry_lines fills plain JsonEntryLine records through nested reader callbacks.
 * add_json_entry then converts labels and texts for the entry, builds ColourLine records from them
 * and encodes these in one go. Bad JSON stops the reading with an error, while label conflicts and
 * lost colours are just warned about.
 */
#include "tools/vlx/jsonl_entry.h"

#include "bookdata/book_file.h"
#include "tools/vlx/cli.h"
#include "tools/vlx/colour_codes.h"

namespace quillon {

namespace {

// A line's style is its escape pair's code byte, read as a signed byte,
// less '9'.
constexpr long kMinStyle = -128 - '9', kMaxStyle = 127 - '9', kNulStyle = -'9';

}  // namespace

Status read_json_entry_lines(JsonReader& r, std::vector<JsonEntryLine>& lines) {
    lines.clear();
    return r.array([&] {
        // The nested callbacks hold this reference; it stays valid because `lines` does not grow
        // again before the next element.
        JsonEntryLine& line = lines.emplace_back();
        return r.object([&](const std::string& key) {
            // Any style an escape pair can give, but the one whose code
            // byte would be a NUL.
            if (key == "style") {
                // With '9' being 57, the limits are -185 and 70, and the refused NUL style is -57.
                if (Status st = r.integer(line.style, kMinStyle, kMaxStyle); !st)
                    return st;
                if (line.style == kNulStyle)
                    return r.error("style " + std::to_string(kNulStyle) + " cannot be stored");
                return Status::ok();
            }
            if (key == "label")
                return r.string(line.label);
            // Unknown members must still be consumed, or the reader would stand at their value
            // instead of the next comma.
            if (key != "runs")
                return r.skip_value();
            return r.array([&] {
                auto& run = line.runs.emplace_back();
                return r.object([&](const std::string& k) {
                    if (k == "text")
                        return r.string(run.first);
                    if (k == "colour")
                        return r.integer(run.second, 0, 7);
                    return r.skip_value();
                });
            });
        });
    });
}

void add_json_entry(ImportCollector& collector, const std::string& headword,
                    const std::vector<JsonEntryLine>& lines, const std::string& where) {
    ImportCollector::Entry* entry = collector.entry(headword, where);
    if (!entry)
        return;
    std::vector<ColourLine> coded;
    for (const JsonEntryLine& line : lines) {
        const int style = static_cast<int>(line.style);
        std::string label = collector.convert(*entry, line.label);
        // A label that conflicts with an earlier one for the style costs a warning; the line
        // itself is still added.
        if (!collector.give_label(style, label))
            collector.warn(where + ": style " + std::to_string(style) + " is labelled '" +
                           line.label + "' here and otherwise before; the first label is kept");
        ColourLine& c = coded.emplace_back();
        c.style = style;
        for (const auto& [text, colour] : line.runs) {
            std::string t = collector.convert(*entry, text);
            // Braces in a run's text become round brackets before encoding: "{a}" turns into
            // "(a)".
            for (char& ch : t)
                if (ch == '{' || ch == '}')
                    ch = ch == '{' ? '(' : ')';
            c.runs.push_back({std::move(t), static_cast<int>(colour)});
        }
    }
    // An entry without lines still gets one headword line with no runs, so the encoder is not
    // given an empty list.
    if (coded.empty())
        coded.push_back({kHeadwordStyle, {}});
    std::size_t missed = 0;
    // The encoder counts into `missed`, so the check for a warning has to come after this call.
    collector.add_shaped(*entry, encode_colour_lines(coded, missed), TextShape::Formed);
    if (missed > 0)
        collector.warn(where + ": " + std::to_string(missed) +
                       " colour runs cannot be given their colours; they are shown in others");
}

}  // namespace quillon
