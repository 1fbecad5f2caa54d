/*
 * Collects dictionary entries from importers, shapes their texts into the book's line format and
 * writes the finished book. An importer asks the collector for an entry by headword and adds text
 * or see lines to it; these grow one string per entry, while the entry's line and run counts are
 * checked against fixed limits. Once an entry is cut it is marked full and takes no more text.
 * Twins that differ in case must be merged before the entries are taken, since taking them empties
 * the collector. The last step takes the entries itself, labels the senses, builds the book,
 * writes it and prints the counts.
 */
#include "tools/vlx/import_book.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "bookdata/book_language.h"
#include "bookdata/key_encoding.h"
#include "bookdata/parallel_for.h"
#include "tools/vlx/cli.h"
#include "tools/vlx/line_labels.h"
#include "tools/vlx/output_file.h"
#include "tools/vlx/sense_labels.h"

namespace quillon {

namespace {

// Starts each line of an entry's text and is followed by one style byte. Counting these bytes
// therefore counts lines, and code that walks a text must step over the byte after it.
constexpr char kEscape = 0x1B;
constexpr std::size_t kMaxWarnings = 10;
// Measured after conversion to the display code page, where a character is one byte, so bytes and
// characters are the same number here.
constexpr std::size_t kTitleBytes = 19;
// A line this long was most likely wrapped by the program that wrote the
// source, so the next line continues it.
constexpr std::size_t kWrappedLineLength = 55;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}

// Strips spaces only; tabs and newlines stay, so callers that can meet them turn them into spaces
// themselves.
std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The sign must follow the word directly: "Note: x" matches "Note", while "Notes: x" and a bare
// "Note" do not.
bool starts_with_word(std::string_view s, std::string_view word) {
    return s.size() > word.size() && s.substr(0, word.size()) == word &&
           (s[word.size()] == ':' || s[word.size()] == '.');
}

char fold_ascii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// Compares without regard to ASCII case, so "Apple pie" begins with "apple"; bytes outside ASCII
// must be equal. An empty headword matches nothing.
bool text_begins_with_headword(std::string_view text, std::string_view headword) {
    if (headword.empty() || text.size() < headword.size())
        return false;
    for (std::size_t i = 0; i < headword.size(); ++i)
        if (fold_ascii(text[i]) != fold_ascii(headword[i]))
            return false;
    // The headword must end at a word boundary: "apple" not in "applesauce".
    if (text.size() == headword.size())
        return true;
    // A byte from 0x80 up counts as part of the word, so an accented letter right after the
    // headword rules out a match. The casts keep a negative char from reaching isalnum.
    char next = text[headword.size()];
    return !(std::isalnum(static_cast<unsigned char>(next)) ||
             static_cast<unsigned char>(next) >= 0x80);
}

namespace {

// Gives "1 entry", "2 entries" and "0 headwords"; only the last word of the noun is changed, as in
// "3 media files".
std::string counted(std::uint64_t n, std::string_view noun) {
    std::string word(noun);
    if (n != 1)
        word = word.ends_with('y') ? word.substr(0, word.size() - 1) + "ies" : word + "s";
    return with_commas(n) + " " + word;
}

}  // namespace

// Splits a long text into several lines, each with its own escape pair, and returns how many it
// wrote so that callers can keep their line count. The loop tests at its end, so an empty text
// still gives one empty line, which is how blank lines are made.
std::size_t append_entry_line(std::string& entryText, int style, std::string_view text) {
    std::size_t lines = 0;
    do {
        std::string_view piece = text;
        if (piece.size() > kMaxImportedLine) {
            // The search may find a space just past the limit, which leaves a piece of exactly the
            // full length. With no space, or one only at the very start, the text is cut in
            // mid-word; a cut at 0 would put out an empty line.
            std::size_t cut = piece.rfind(' ', kMaxImportedLine);
            if (cut == std::string_view::npos || cut == 0)
                cut = kMaxImportedLine;
            piece = piece.substr(0, cut);
        }
        entryText.push_back(kEscape);
        entryText.push_back(static_cast<char>('9' + style));
        entryText.append(piece);
        ++lines;
        text.remove_prefix(piece.size());
        // Spaces at the break are dropped, so the next line starts with text and trailing spaces
        // do not make a further line.
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
    } while (!text.empty());
    return lines;
}

// The headword stands between the 0x02 pair and a closing brace, with the rest of the line after
// it. Braces inside the headword become parentheses, since a brace there would end the stretch
// early: "a{b}" is written as "a(b)".
std::size_t append_headword_line(std::string& entryText, std::string_view headword,
                                 std::string_view rest) {
    // The literal is in two parts because "\x021" would be read as one hex escape that swallows
    // the digit.
    std::string line =
        "\x02"
        "1";
    for (char c : headword)
        line.push_back(c == '{' ? '(' : c == '}' ? ')' : c);
    line.push_back('}');
    line.append(rest);
    return append_entry_line(entryText, kHeadwordStyle, line);
}

// Takes one to three digits, an optional small letter, then a sign that is followed by a space or
// the end. "2a. x" and "n 1: x" pass; "1984. x" has too many digits, and in "3.5 cm" a digit
// follows the point.
bool starts_with_sense_number(std::string_view p) {
    std::size_t i = 0;
    // WordNet: a part of speech before the number ("n 1:", "adj 2:").
    static constexpr std::string_view kParts[] = {"n ", "v ", "adj ", "adv ", "a ", "s "};
    for (std::string_view part : kParts) {
        // The digit must follow the part of speech at once, so a text that merely begins with "a "
        // is not taken for a numbered sense.
        if (p.substr(0, part.size()) == part && part.size() < p.size() &&
            is_digit(p[part.size()])) {
            i = part.size();
            break;
        }
    }
    std::size_t digits = i;
    while (digits < p.size() && is_digit(p[digits]))
        ++digits;
    if (digits == i || digits - i > 3 || digits >= p.size())
        return false;
    // The letter is skipped only when something follows it, which keeps the read of the next byte
    // inside the text. "2a" alone fails because its letter is then taken as the sign.
    if (is_lower(p[digits]) && digits + 1 < p.size())  // "2a."
        ++digits;
    char after = p[digits];
    return (after == '.' || after == ':' || after == ')') &&
           (digits + 1 == p.size() || p[digits + 1] == ' ');
}

// Tells whether a source line opens something of its own, such as a sense or a note. Such a line
// is not joined to the one before, however long that one was.
bool starts_with_marker(std::string_view p) {
    if (starts_with_sense_number(p))
        return true;
    // "(a) ", "b) "
    if (p.size() >= 4 && p[0] == '(' && is_lower(p[1]) && p[2] == ')' && p[3] == ' ')
        return true;
    if (p.size() >= 3 && is_lower(p[0]) && p[1] == ')' && p[2] == ' ')
        return true;
    // Both "Example" and "Examples" are needed, since the match wants the colon or point right
    // after the word.
    static constexpr std::string_view kWords[] = {"Syn",      "Note",    "Usage",    "Ant",
                                                  "See also", "Example", "Examples", "Also"};
    for (std::string_view w : kWords)
        if (starts_with_word(p, w))
            return true;
    return p.size() >= 2 && (p[0] == '-' || p[0] == '*' || p[0] == '\xFA') && p[1] == ' ';
}

// Writes a headword line and then the paragraphs, and returns the number of lines added. Formed
// text already has its escape pairs and goes in untouched, so its lines are counted by their
// escapes. For the other shapes the source is first split into paragraphs, because whether a line
// joins the one before depends on indent, blank lines and length.
std::size_t append_shaped_text(std::string& entryText, std::string_view headword,
                               std::string_view text, TextShape shape) {
    if (shape == TextShape::Formed) {
        entryText.append(text);
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), kEscape));
    }
    // Only Wrapped joins source lines; the other shapes that reach this point keep one paragraph
    // per source line. Lines also does not look for the headword in the text and gets a separate
    // headword line.
    const bool wrapped = shape == TextShape::Wrapped;
    const bool headed = shape != TextShape::Lines;
    struct Paragraph {
        std::string text;
        std::size_t indent = 0;
        bool blankBefore = false;
    };
    std::vector<Paragraph> paragraphs;
    bool blank = false;
    std::size_t lastLength = 0;
    std::size_t pos = 0;
    // The test includes the end position, so a text that ends in a newline gives one last empty
    // line, which adds no paragraph.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        while (!raw.empty() && raw.back() == ' ')
            raw.remove_suffix(1);
        std::size_t indent = 0;
        while (indent < raw.size() && raw[indent] == ' ')
            ++indent;
        std::string_view content = raw.substr(indent);
        if (content.empty()) {
            // Blank lines before the first paragraph are forgotten, and several in a row count as
            // one. Trailing ones vanish because no paragraph follows to carry the flag.
            blank = !paragraphs.empty();
            continue;
        }
        // A short bracketed line such as "[Obs.]" belongs to the text above it, so it is joined
        // even after a short line or at a smaller indent.
        bool citation = content.front() == '[' && content.back() == ']' && content.size() <= 30;
        // After a 60-byte line at indent 2, a line at indent 4 is joined; after a 40-byte line it
        // starts a new paragraph, as does a line at indent 0. A blank line or a marker prevents
        // joining in each case.
        bool continues =
            wrapped && !paragraphs.empty() && !blank && !starts_with_marker(content) &&
            (citation || (indent >= paragraphs.back().indent && lastLength >= kWrappedLineLength));
        if (continues) {
            paragraphs.back().text.push_back(' ');
            paragraphs.back().text.append(content);
        } else {
            paragraphs.push_back({std::string(content), indent, blank});
        }
        blank = false;
        // This is the length of the last source line with its indent, not that of the joined
        // paragraph, since wrapping is judged line by line.
        lastLength = raw.size();
    }

    std::size_t lines = 0;
    std::size_t first = 0;
    // When the text opens with the headword, that part of the text is marked instead of adding a
    // second copy. The text's own capitals are kept: headword "apple" with "Apple n." marks
    // "Apple" and leaves " n." after it.
    if (headed && !paragraphs.empty() && text_begins_with_headword(paragraphs[0].text, headword)) {
        std::string_view line = paragraphs[0].text;
        lines += append_headword_line(entryText, line.substr(0, headword.size()),
                                      line.substr(headword.size()));
        first = 1;
    } else {
        lines += append_headword_line(entryText, headword, "");
    }
    for (std::size_t i = first; i < paragraphs.size(); ++i) {
        const Paragraph& p = paragraphs[i];
        // No empty line comes straight after the headword line, even if the source had one there.
        if (p.blankBefore && i > first)
            lines += append_entry_line(entryText, kTextStyle, "");
        int style = starts_with_sense_number(p.text) ? kSenseStyle : kTextStyle;
        lines += append_entry_line(entryText, style, p.text);
    }
    return lines;
}

// Braces in the target become parentheses, as braces enclose the target in the line: "a{b}" gives
// "See {a(b)}.".
std::size_t append_see_line(std::string& entryText, std::string_view target) {
    std::string line = "See {";
    for (char c : target)
        line.push_back(c == '{' ? '(' : c == '}' ? ')' : c);
    line += "}.";
    return append_entry_line(entryText, kTextStyle, line);
}

namespace {

// Line breaks become spaces before the trim, so one at either end goes away with the other outer
// spaces.
std::string display_of(std::string_view headword, TextChanges& changes) {
    std::string converted = utf8_to_book(headword, changes);
    for (char& c : converted)
        if (c == '\n')
            c = ' ';
    return std::string(trim(converted));
}

// The key must decode to the very same bytes, so a headword that the encoding would alter is
// refused rather than stored under another spelling. The length is tested first, before any key is
// built.
bool can_store(const std::string& display) {
    if (display.empty() || display.size() > kMaxImportedHeadword)
        return false;
    std::string key = encode_key_v1(display);
    return !key.empty() && key.find('\n') == std::string::npos && decode_key_v1(key) == display;
}

}  // namespace

// The conversion changes are thrown away, so asking for the form of a headword leaves the summary
// counts as they were.
std::string ImportCollector::display_form(std::string_view headword, bool& storable) {
    TextChanges ignored;
    std::string display = display_of(headword, ignored);
    storable = can_store(display);
    return display;
}

// Uses no state of the collector, so headwords can be prepared apart from the call to entry() that
// records them. The changes travel along and are counted there.
ImportCollector::Headword ImportCollector::headword_of(std::string_view headword) {
    Headword h;
    h.display = display_of(headword, h.changes);
    h.storable = can_store(h.display);
    return h;
}

ImportCollector::Entry* ImportCollector::entry(std::string_view headword,
                                               const std::string& where) {
    return entry(headword_of(headword), where);
}

// Returns the entry for a headword, made on first sight, or null when the headword cannot be
// stored. Each call counts one source entry, even for a repeated or refused headword. A repeated
// headword gets the same entry, which keeps the place where it was first seen.
ImportCollector::Entry* ImportCollector::entry(const Headword& headword, const std::string& where) {
    const std::string& display = headword.display;
    const TextChanges& changes = headword.changes;
    ++summary_.sourceEntries;
    // A headword the index cannot keep as written is left out of the book
    // rather than failing the whole import. No entry has such a headword.
    if (display.size() > kMaxImportedHeadword) {
        ++summary_.skippedHeadwords;
        warn(where + ": a headword of " + with_commas(display.size()) + " bytes, more than " +
             std::to_string(kMaxImportedHeadword) + "; left out");
        return nullptr;
    }
    if (!headword.storable) {
        ++summary_.skippedHeadwords;
        warn(where +
             (display.empty() ? ": an empty headword"
                              : ": headword '" + book_to_utf8(display) + "'") +
             " cannot be stored; left out");
        return nullptr;
    }
    // Counted only now, so changes in a headword that was left out do not show up in the summary.
    summary_.changes.transliterated += changes.transliterated;
    summary_.changes.lost += changes.lost;
    // Entry n is held as n + 1; 0 is a headword seen first.
    std::uint32_t& number = byHeadword_.at(display);
    if (number != 0) {
        Entry& e = entries_[number - 1];
        e.changed = e.changed || changes.any();
        return &e;
    }
    number = static_cast<std::uint32_t>(entries_.size() + 1);
    Entry& e = entries_.emplace_back();
    e.book.headword = display;
    e.where = where;
    e.changed = changes.any();
    return &e;
}

// Text conversion goes through an entry so that the entry is marked as changed; take_entries()
// later counts it once, however many of its texts were altered.
std::string ImportCollector::convert(Entry& entry, std::string_view text) {
    TextChanges changes;
    std::string out = utf8_to_book(text, changes);
    count_changes(entry, changes);
    return out;
}

void ImportCollector::count_changes(Entry& entry, const TextChanges& changes) {
    summary_.changes.transliterated += changes.transliterated;
    summary_.changes.lost += changes.lost;
    entry.changed = entry.changed || changes.any();
}

namespace {

// Where the text of an entry must end so that it holds at most
// kMaxImportedLines lines and kMaxImportedRuns colour runs, counted from
// `from`; npos when it fits whole.
std::size_t entry_cut(std::string_view text, std::size_t from, std::size_t lines,
                      std::size_t runs) {
    for (std::size_t i = from; i < text.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (c == kEscape) {
            if (++lines > kMaxImportedLines || ++runs > kMaxImportedRuns)
                return i;
            // Steps over the style byte, which must not be taken for one of the signs below.
            ++i;
        } else if (c == 0x02 || c == '{' || c == '}' || c == 0xB1 || c == 0xB2) {
            if (++runs > kMaxImportedRuns) {
                // Cut at the line's start, so no line is left open.
                std::size_t line = text.rfind(kEscape, i);
                // If the line began before `from`, it belongs to the earlier text, so the cut
                // falls at `from` and drops only what was added.
                return line == std::string_view::npos || line < from ? from : line;
            }
            if (c == 0x02)
                ++i;
        }
    }
    return std::string_view::npos;
}

// Must count the same signs as entry_cut, since this count decides whether a cut is looked for.
// The headword line of "apple" has three: the escape, the 0x02 and the closing brace. "See
// {apple}." in one line also has three: the escape and two braces.
std::size_t count_runs(std::string_view text) {
    std::size_t runs = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        runs += c == kEscape || c == 0x02 || c == '{' || c == '}' || c == 0xB1 || c == 0xB2;
        if (c == kEscape || c == 0x02)
            ++i;
    }
    return runs;
}

}  // namespace

void ImportCollector::add_shaped(Entry& entry, std::string_view text, TextShape shape) {
    if (entry.full)
        return;
    // A text far beyond what an entry can show is cut before it is shaped.
    if (text.size() > kMaxImportedBytes)
        text = text.substr(0, kMaxImportedBytes);
    // Marks an entry with a text of its own, as opposed to one that holds only see lines;
    // merge_case_twins() relies on this.
    entry.ownText = true;
    const std::size_t before = entry.book.text.size();
    const std::size_t linesBefore = entry.lines;
    add_shaped_whole(entry, text, shape);
    check_added(entry, before, linesBefore);
}

// Takes text that already has its escape pairs, the headword line first. An entry that has lines
// already gets only what follows that headword line.
void ImportCollector::add_built(Entry& entry, std::string_view entryText) {
    if (entry.full || entryText.empty())
        return;
    // Cuts at the start of a line, so the last line kept is whole and no escape is parted from its
    // style byte.
    if (entryText.size() > kMaxImportedBytes)
        entryText = entryText.substr(0, entryText.rfind(kEscape, kMaxImportedBytes));
    entry.ownText = true;
    const std::size_t before = entry.book.text.size();
    const std::size_t linesBefore = entry.lines;
    if (entry.lines > 0) {
        // One headword line, and an empty line between the definitions.
        const std::size_t afterHeadword = entryText.find(kEscape, 1);
        if (afterHeadword == std::string_view::npos)
            return;
        entry.lines += append_entry_line(entry.book.text, kTextStyle, "");
        entryText.remove_prefix(afterHeadword);
    }
    entry.book.text.append(entryText);
    for (char c : entryText)
        entry.lines += c == kEscape;
    check_added(entry, before, linesBefore);
}

// Expects the run count from before the addition, while the text already holds the new part; only
// that part is scanned. The runs are added once it is known to fit.
void ImportCollector::check_added(Entry& entry, std::size_t before, std::size_t linesBefore) {
    std::size_t cut = entry_cut(entry.book.text, before, linesBefore, entry.runs);
    if (cut == std::string::npos) {
        entry.runs += count_runs(std::string_view(entry.book.text).substr(before));
        return;
    }
    cut_entry(entry, cut);
}

// Works without touching the collector, so a text can be shaped apart from its entry and handed to
// add_shaped() later. The lines and runs come along, which spares a second pass over the text.
ImportCollector::Shaped ImportCollector::shape(std::string_view headword, std::string_view text,
                                               TextShape shape) {
    if (text.size() > kMaxImportedBytes)
        text = text.substr(0, kMaxImportedBytes);
    Shaped out;
    out.lines = append_shaped_text(out.text, headword, text, shape);
    out.runs = count_runs(out.text);
    out.text.shrink_to_fit();
    return out;
}

// Takes over the string when the entry is empty and otherwise appends it whole, its headword line
// included.
void ImportCollector::add_shaped(Entry& entry, Shaped&& shaped) {
    if (entry.full)
        return;
    entry.ownText = true;
    const std::size_t before = entry.book.text.size();
    const std::size_t linesBefore = entry.lines;
    if (entry.book.text.empty())
        entry.book.text = std::move(shaped.text);
    else
        entry.book.text.append(shaped.text);
    entry.lines += shaped.lines;
    // Each line starts with an escape pair, so the counts tell whether the
    // entry still fits, and only one that does not is searched for the cut.
    if (entry.lines <= kMaxImportedLines && entry.runs + shaped.runs <= kMaxImportedRuns) {
        entry.runs += shaped.runs;
        return;
    }
    cut_entry(entry, entry_cut(entry.book.text, before, linesBefore, entry.runs));
}

// The cut must be a real position, as resize() would throw on npos. The flag blocks later
// additions, so the entry is counted and warned about once; the line count is set to the limit
// rather than counted again.
void ImportCollector::cut_entry(Entry& entry, std::size_t cut) {
    entry.book.text.resize(cut);
    entry.full = true;
    entry.lines = kMaxImportedLines;
    ++summary_.truncatedEntries;
    warn(entry.where + ": entry '" + book_to_utf8(entry.book.headword) + "' is longer than " +
         with_commas(kMaxImportedLines) + " lines or " + with_commas(kMaxImportedRuns) +
         " colour stretches; the rest is left out");
}

// For Lines the headword line holds nothing but the headword, so a second one can go. A Wrapped
// text may carry part of its definition on that line and is therefore appended whole.
void ImportCollector::add_shaped_whole(Entry& entry, std::string_view text, TextShape shape) {
    if ((shape == TextShape::Lines || shape == TextShape::Formed) && entry.lines > 0) {
        // A second definition of the same headword: one headword line, and
        // an empty line between the definitions.
        std::string shaped;
        append_shaped_text(shaped, entry.book.headword, text, shape);
        std::size_t afterHeadword = shaped.find(kEscape, 1);
        entry.lines += append_entry_line(entry.book.text, kTextStyle, "");
        // Without a second line in the shaped text, only the empty line is added.
        if (afterHeadword != std::string::npos) {
            std::string_view rest(shaped);
            rest.remove_prefix(afterHeadword);
            entry.book.text.append(rest);
            for (char c : rest)
                entry.lines += c == kEscape;
        }
        return;
    }
    entry.lines += append_shaped_text(entry.book.text, entry.book.headword, text, shape);
}

// Does not mark the entry as having its own text, so an entry with see lines alone can still be
// folded into a twin. Room for two lines is asked because the headword line may have to be written
// first. A see line that does not fit is dropped without a warning.
void ImportCollector::add_see(Entry& entry, std::string_view target) {
    if (entry.full || entry.lines + 2 > kMaxImportedLines || entry.runs + 4 > kMaxImportedRuns)
        return;
    std::size_t before = entry.book.text.size();
    if (entry.lines == 0)
        entry.lines += append_headword_line(entry.book.text, entry.book.headword, "");
    entry.lines += append_see_line(entry.book.text, target);
    entry.runs += count_runs(std::string_view(entry.book.text).substr(before));
}

namespace {

// Code page 850's capitals and their small letters.
constexpr std::pair<std::uint8_t, std::uint8_t> kBookCasePairs[] = {
    {0x80, 0x87}, {0x9A, 0x81}, {0x90, 0x82}, {0xB6, 0xA0}, {0x8E, 0x84}, {0xB7, 0x85},
    {0x8F, 0x86}, {0xD2, 0x88}, {0xD3, 0x89}, {0xD4, 0x8A}, {0xD8, 0x8B}, {0xD7, 0x8C},
    {0xDE, 0x8D}, {0x92, 0x91}, {0xE2, 0x93}, {0x99, 0x94}, {0xE3, 0x95}, {0xEA, 0x96},
    {0xEB, 0x97}, {0x9D, 0x9B}, {0xD6, 0xA1}, {0xE0, 0xA2}, {0xE9, 0xA3}, {0xA5, 0xA4},
    {0xC7, 0xC6}, {0xE5, 0xE4}, {0xD1, 0xD0}, {0xE8, 0xE7}, {0xED, 0xEC}, {0xB5, 0xA0},
};

// Maps each byte to itself, with ASCII capitals lowered, and then lays the accented pairs over
// that, so any byte value can be looked up.
struct CaseTable {
    std::uint8_t lower[256];
    CaseTable() {
        for (int b = 0; b < 256; ++b)
            lower[b] = static_cast<std::uint8_t>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
        for (auto [capital, small] : kBookCasePairs)
            lower[capital] = small;
    }
};

std::string fold_case(std::string_view s) {
    // Built on first use; C++ makes this initialization safe when several threads fold headwords
    // at once.
    static const CaseTable table;
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(table.lower[static_cast<std::uint8_t>(c)]);
    return out;
}

}  // namespace

// Folds see-only entries into the twin that has text. If "Polish" has a definition and "polish"
// only says "See {Polish}.", the second is dropped; a see line to another headword moves to
// "Polish". A folded entry is only flagged here and is skipped by take_entries().
void ImportCollector::merge_case_twins() {
    // Twins are chained in source order: first[k] heads the chain of the
    // k-th distinct folded headword, next[i] follows entry i.
    constexpr std::uint32_t kEnd = 0xFFFFFFFFu;
    const std::size_t n = entries_.size();
    std::vector<std::string> folded(n);
    // Each run writes its own 4096 slots, so the threads share no element: 5000 entries make two
    // runs, 0 to 4095 and 4096 to 4999.
    parallel_for((n + 4095) / 4096, worker_threads(n / 16384, 8), [&](std::size_t run) {
        for (std::size_t i = run * 4096; i < std::min(n, (run + 1) * 4096); ++i)
            folded[i] = fold_case(entries_[i].book.headword);
    });
    // The keys are views into `folded`, so that vector must not change while the map is in use.
    std::unordered_map<std::string_view, std::uint32_t> chainOf;
    chainOf.reserve(n);
    std::vector<std::uint32_t> first, last, next(n, kEnd);
    for (std::size_t i = 0; i < n; ++i) {
        // The next free chain number is offered each time and kept only when the folded headword
        // is new.
        auto [it, fresh] = chainOf.try_emplace(folded[i], static_cast<std::uint32_t>(first.size()));
        if (fresh) {
            first.push_back(static_cast<std::uint32_t>(i));
            last.push_back(static_cast<std::uint32_t>(i));
        } else {
            // Linking at the tail keeps source order. For entries 0, 2 and 5 with one folded form,
            // first is 0, next[0] is 2, next[2] is 5 and next[5] stays kEnd.
            next[last[it->second]] = static_cast<std::uint32_t>(i);
            last[it->second] = static_cast<std::uint32_t>(i);
        }
    }
    for (std::size_t k = 0; k < first.size(); ++k) {
        if (next[first[k]] == kEnd)
            continue;
        // The first twin with its own text receives the lines. Where no twin has any, the whole
        // chain is left as it is.
        Entry* real = nullptr;
        for (std::uint32_t i = first[k]; i != kEnd; i = next[i])
            if (entries_[i].ownText) {
                real = &entries_[i];
                break;
            }
        if (!real)
            continue;
        const std::string self = "See {" + real->book.headword + "}.";
        for (std::uint32_t i = first[k]; i != kEnd; i = next[i]) {
            Entry& stub = entries_[i];
            // Twins that have their own text stay separate entries, as their definitions may
            // differ.
            if (stub.ownText)
                continue;
            // The stub's lines after its headword line, each an escape pair
            // and its text.
            std::string_view text = stub.book.text;
            std::size_t at = text.find(kEscape, 1);
            while (at != std::string_view::npos) {
                std::size_t lineEnd = text.find(kEscape, at + 2);
                std::string_view line = text.substr(
                    at + 2, (lineEnd == std::string_view::npos ? text.size() : lineEnd) - at - 2);
                // A line that points at the receiving entry would lead nowhere, and one whose text
                // is already in that entry would be a repeat.
                if (line != self && real->book.text.find(line) == std::string::npos)
                    add_see_line_text(*real, line);
                at = lineEnd;
            }
            stub.merged = true;
        }
    }
}

// Takes the line without its escape pair, which is written anew. When the entry has no room, the
// line is left out without a warning.
void ImportCollector::add_see_line_text(Entry& entry, std::string_view line) {
    if (entry.full || entry.lines + 1 > kMaxImportedLines || entry.runs + 3 > kMaxImportedRuns)
        return;
    entry.lines += append_entry_line(entry.book.text, kTextStyle, line);
    entry.runs += 3;
}

// The first label given to a style stands; false means that a later call gave a different one. A
// style out of range is ignored and reported as true. The separate flags let an empty label count
// as given.
bool ImportCollector::give_label(int style, const std::string& label) {
    if (style < 0 || style >= static_cast<int>(labelGiven_.size()))
        return true;
    if (!givenLabels_)
        givenLabels_.emplace();
    auto at = static_cast<std::size_t>(style);
    if (!labelGiven_[at]) {
        labelGiven_[at] = true;
        (*givenLabels_)[at] = label;
        return true;
    }
    return (*givenLabels_)[at] == label;
}

// Moves the entries out in source order, without the merged ones, and leaves the collector empty.
// The changed headwords are counted here, so the summary is complete only after this call.
std::vector<BookEntry> ImportCollector::take_entries() {
    // Texts grew line by line; what they will not use is given back, on
    // several threads for a large book.
    constexpr std::size_t kRun = 4096;
    const std::size_t n = entries_.size();
    parallel_for((n + kRun - 1) / kRun, worker_threads(n / (4 * kRun), 16), [&](std::size_t run) {
        for (std::size_t i = run * kRun; i < std::min(n, (run + 1) * kRun); ++i)
            entries_[i].book.text.shrink_to_fit();
    });
    std::vector<BookEntry> out;
    out.reserve(entries_.size());
    for (Entry& e : entries_) {
        if (e.merged)
            continue;
        if (e.changed)
            ++summary_.headwordsAffected;
        out.push_back(std::move(e.book));
    }
    // The map holds numbers of entries, so both are emptied together.
    entries_.clear();
    byHeadword_ = HeadwordMap();
    return out;
}

// Messages past the tenth are dropped; the counts in the summary still include what they were
// about.
void ImportCollector::warn(std::string message) {
    if (summary_.warnings.size() < kMaxWarnings)
        summary_.warnings.push_back(std::move(message));
}

namespace {

std::vector<std::string> words_of(std::string_view s) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ')
            ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ')
            ++j;
        if (j > i)
            words.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

// Puts single spaces between the words, so runs of spaces in a name are gone as well.
std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// "v.0.48", "0.4.1", "1.9-fd1", "ver.", "(2006)", "(r)", "3.0".
bool is_version_word(std::string_view w) {
    std::string lower;
    for (char c : w)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (lower == "ver." || lower == "version" || lower == "edition" || lower == "(r)")
        return true;
    std::string_view v = lower;
    // Takes off the brackets, so "(2006)" is judged as "2006".
    if (v.size() >= 2 && v.front() == '(' && v.back() == ')')
        v = v.substr(1, v.size() - 2);
    // Drops "v." or a "v" before a digit: "v.0.48" becomes "0.48" and "v2" becomes "2". A bare
    // "v." leaves nothing and is refused below.
    if (v.substr(0, 2) == "v." || (v.size() > 1 && v[0] == 'v' && is_digit(v[1])))
        v.remove_prefix(v[1] == '.' ? 2 : 1);
    return !v.empty() && is_digit(v[0]) && std::all_of(v.begin(), v.end(), [](char c) {
        return is_digit(c) || c == '.' || c == '-' || is_lower(c);
    });
}

bool is_common_word(std::string_view w) {
    // Written in small letters and in the display code page, as the name has been converted before
    // its words are compared.
    static constexpr std::string_view kCommon[] = {
        "the",     "a",          "an",       "of",   "and",          "for",
        "to",      "dictionary", "database", "dict", "dictionnaire", "w\x94rterbuch",
        "lexicon", "de",         "online"};
    std::string lower;
    for (char c : w)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    for (std::string_view c : kCommon)
        if (lower == c)
            return true;
    return false;
}

}  // namespace

// Each shortening step runs only while the title is too long. "The Dictionary of Sea Birds 2.1"
// has 31 bytes, 27 without the version, and becomes "Sea Birds" without the common words.
std::string import_title(std::string_view dictionaryName, std::string_view fallback) {
    TextChanges ignored;
    std::string name(trim(utf8_to_book(dictionaryName, ignored)));
    for (char& c : name)
        if (c == '\n' || c == '\t')
            c = ' ';
    // The name as it is, then without version numbers, then without common
    // words, then its first words that fit.
    std::vector<std::string> words = words_of(name);
    std::string title = joined(words);
    if (title.size() > kTitleBytes) {
        std::erase_if(words, [](const std::string& w) { return is_version_word(w); });
        title = joined(words);
    }
    if (title.size() > kTitleBytes) {
        // Works on a copy, so a name made up only of common words keeps them.
        std::vector<std::string> kept = words;
        std::erase_if(kept, [](const std::string& w) { return is_common_word(w); });
        if (!kept.empty())
            words = kept;
        title = joined(words);
    }
    // Stops at one word; if that alone is too long, the fallback is used instead of half a word.
    while (title.size() > kTitleBytes && words.size() > 1) {
        words.pop_back();
        title = joined(words);
    }
    if (!title.empty() && title.size() <= kTitleBytes)
        return title;
    title = std::string(trim(utf8_to_book(fallback, ignored)));
    if (title.size() > kTitleBytes)
        title.resize(kTitleBytes);
    return title;
}

// Returns an exit code, with warnings and errors going to `err` and the result line to `out`. The
// title is checked before the entries are taken, so a bad one leaves the collector untouched.
int finish_import(const std::string& command, ImportCollector& collector,
                  const std::string& defaultTitle, const ImportOptions& options, std::ostream& out,
                  std::ostream& err) {
    const std::string name = "vlx import " + command;
    BookInfo info;
    if (options.title.empty()) {
        info.title = defaultTitle;
    } else {
        TextChanges changes;
        info.title = utf8_to_book(options.title, changes);
        // A title given by the user must convert without any change, whereas a default title is
        // used as it comes. The length is taken after conversion, so an accented letter that the
        // code page has counts as one.
        if (changes.any() || info.title.size() > kTitleBytes || info.title.empty()) {
            err << name << ": --title must be 1 to 19 characters of code page 850\n";
            return kExitUsage;
        }
    }
    if (info.title.empty())
        info.title = "Imported";
    if (!options.language.empty())
        store_language(options.language, info.fourWords);

    // Must come before the summary is printed, because taking the entries also counts the changed
    // headwords.
    std::vector<BookEntry> entries = collector.take_entries();
    ImportSummary& summary = collector.summary();
    std::size_t labels = 0;
    // Labels given by the importer are used as they are. Otherwise line labels are placed first
    // and sense labels take the styles after them: with two placed, they start at
    // kFirstMarkerStyle + 2.
    if (const auto& given = collector.given_labels()) {
        info.labels = *given;
        for (std::size_t s = kHeadwordStyle; s < given->size(); ++s)
            labels += !(*given)[s].empty();
    } else {
        const std::size_t placed = place_line_labels(entries, info);
        labels = placed + label_senses(entries, info, kFirstMarkerStyle + static_cast<int>(placed));
    }
    // Printed before the check for an empty book, so the user sees why headwords were left out.
    for (const std::string& w : summary.warnings)
        err << name << ": warning: " << w << "\n";
    if (entries.empty()) {
        err << name << ": no entries to import\n";
        return kExitDamaged;
    }

    BookWriterOptions writerOptions = options.writer;
    // Progress is shown only on a terminal, as its control codes would clutter a redirected log.
    // The callback holds references to `err` and `name`, which both outlive the write.
    bool progress = is_terminal(err);
    if (progress)
        writerOptions.progress = [&err, &name](std::string_view stage) {
            // Clears the line and ends with a carriage return, so the next stage overwrites this
            // one.
            err << "\x1b[2K" << name << ": " << stage << "...\r" << std::flush;
        };
    BookStats stats;
    // The entries are moved away here; the result line takes its headword count from the stats.
    Result<std::vector<std::uint8_t>> book =
        write_book(info, std::move(entries), writerOptions, &stats);
    if (progress)
        err << "\x1b[2K" << std::flush;
    if (!book) {
        err << name << ": " << book_to_utf8(book.status().message()) << "\n";
        return kExitNotFound;
    }
    // Reached only when the whole book has been built, so a failed build does not get as far as
    // replacing the output.
    if (Status s = write_file_replacing(options.output, *book); !s) {
        err << name << ": " << s.message() << "\n";
        return kExitNotFound;
    }
    // Source entries include repeated and refused headwords, so their number can be higher than
    // that of the headwords.
    out << options.output << ": " << with_commas(summary.sourceEntries) << " entries, "
        << with_commas(stats.headwords) << " headwords, " << with_commas(summary.bytesIn)
        << " bytes in, " << with_commas(stats.bookBytes) << " bytes; "
        << counted(summary.changes.transliterated, "character") << " transliterated, "
        << with_commas(summary.changes.lost) << " lost, in "
        << counted(summary.headwordsAffected, "headword") << "; " << counted(labels, "label")
        << " for senses";
    // Losses are mentioned only when there are some, which keeps the usual result line short.
    if (summary.skippedHeadwords > 0)
        out << "; " << counted(summary.skippedHeadwords, "headword") << " left out";
    if (summary.truncatedEntries > 0)
        out << "; " << counted(summary.truncatedEntries, "entry") << " cut short";
    if (summary.droppedMedia > 0)
        out << "; " << counted(summary.droppedMedia, "media file") << " left out";
    out << "\n";
    return kExitOk;
}

}  // namespace quillon
