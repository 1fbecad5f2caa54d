/*
 * Reads the UTF-8 text source of a book, a block of header settings followed by entries, and turns
 * it into a BookSource whose texts are code page 850 bytes. Parser::run splits the text into lines
 * and hands them to header_line until the first '@' line, then to entry_text_line; both pass their
 * text through convert, which resolves escapes and maps characters. The first error ends the parse
 * with the file name and a line number, while warnings and the count of replaced characters gather
 * in the result. stored_entry_text goes the other way from the parsed lines, joining them into the
 * byte form with a style escape before each one.
 */
#include "tools/vlx/book_source.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <set>

#include "bookdata/book_language.h"
#include "bookdata/codepage.h"

namespace quillon {
namespace {

// Bounds both text styles and label numbers. stored_entry_text adds 0x39 to a style, so the style
// byte runs from 0x39 to 0x7A.
constexpr int kMaxStyle = 65;
// Starts each line in the stored text, which is why convert refuses this byte inside entry text.
constexpr char kEscape = 0x1B;
constexpr char kColourCode = 0x02;

std::string_view trim_right(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string_view trim_left(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    return trim_left(trim_right(s));
}

std::string code_point_name(char32_t c) {
    char buf[16];
    // Pads to at least four digits, as in U+0416. The buffer has room for "U+", eight digits and
    // the terminator.
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// What a piece of source text is: the markup escapes are allowed only in
// entry text; headwords and header values take plain characters, "\\" and
// "\xHH".
enum class TextKind { Header, Headword, Entry };

class Parser {
  public:
    Parser(std::string_view text, const std::string& fileName, bool lossy)
        : text_(text), fileName_(fileName), lossy_(lossy) {}

    // To be called once per Parser, because success moves the collected source out.
    Result<BookSource> run();

  private:
    Status fail(const std::string& what) const {
        return Status::error(fileName_ + ":" + std::to_string(lineNumber_) + ": " + what);
    }
    // For a fault that shows only after later lines have been read, when lineNumber_ has already
    // moved on.
    Status fail_at(int line, const std::string& what) const {
        return Status::error(fileName_ + ":" + std::to_string(line) + ": " + what);
    }
    void warn(const std::string& what) {
        source_.warnings.push_back(fileName_ + ":" + std::to_string(lineNumber_) + ": " + what);
    }

    // Converts UTF-8 source text with its escapes to code page 850 bytes.
    std::optional<std::string> convert(std::string_view raw, TextKind kind, Status& error);
    Status header_line(std::string_view line);
    Status entry_text_line(std::string_view line);
    Status finish_entry();

    std::string_view text_;
    // A reference, like the view above it: the caller's name and text must outlive the parser.
    const std::string& fileName_;
    bool lossy_;
    int lineNumber_ = 0;
    BookSource source_;
    // Set by the first '@' line and never cleared, so header settings cannot follow an entry.
    bool inEntries_ = false;
    std::set<std::string> seenKeys_;
    // Line number of the current entry's first text line, kept for the check in finish_entry.
    int firstTextLine_ = 0;
};

// On failure returns nothing and fills in error; on success error is left alone. Callers trim the
// text first, so blanks at either end survive only when written as \x20.
std::optional<std::string> Parser::convert(std::string_view raw, TextKind kind, Status& error) {
    std::string out;
    std::size_t pos = 0;
    while (pos < raw.size()) {
        if (raw[pos] == '\\') {
            if (pos + 1 >= raw.size()) {
                error = fail("a backslash ends the line; write \\\\ for a backslash");
                return std::nullopt;
            }
            char c = raw[pos + 1];
            pos += 2;
            if (c == '\\') {
                out.push_back('\\');
                continue;
            }
            if (c == 'x') {
                // A missing digit at the end of the text counts as a bad one, so nothing is read
                // past the end.
                int hi = pos < raw.size() ? hex_value(raw[pos]) : -1;
                int lo = pos + 1 < raw.size() ? hex_value(raw[pos + 1]) : -1;
                if (hi < 0 || lo < 0) {
                    error = fail("\\x needs two hexadecimal digits");
                    return std::nullopt;
                }
                pos += 2;
                // "\xB1" gives 11 * 16 + 1 = 177. The byte is stored as it is, without the code
                // page mapping and without counting as a replaced character.
                int b = hi * 16 + lo;
                if (b == 0) {
                    error = fail("\\x00: a book cannot hold a NUL byte");
                    return std::nullopt;
                }
                if (kind == TextKind::Entry && b == 0x1B) {
                    error = fail("\\x1B is the line escape of the book; start a new line instead");
                    return std::nullopt;
                }
                if (kind == TextKind::Headword && b < 0x20) {
                    error = fail("a headword cannot hold a byte below 0x20");
                    return std::nullopt;
                }
                out.push_back(static_cast<char>(b));
                continue;
            }
            if (kind == TextKind::Entry) {
                // "\1" becomes two bytes, 0x02 and the digit '1'. There is no "\3": like other
                // unlisted characters it leaves the switch and ends in the unknown escape error.
                // Each continue goes on with the outer loop.
                switch (c) {
                    case '0':
                    case '1':
                    case '2':
                    case '4':
                        out.push_back(kColourCode);
                        out.push_back(c);
                        continue;
                    case '(':
                        out.push_back(static_cast<char>(0xB1));
                        continue;
                    case ')':
                        out.push_back(static_cast<char>(0xB2));
                        continue;
                    default:
                        break;
                }
            }
            error = fail(std::string("unknown escape \\") + c);
            return std::nullopt;
        }
        std::size_t start = pos;
        char32_t c = next_utf8(raw, pos);
        // U+FFFD is also what the decoder gives for bad input, so the source bytes are compared:
        // EF BB BF is no match, but EF BF BD is the character itself and passes on to the mapping.
        if (c == 0xFFFD && raw.substr(start, pos - start) != "\xEF\xBF\xBD") {
            error = fail("malformed UTF-8");
            return std::nullopt;
        }
        // This includes a tab between words; tabs are accepted only where the line is trimmed or
        // split.
        if (c < 0x20) {
            error = fail("control character " + code_point_name(c) + " in the text");
            return std::nullopt;
        }
        int b = unicode_to_book(c);
        if (b < 0) {
            if (!lossy_) {
                error = fail("character " + code_point_name(c) + " (" +
                             std::string(raw.substr(start, pos - start)) +
                             ") is not in code page 850; --lossy stores it as '?'");
                return std::nullopt;
            }
            // Counted once per character, not per source byte, so a three-byte character becomes a
            // single '?'.
            ++source_.replacedChars;
            b = '?';
        }
        out.push_back(static_cast<char>(b));
    }
    return out;
}

// Numbers, the language and the rule flag are stored in their own branch. Text settings only
// choose a target and a byte limit there and share the conversion at the end. The line must not be
// empty; run skips blank ones.
Status Parser::header_line(std::string_view line) {
    // The first colon splits the line, so "title: A: B" has the value "A: B".
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || line.front() == ' ' || line.front() == '\t')
        return fail("expected a header setting 'KEY: VALUE' or an entry '@ HEADWORD'");
    std::string_view key = trim(line.substr(0, colon));
    std::string_view raw = trim(line.substr(colon + 1));
    BookInfo& info = source_.info;

    int label = -1;
    std::size_t limit = 0;
    std::string* target = nullptr;
    if (key == "title") {
        limit = 19, target = &info.title;
    } else if (key == "field-1" || key == "field-2" || key == "field-3") {
        // "field-3" gives '3' - '1' = 2, the one field with the larger limit.
        int n = key.back() - '1';
        limit = n == 2 ? 79 : 31, target = &info.fields[n];
    } else if (key == "word-a" || key == "word-b") {
        int base = 10;
        std::string_view digits = raw;
        if (digits.starts_with("0x") || digits.starts_with("0X"))
            base = 16, digits.remove_prefix(2);
        unsigned value = 0;
        // Parsing must use up all the digits, so "12a" fails, and so does a bare "0x", which
        // leaves none. "0x1F" is read as 31. A minus sign is refused because the value is
        // unsigned.
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
            value > 0xFFFF)
            return fail(std::string(key) + ": expected a number from 0 to 65535");
        (key == "word-a" ? info.wordA : info.wordB) = static_cast<std::uint16_t>(value);
    } else if (key == "language") {
        std::optional<std::string> tag = normal_language_tag(raw);
        if (!tag)
            return fail("language: expected a language tag such as fr or en_GB");
        store_language(*tag, info.fourWords);
    } else if (key == "double-rule") {
        if (raw == "yes")
            info.doubleRule = true;
        else if (raw == "no")
            info.doubleRule = false;
        else
            return fail("double-rule: expected yes or no");
    } else if (key.starts_with("label ") || key.starts_with("label\t")) {
        // Six characters are "label" and its separator; further blanks are trimmed.
        std::string_view digits = trim(key.substr(6));
        int n = -1;
        // Read as a signed number, so "-1" parses and is then turned away by the range test.
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || n < 0 ||
            n > kMaxStyle)
            return fail(std::string(key) + ": the label number must be 0 to 65");
        label = n, limit = 19, target = &info.labels[n];
    } else {
        return fail("unknown header setting '" + std::string(key) + "'");
    }
    // Runs after the branches, so a repeated number or flag has already been stored, but the error
    // discards the whole source.
    if (!seenKeys_.insert(std::string(key)).second)
        return fail(std::string(key) + " is set twice");
    if (!target)
        return Status::ok();

    Status error;
    std::optional<std::string> value = convert(raw, TextKind::Header, error);
    if (!value)
        return error;
    // The limit counts converted bytes: an "é" takes two bytes in the source and one here.
    if (value->size() > limit)
        return fail(std::string(key) + ": " + std::to_string(value->size()) +
                    " bytes in code page 850, at most " + std::to_string(limit));
    if (key == "title" && value->empty())
        return fail("title: the title cannot be empty");
    // label is still -1 for other settings, which skips this. The byte is made unsigned so that
    // values above 0x7F compare correctly. It only warns, and the label is stored in full.
    if (label >= 8 && !value->empty()) {
        auto last = static_cast<std::uint8_t>(value->back());
        if ((last > 0x7F || last <= 0x20) && last != 0xB3 && last != 0xBA)
            warn(std::string(key) +
                 ": the reader cuts a trailing space or non-ASCII character "
                 "off labels 8 to 65");
    }
    *target = std::move(*value);
    return Status::ok();
}

// Needs an open entry, which run ensures by calling it only after an '@' line.
Status Parser::entry_text_line(std::string_view line) {
    SourceEntry& entry = source_.entries.back();
    Status error;
    if (line.front() == ' ' || line.front() == '\t') {
        if (entry.lines.empty())
            return fail("a continuation line needs a text line 'STYLE: TEXT' before it");
        std::optional<std::string> more = convert(trim(line), TextKind::Entry, error);
        if (!more)
            return error;
        std::string& text = entry.lines.back().text;
        // "0: one" followed by an indented "two" gives "one two". No space is added when either
        // side is empty.
        if (!text.empty() && !more->empty())
            text.push_back(' ');
        text += *more;
        return Status::ok();
    }
    std::size_t digits = 0;
    // Three digits are taken so that "100:" reaches the clearer range error; a fourth digit fails
    // the colon test.
    while (digits < line.size() && digits < 3 && line[digits] >= '0' && line[digits] <= '9')
        ++digits;
    if (digits == 0 || digits >= line.size() || line[digits] != ':')
        return fail("expected a text line 'STYLE: TEXT' (STYLE 0 to 65) or an entry '@ HEADWORD'");
    int style = 0;
    std::from_chars(line.data(), line.data() + digits, style);
    if (style > kMaxStyle)
        return fail("style " + std::to_string(style) + ": a style is 0 to 65");
    // The text may be empty: "3:" adds an empty line of style 3.
    std::optional<std::string> text =
        convert(trim(line.substr(digits + 1)), TextKind::Entry, error);
    if (!text)
        return error;
    if (entry.lines.empty())
        firstTextLine_ = lineNumber_;
    entry.lines.push_back(SourceLine{style, std::move(*text)});
    return Status::ok();
}

// Called when the next '@' or the end of the text closes an entry. It cannot be checked earlier,
// since a continuation may still fill an empty first line and further lines may or may not follow.
Status Parser::finish_entry() {
    if (source_.entries.empty())
        return Status::ok();
    const SourceEntry& entry = source_.entries.back();
    // Escape pairs before any text only set the style of line 0, so an empty
    // first line in front of others would vanish from the book.
    if (entry.lines.size() > 1 && entry.lines.front().text.empty())
        return fail_at(firstTextLine_,
                       "the first line of an entry cannot be empty when more lines follow");
    return Status::ok();
}

Result<BookSource> Parser::run() {
    std::size_t pos = 0;
    if (text_.starts_with("\xEF\xBB\xBF"))  // a byte-order mark some editors write
        pos = 3;
    while (pos < text_.size()) {
        std::size_t end = text_.find('\n', pos);
        if (end == std::string_view::npos)
            end = text_.size();
        std::string_view line = text_.substr(pos, end - pos);
        // For a last line without a newline this goes one past the end, which ends the loop.
        pos = end + 1;
        ++lineNumber_;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Skipped lines have already been counted, so messages keep the true line numbers. A '#'
        // marks a comment only in the first column; after a blank it is ordinary text.
        if (trim(line).empty() || line.front() == '#')
            continue;

        if (line.front() == '@') {
            if (!inEntries_) {
                if (source_.info.title.empty())
                    return fail("the header has no title: write 'title: ...' before the entries");
                inEntries_ = true;
            }
            // Closes the previous entry before a new one is added; at the first '@' there is none
            // and this succeeds.
            if (Status s = finish_entry(); !s)
                return s;
            std::string_view raw = line.substr(1);
            // Only one space is dropped, so a second one becomes part of the headword. A tab there
            // is refused by convert.
            if (!raw.empty() && raw.front() == ' ')
                raw.remove_prefix(1);
            Status error;
            std::optional<std::string> headword =
                convert(trim_right(raw), TextKind::Headword, error);
            if (!headword)
                return error;
            if (headword->empty())
                return fail("an entry needs a headword after '@'");
            source_.entries.push_back(SourceEntry{std::move(*headword), {}, lineNumber_});
            continue;
        }
        // Only the right end is trimmed for entry text, because leading blanks mark a continuation
        // line.
        Status s = inEntries_ ? entry_text_line(trim_right(line)) : header_line(line);
        if (!s)
            return s;
    }
    // Errors about the source as a whole are reported on the line after the last one.
    ++lineNumber_;
    if (!inEntries_)
        return fail("the source has no entries: an entry starts with '@ HEADWORD'");
    if (Status s = finish_entry(); !s)
        return s;
    // A member is not moved implicitly on return, so without std::move the whole book would be
    // copied.
    return std::move(source_);
}

}  // namespace

// Style 0 "Hi" and style 2 "x" give 1B 39 'H' 'i' 1B 3B 'x'. Styles must already be 0 to 65 and
// texts already converted, as the parser leaves them; nothing is checked here.
std::string stored_entry_text(const std::vector<SourceLine>& lines) {
    std::string out;
    for (const SourceLine& line : lines) {
        out.push_back(kEscape);
        out.push_back(static_cast<char>(0x39 + line.style));
        out += line.text;
    }
    return out;
}

Result<BookSource> parse_book_source(std::string_view text, const std::string& fileName,
                                     bool lossy) {
    // The temporary parser lives until run has returned, and the result owns its strings, so the
    // caller may then drop the source text.
    return Parser(text, fileName, lossy).run();
}

}  // namespace quillon
