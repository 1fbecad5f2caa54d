/*
 * Turns a stream of JSON lines into dictionary entries. The reader cuts fixed-size chunks into
 * lines, carrying an unfinished line over to the next chunk, and parses each complete line on its
 * own; the resulting record is then laid out through EntryLines and handed to the collector, or
 * stored as a pointer if it is a redirect. A line that can't be used costs a warning and the
 * import goes on, while a failed read ends it. A separate check on text already in memory tells
 * from its first record whether it has this form.
 */
#include "tools/vlx/import_wiktionary.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "tools/vlx/import_lines.h"
#include "tools/vlx/json_value.h"

namespace quillon {

namespace {

// Forms listed on an entry's "Forms:" line at most.
constexpr std::size_t kMaxForms = 12;

// Tags of wiktextract's own bookkeeping, not of the word.
bool is_meta_tag(std::string_view tag) {
    // Used in two ways: one such tag on a form drops the whole form, while on a sense just the tag
    // is left out, so a sense tagged "form-of", "plural" shows "(plural)".
    return tag == "table-tags" || tag == "inflection-template" || tag == "class" ||
           tag == "no-gloss" || tag == "canonical" || tag == "form-of" || tag == "alt-of";
}

std::string joined_strings(const std::vector<JsonValue>& items, std::string_view separator,
                           bool skipMeta) {
    std::string out;
    for (const JsonValue& item : items) {
        // Skipped items are passed over before the separator is added, so they leave no stray ", "
        // behind.
        if (!item.is_string() || item.text.empty() || (skipMeta && is_meta_tag(item.text)))
            continue;
        out += (out.empty() ? "" : std::string(separator)) + item.text;
    }
    return out;
}

std::string part_of_speech(std::string_view pos) {
    std::string out(pos);
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

// The words of a list of {"word": ...} objects, at most kMaxForms.
std::vector<std::string> words_of(const std::vector<JsonValue>& items) {
    // The cap holds for each list by itself; words past the twelfth are dropped without a mark,
    // and repeated words are kept.
    std::vector<std::string> words;
    for (const JsonValue& item : items) {
        std::string_view word = item.string_member("word");
        if (!word.empty() && words.size() < kMaxForms)
            words.emplace_back(word);
    }
    return words;
}

// A gloss, the word a form or spelling of which it names ("plural of
// apple": form_of, alt_of) a reference.
void gloss(EntryLines& lines, std::string_view text, const JsonValue& sense) {
    // Words from form_of are tried before those from alt_of, and the first that fits becomes the
    // reference.
    std::vector<std::string> targets = words_of(sense.array_member("form_of"));
    for (const std::string& w : words_of(sense.array_member("alt_of")))
        targets.push_back(w);
    for (const std::string& target : targets) {
        // Searches from the end, where such glosses name the word. In "plural of apple" the target
        // is found at 10 and ends at 15, the text's size, so "plural of " is written as text and
        // "apple" as the reference.
        const std::size_t at = text.rfind(target);
        const std::size_t end = at + target.size();
        auto letter = [&](std::size_t i) {
            // isalnum needs a non-negative value, hence the unsigned char. Bytes from 0x80 up
            // belong to multi-byte UTF-8 characters and count as letters, so a match next to an
            // accented letter is not taken for a whole word.
            const auto c = static_cast<unsigned char>(text[i]);
            return std::isalnum(c) || c >= 0x80;
        };
        // The npos test must come first: at and end are no usable positions when nothing was
        // found. The other two reject a match inside a longer word, such as "cat" in "cats".
        if (at == std::string_view::npos || (at > 0 && letter(at - 1)) ||
            (end < text.size() && letter(end)))
            continue;
        lines.text(text.substr(0, at));
        lines.reference(target);
        lines.text(text.substr(end));
        return;
    }
    lines.text(text);
}

// The synonyms and antonyms of a sense or a word, as reference lines.
void relations(EntryLines& lines, const JsonValue& of) {
    lines.relation_line("syn", words_of(of.array_member("synonyms")));
    lines.relation_line("ant", words_of(of.array_member("antonyms")));
}

void add_record(const JsonValue& record, const std::string& where, ImportCollector& collector) {
    const std::string_view word = record.string_member("word");
    if (word.empty()) {
        const std::string_view title = record.string_member("title");
        const std::string_view target = record.string_member("redirect");
        // A record without a word is still useful as a redirect, but only with both its ends.
        if (title.empty() || target.empty()) {
            collector.warn(where + ": no \"word\"; left out");
            return;
        }
        if (ImportCollector::Entry* entry = collector.entry(title, where)) {
            bool storable = false;
            collector.add_see(*entry, ImportCollector::display_form(target, storable));
        }
        return;
    }
    ImportCollector::Entry* entry = collector.entry(word, where);
    if (!entry)
        return;
    EntryLines lines(collector, *entry);

    std::vector<std::string> ipa;
    for (const JsonValue& sound : record.array_member("sounds")) {
        std::string_view one = sound.string_member("ipa");
        // Keeps the first two different transcriptions.
        if (!one.empty() && ipa.size() < 2 && std::find(ipa.begin(), ipa.end(), one) == ipa.end())
            ipa.emplace_back(one);
    }
    for (std::size_t i = 0; i < ipa.size(); ++i)
        lines.headword_text((i ? ", " : "") + ipa[i]);

    if (std::string_view etymology = record.string_member("etymology_text"); !etymology.empty()) {
        lines.begin_line(kTextStyle);
        lines.text("Etymology: ");
        lines.text(etymology);
    }

    std::string forms;
    std::size_t listed = 0;
    for (const JsonValue& form : record.array_member("forms")) {
        const std::string_view text = form.string_member("form");
        const std::vector<JsonValue>& tags = form.array_member("tags");
        const bool meta = std::any_of(tags.begin(), tags.end(), [](const JsonValue& t) {
            return t.is_string() && is_meta_tag(t.text);
        });
        // Filtered before counting, so forms that aren't shown don't use up the limit.
        if (text.empty() || text == word || meta)
            continue;
        // Twelve forms are listed; a thirteenth that passes the filter adds ", ..." and ends the
        // loop.
        if (++listed > kMaxForms) {
            forms += ", ...";
            break;
        }
        std::string tagText = joined_strings(tags, ", ", true);
        forms += (forms.empty() ? "" : ", ") + std::string(text) +
                 (tagText.empty() ? "" : " (" + tagText + ")");
    }
    if (!forms.empty()) {
        lines.begin_line(kTextStyle);
        lines.text("Forms: " + forms);
    }

    const std::string part = part_of_speech(record.string_member("pos"));
    std::vector<const JsonValue*> senses;
    // Keeps the senses whose last gloss is a non-empty string. Choosing them before the loop below
    // gives numbers without gaps and lets that loop call back() on the glosses without checking
    // again.
    for (const JsonValue& sense : record.array_member("senses")) {
        const std::vector<JsonValue>& glosses = sense.array_member("glosses");
        if (!glosses.empty() && glosses.back().is_string() && !glosses.back().text.empty())
            senses.push_back(&sense);
    }
    for (std::size_t i = 0; i < senses.size(); ++i) {
        const JsonValue& sense = *senses[i];
        std::string marker = senses.size() > 1 ? std::to_string(i + 1) + "." : "";
        // The part of speech appears once, on the first sense: "noun 1." then "2.", or just "noun"
        // for a lone sense.
        if (i == 0 && !part.empty())
            marker = marker.empty() ? part : part + " " + marker;
        if (marker.empty())
            lines.begin_line(kTextStyle);
        else
            lines.begin_line(kSenseStyle, marker);
        std::string tags = joined_strings(sense.array_member("tags"), ", ", true);
        if (!tags.empty())
            lines.text("(" + tags + ") ");
        // Glosses run from the broader sense to this one; the last is its own.
        gloss(lines, sense.array_member("glosses").back().text, sense);
        for (const JsonValue& example : sense.array_member("examples")) {
            std::string text(example.string_member("text"));
            if (text.empty())
                continue;
            std::string_view translation = example.string_member("english");
            // "english" takes precedence; "translation" is read when it is empty.
            if (translation.empty())
                translation = example.string_member("translation");
            if (!translation.empty())
                text += " \xE2\x80\x94 " + std::string(translation);
            lines.begin_line(kExampleStyle);
            lines.blue(text);
        }
        relations(lines, sense);
    }
    // Without usable senses no marker has shown the part of speech yet, so it gets a line of its
    // own.
    if (senses.empty() && !part.empty()) {
        lines.begin_line(kSenseStyle, part);
    }
    // Relations of the word as a whole follow the senses, whose own relations were written under
    // each.
    relations(lines, record);
    collector.add_built(*entry, lines.take());
}

}  // namespace

bool looks_like_wiktionary(std::string_view jsonl) {
    if (jsonl.substr(0, 3) == "\xEF\xBB\xBF")
        jsonl.remove_prefix(3);
    while (!jsonl.empty()) {
        const std::size_t end = std::min(jsonl.find('\n'), jsonl.size());
        const std::string_view line = jsonl.substr(0, end);
        // The min covers a last line without a line end: for "{}" end is 2 and end + 1 would be 3,
        // past the view's size, which remove_prefix doesn't allow.
        jsonl.remove_prefix(std::min(jsonl.size(), end + 1));
        if (line.find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        Result<JsonValue> record = parse_json(line);
        // The first line that isn't blank decides. A parse failure stops at the first operand, so
        // the record is not touched.
        return record && record->kind == JsonValue::Kind::Object && !record->member("headword") &&
               record->member("word") && (record->member("pos") || record->member("senses"));
    }
    return false;
}

Status import_wiktionary(InputStream& input, ImportCollector& collector) {
    std::string buffer;
    std::size_t number = 0;
    bool skipping = false;  // the rest of a line too long to hold
    bool first = true;
    std::vector<char> chunk(1u << 16);
    auto line_done = [&](std::string_view line) {
        // Counted before the blank-line test, so the numbers in warnings match the lines of the
        // input.
        ++number;
        if (first) {
            first = false;
            if (line.substr(0, 3) == "\xEF\xBB\xBF")
                line.remove_prefix(3);
        }
        if (line.find_first_not_of(" \t\r") == std::string_view::npos)
            return;
        const std::string where = input.name() + ":" + std::to_string(number);
        Result<JsonValue> record = parse_json(line);
        if (!record) {
            collector.warn(where + ": " + record.status().message() + "; left out");
            return;
        }
        if (record->kind != JsonValue::Kind::Object) {
            collector.warn(where + ": not an object; left out");
            return;
        }
        add_record(*record, where, collector);
    };
    for (;;) {
        Result<std::size_t> n = input.read(chunk.data(), chunk.size());
        if (!n)
            return n.status();
        if (*n == 0)
            break;
        // A chunk may end in mid-line or hold many lines; the loop takes one piece per turn, up to
        // a line end or the end of the chunk.
        std::string_view data(chunk.data(), *n);
        while (!data.empty()) {
            const std::size_t end = data.find('\n');
            const std::string_view piece = data.substr(0, end);
            if (skipping) {
                // Only the end of the line is looked for.
            } else if (buffer.size() + piece.size() > kMaxWiktionaryLine) {
                // Tested before appending, so the buffer doesn't grow past the limit. number
                // counts finished lines, which makes the current one number + 1.
                collector.warn(input.name() + ":" + std::to_string(number + 1) +
                               ": a line longer than " + std::to_string(kMaxWiktionaryLine >> 20) +
                               " MiB; left out");
                buffer.clear();
                // clear() alone would keep the capacity, up to tens of MiB, for the rest of the
                // import.
                buffer.shrink_to_fit();
                skipping = true;
            } else {
                buffer.append(piece);
            }
            // No line end in this chunk: the buffer, or the skipping state, is carried over to the
            // next read.
            if (end == std::string_view::npos)
                break;
            if (skipping) {
                // line_done isn't called for a skipped line, so it is counted here; otherwise
                // later warnings would name the wrong line.
                ++number;
                skipping = false;
            } else {
                line_done(buffer);
            }
            buffer.clear();
            data.remove_prefix(end + 1);
        }
    }
    // The last line may lack a line end. If it was too long, its warning has already been given.
    if (!buffer.empty() && !skipping)
        line_done(buffer);
    return Status::ok();
}

}  // namespace quillon
