/*
 * Turns DSL dictionary source into entries of an ImportCollector, with a card's text under one
 * headword and its other keys pointing there. import_dsl_file loads the abbreviations found beside
 * the dictionary, then hands the dictionary's bytes to import_dsl, which walks the cards with a
 * DslReader. add_card picks the entry that takes the text, and CardWriter forms the lines against
 * that entry, so that conversion changes are counted there. A file that cannot be opened or read
 * ends the import with its status, while a card that cannot be used costs a warning and reading
 * goes on.
 */
#include "tools/vlx/import_dsl.h"

#include <filesystem>

#include "bookdata/book_file.h"
#include "tools/vlx/dict_data.h"
#include "tools/vlx/dsl_headword.h"
#include "tools/vlx/dsl_markup.h"
#include "tools/vlx/dsl_reader.h"
#include "tools/vlx/line_labels.h"

namespace quillon {

namespace {

// Put around label runs after their text is converted: alone, these bytes are not valid UTF-8 and
// could not go through the conversion.
constexpr char kBlueOpen = '\xB1', kBlueClose = '\xB2';

std::string where(const std::string& name, std::size_t line) {
    return name + ":" + std::to_string(line);
}

// Holds references only, so the collector and the abbreviations must outlive the writer.
class CardWriter {
  public:
    CardWriter(ImportCollector& collector, const DslAbbreviations& abbreviations)
        : collector_(collector), abbreviations_(abbreviations) {}

    // The entry text of card lines [from, to) of `card`, after a headword
    // line showing `shown`.
    std::string entry_text(ImportCollector::Entry& entry, const std::string& shown,
                           const DslCard& card, std::size_t from, std::size_t to,
                           std::string_view tilde) {
        std::string text;
        // Plain convert is enough here, since append_headword_line turns braces into parentheses
        // itself.
        append_headword_line(text, collector_.convert(entry, shown), "");
        for (std::size_t i = from; i < to; ++i) {
            std::string_view raw = card.body[i];
            // front() needs a character, so card body lines must not be empty.
            if (raw.front() == '@') {
                // A sub-card inside this one: its headword, as a reference.
                std::string_view sub = raw.substr(1);
                // A line of blanks gives npos, which min turns into the whole length; the closing
                // "@" is thus left empty and adds nothing.
                sub.remove_prefix(std::min(sub.size(), sub.find_first_not_of(" \t")));
                if (!sub.empty())
                    append_entry_line(
                        text, kTextStyle,
                        "{" + convert_plain(entry, parse_dsl_headword(sub).shown) + "}");
                continue;
            }
            DslLine line = parse_dsl_line(raw, tilde);
            collector_.summary().droppedMedia += line.media;
            std::string content;
            for (const DslRun& run : line.runs) {
                // Converted run by run, so that the braces and colour bytes added below are the
                // only codes in the line.
                std::string t = convert_plain(entry, run.text);
                if (run.kind == DslRunKind::Reference)
                    content += "{" + t + "}";
                else if (run.kind == DslRunKind::Label)
                    content += kBlueOpen + t + kBlueClose;
                else
                    content += t;
            }
            // Tested before the empty-content case, so a line with a label is written even when
            // nothing follows the label.
            if (!line.label.empty()) {
                append_labelled_line(text, collector_.convert(entry, expanded(line.label)),
                                     content);
            } else if (content.empty()) {
                continue;
            } else if (starts_with_sense_number(content)) {
                // The number is looked for before any indent is added, and a sense line gets none
                // whatever its margin.
                append_entry_line(text, kSenseStyle, content);
            } else {
                // Two spaces for each margin step past the first: margin 1 gives 0, margin 2 gives
                // 2, margin 3 gives 4. The test keeps the count from falling below zero.
                std::string indent(line.margin >= 2 ? 2 * (line.margin - 1) : 0, ' ');
                append_entry_line(text, kTextStyle, indent + content);
            }
        }
        return text;
    }

  private:
    // Text in code page 850 without colour codes of its own.
    std::string convert_plain(ImportCollector::Entry& entry, std::string_view utf8) {
        std::string t = collector_.convert(entry, utf8);
        for (char& c : t)
            if (c == '{' || c == '}')
                c = c == '{' ? '(' : ')';
        return t;
    }

    // An abbreviation written out, where the whole word fits a label.
    std::string expanded(const std::string& label) {
        auto found = abbreviations_.find(label);
        if (found == abbreviations_.end())
            return label;
        // This conversion only measures the word in code page bytes, which can be fewer than its
        // UTF-8 bytes. Its changes are not counted, because the caller converts the chosen text
        // again and counts them then.
        TextChanges ignored;
        return utf8_to_book(found->second, ignored).size() < kLabelSlot ? found->second : label;
    }

    ImportCollector& collector_;
    const DslAbbreviations& abbreviations_;
};

// Adds one card (or sub-card) as entries: the text under the first key
// that can be stored, "See {it}." under every other key.
void add_card(ImportCollector& collector, CardWriter& writer, const std::string& name,
              const DslCard& card, const std::vector<DslHeadword>& heads, std::size_t from,
              std::size_t to, std::size_t line) {
    std::vector<std::string> keys;
    std::string shown;
    for (const DslHeadword& h : heads) {
        if (h.keys.empty())
            continue;
        // A headword with several keys is shown once, and one without keys is not shown at all.
        shown += (shown.empty() ? "" : ", ") + h.shown;
        for (const std::string& k : h.keys)
            keys.push_back(k);
    }
    if (keys.empty()) {
        collector.warn(where(name, line) + ": a card without a headword; left out");
        return;
    }
    ImportCollector::Entry* main = nullptr;
    std::size_t k = 0;
    // Keys that cannot be stored are passed over; entry() has already warned about them. The loop
    // steps k once more after a hit, so the key in use is keys[k - 1]: if the first of three keys
    // fails and the second is stored, k is 2, and the loop below goes on with the third.
    for (; k < keys.size() && !main; ++k)
        main = collector.entry(keys[k], where(name, line));
    if (!main)
        return;
    collector.add_shaped(*main, writer.entry_text(*main, shown, card, from, to, keys[k - 1]),
                         TextShape::Formed);
    for (; k < keys.size(); ++k) {
        ImportCollector::Entry* other = collector.entry(keys[k], where(name, line));
        // Two keys can name the same entry, which must not get a line that points to itself.
        if (other && other != main)
            collector.add_see(*other, main->book.headword);
    }
}

}  // namespace

Status import_dsl(std::string_view bytes, const std::string& name,
                  const DslAbbreviations& abbreviations, ImportCollector& collector,
                  std::string& dictionaryName) {
    Result<DslReader> reader = DslReader::open(bytes, name);
    if (!reader)
        return reader.status();
    // Set before any card is read, so the name is known even when the source holds no cards.
    dictionaryName = reader->headers().name;
    CardWriter writer(collector, abbreviations);
    DslCard card;
    std::vector<std::string> warnings;
    while (reader->next(card, warnings)) {
        for (std::string& w : warnings)
            collector.warn(std::move(w));
        // Emptied so that strings already moved from are not passed on again.
        warnings.clear();
        if (card.badLine != 0) {
            collector.warn(where(name, card.badLine) +
                           ": not text in the file's encoding; the card is left out");
            continue;
        }
        std::vector<DslHeadword> heads;
        for (const std::string& h : card.headwords)
            heads.push_back(parse_dsl_headword(h));
        // Sub-cards: "@ headword" up to a line "@" or the card's end.
        std::size_t mainEnd = card.body.size();
        for (std::size_t i = 0; i < card.body.size(); ++i) {
            if (card.body[i].front() != '@' || card.body[i].size() < 2)
                continue;
            std::size_t end = i + 1;
            while (end < card.body.size() && card.body[end] != "@")
                ++end;
            std::string_view sub = std::string_view(card.body[i]).substr(1);
            // Sub-cards are added before their parent card, so where both use one headword the
            // sub-card's text comes first.
            add_card(collector, writer, name, card, {parse_dsl_headword(sub)}, i + 1, end,
                     card.bodyLines[i]);
            i = end;
        }
        add_card(collector, writer, name, card, heads, 0, mainEnd, card.line);
    }
    // The call that returns false may leave warnings too, and the loop body does not run for it.
    for (std::string& w : warnings)
        collector.warn(std::move(w));
    return Status::ok();
}

// The abbreviations are a DSL dictionary themselves: the headwords are the short forms, and the
// first body line with any text is the expansion.
Result<DslAbbreviations> read_dsl_abbreviations(std::string_view bytes, const std::string& name) {
    Result<DslReader> reader = DslReader::open(bytes, name);
    if (!reader)
        return reader.status();
    DslAbbreviations out;
    DslCard card;
    std::vector<std::string> warnings;
    while (reader->next(card, warnings)) {
        std::string expansion;
        for (const std::string& line : card.body) {
            expansion = dsl_plain_text(parse_dsl_line(line, ""));
            if (!expansion.empty())
                break;
        }
        if (card.badLine != 0 || expansion.empty())
            continue;
        for (const std::string& h : card.headwords)
            for (const std::string& key : parse_dsl_headword(h).keys)
                out.emplace(key, expansion);
    }
    return out;
}

namespace {

// NAME_abrv.dsl beside NAME.dsl or NAME.dsl.dz, plain or compressed.
std::string abbreviations_path(const std::string& path) {
    // ".dz" is taken off before ".dsl", so "x.dsl.dz" becomes "x.dsl" and then "x"; the other
    // order would stop at "x.dsl".
    std::string base = path;
    for (const char* ext : {".dz", ".dsl"})
        if (base.ends_with(ext))
            base.resize(base.size() - std::string_view(ext).size());
    // An abbreviations file imported as a dictionary does not look for one of its own.
    if (base.ends_with("_abrv"))
        return {};
    for (const std::string& candidate : {base + "_abrv.dsl", base + "_abrv.dsl.dz"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate;
    }
    return {};
}

}  // namespace

Status import_dsl_file(const std::string& path, ImportCollector& collector,
                       std::string& dictionaryName) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return Status::error("cannot read " + path + ": not a regular file",
                             StatusCode::CannotOpen);
    DslAbbreviations abbreviations;
    // Having no abbreviations file is fine, but one that is found and cannot be read fails the
    // whole import.
    if (std::string abrv = abbreviations_path(path); !abrv.empty()) {
        Result<std::unique_ptr<DictData>> data = open_dict_data(abrv);
        if (!data)
            return data.status();
        std::string_view bytes;
        if (Status s = (*data)->view(0, (*data)->size(), bytes); !s)
            return s;
        Result<DslAbbreviations> read = read_dsl_abbreviations(bytes, abrv);
        if (!read)
            return read.status();
        abbreviations = std::move(*read);
        collector.summary().bytesIn += std::filesystem::file_size(abrv, ec);
    }
    Result<std::unique_ptr<DictData>> data = open_dict_data(path);
    if (!data)
        return data.status();
    // The size on disk, so a compressed dictionary counts with its compressed bytes.
    collector.summary().bytesIn += std::filesystem::file_size(path, ec);
    std::string_view bytes;
    if (Status s = (*data)->view(0, (*data)->size(), bytes); !s)
        return s;
    // The bytes are a view into data, which must stay open until this call returns. The path
    // serves as the name in warnings.
    return import_dsl(bytes, path, abbreviations, collector, dictionaryName);
}

}  // namespace quillon
