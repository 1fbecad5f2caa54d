/*
 * Collects an entry's text in three buffers: the rest of the headword line, the line now open, and
 * the finished lines. While no line is open, text, references and blue stretches go to the
 * headword line, and that is so again after end_line, so a new body line needs begin_line first.
 * Every source piece passes through convert before it is joined on. take closes the open line,
 * puts the buffers together and empties them.
 */
#include "tools/vlx/import_lines.h"

#include "bookdata/book_file.h"
#include "tools/vlx/sense_labels.h"

namespace quillon {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void trim_end(std::string& s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
}

}  // namespace

// White space and braces are replaced while the text is still UTF-8. Going byte by byte is sound
// because bytes of multi-byte characters never equal ASCII ones. "a \n {b}" becomes "a (b)".
std::string EntryLines::convert(std::string_view utf8) {
    std::string spaced;
    spaced.reserve(utf8.size());
    for (char c : utf8) {
        if (is_space(c)) {
            if (spaced.empty() || spaced.back() != ' ')
                spaced.push_back(' ');
        } else {
            spaced.push_back(c == '{' ? '(' : c == '}' ? ')' : c);
        }
    }
    return collector_.convert(entry_, spaced);
}

void EntryLines::append(std::string_view cp850) {
    append_to(open_ ? line_ : headwordRest_, cp850);
}

// Adds no space of its own, unlike reference and blue: "run" then "ning" gives "running", while
// "run " then " fast" gives "run fast".
void EntryLines::append_to(std::string& target, std::string_view cp850) {
    // One space between pieces, none at the start of a line.
    if (target.empty() || target.back() == ' ' || target.back() == '\xB1' || target.back() == '{') {
        while (!cp850.empty() && cp850.front() == ' ')
            cp850.remove_prefix(1);
    }
    target.append(cp850);
}

void EntryLines::headword_text(std::string_view utf8) {
    std::string piece = convert(utf8);
    // Pieces apart by a space, but for the commas of a list.
    if (!headwordRest_.empty() && headwordRest_.back() != ' ' && !piece.empty() &&
        piece.front() != ',' && piece.front() != ' ')
        headwordRest_.push_back(' ');
    append_to(headwordRest_, piece);
}

void EntryLines::begin_line(int style, std::string_view marker) {
    end_line();
    open_ = true;
    style_ = style;
    marker_ = convert(marker);
    while (!marker_.empty() && marker_.back() == ' ')
        marker_.pop_back();
    while (!marker_.empty() && marker_.front() == ' ')
        marker_.erase(0, 1);
}

void EntryLines::text(std::string_view utf8) {
    append(convert(utf8));
}

void EntryLines::reference(std::string_view utf8) {
    std::string target = convert(utf8);
    while (!target.empty() && target.front() == ' ')
        target.erase(0, 1);
    trim_end(target);
    if (target.empty())
        return;
    std::string& line = open_ ? line_ : headwordRest_;
    // No space goes in after "(" or the code that opens a blue stretch, so the reference sits
    // directly against them.
    if (!line.empty() && line.back() != ' ' && line.back() != '(' && line.back() != '\xB1')
        line.push_back(' ');
    line += "{" + target + "}";
}

void EntryLines::blue(std::string_view utf8) {
    std::string text = convert(utf8);
    std::string& line = open_ ? line_ : headwordRest_;
    if (!line.empty() && line.back() != ' ' && !text.empty() && text.front() != ' ')
        line.push_back(' ');
    line += "\xB1" + text + "\xB2";
}

bool EntryLines::line_has_text() const {
    return (open_ ? line_ : headwordRest_).find_first_not_of(' ') != std::string::npos;
}

void EntryLines::end_line() {
    if (!open_)
        return;
    open_ = false;
    trim_end(line_);
    while (!line_.empty() && line_.front() == ' ')
        line_.erase(0, 1);
    // A blue stretch with no text leaves just its two codes, which would otherwise keep an empty
    // line alive.
    if (line_ == "\xB1\xB2")
        line_.clear();
    if (!line_.empty() || !marker_.empty()) {
        int style = style_;
        // The automatic style looks at the line's text alone; the marker has no part in the
        // choice.
        if (style == kAutoStyle)
            style = starts_with_sense_number(line_) ? kSenseStyle : kTextStyle;
        // Only a sense line has the label column, and the marker must be shorter than the slot.
        // Any other marker is written as ordinary text before the line.
        if (!marker_.empty() && marker_.size() < kLabelSlot && style == kSenseStyle)
            append_entry_line(lines_, style, marker_ + kMarkerEnd + line_);
        else if (!marker_.empty())
            append_entry_line(lines_, style, marker_ + " " + line_);
        else
            append_entry_line(lines_, style, line_);
    }
    line_.clear();
    marker_.clear();
}

void EntryLines::relation_line(std::string_view type, const std::vector<std::string>& targets) {
    if (targets.empty())
        return;
    begin_line(kTextStyle);
    text(type == "syn" ? "Synonym: " : type == "ant" ? "Antonym: " : "See also: ");
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // The comma joins the reference before it and reference adds the space after it, giving
        // "See also: {a}, {b}".
        if (i > 0)
            text(",");
        reference(targets[i]);
    }
    end_line();
}

std::string EntryLines::take() {
    end_line();
    trim_end(headwordRest_);
    std::string rest;
    // A list that goes on with a comma follows the headword directly; anything else is set apart
    // by a space.
    if (!headwordRest_.empty())
        rest = (headwordRest_.front() == ',' ? "" : " ") + headwordRest_;
    std::string out;
    append_headword_line(out, entry_.book.headword, rest);
    out += lines_;
    headwordRest_.clear();
    lines_.clear();
    return out;
}

void add_keyed_entry(ImportCollector& collector, ImportCollector::Entry& entry,
                     std::string_view text, const std::vector<std::string>& keys,
                     const std::string& where) {
    collector.add_built(entry, text);
    // Copied before more entries are requested, so the loop does not depend on `entry` staying
    // where it is.
    const std::string headword = entry.book.headword;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        ImportCollector::Entry* other = collector.entry(keys[i], where);
        // Another key can end up with the same headword as the entry, which must not refer to
        // itself.
        if (other && other->book.headword != headword)
            collector.add_see(*other, headword);
    }
}

}  // namespace quillon
