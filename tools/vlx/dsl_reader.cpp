/*
 * Splits DSL source bytes into cards, one decoded line at a time. open() settles the encoding,
 * takes the header lines and stops at the first other line, which it leaves in pending_. Each call
 * of next() starts from that pending line and reads until the headword of the following card,
 * which it stores there in turn. Lines must be read in order, because the position, the line
 * number and an open comment carry over from one to the next.
 */
#include "tools/vlx/dsl_reader.h"

#include "bookdata/codepage.h"

namespace quillon {

namespace {

bool is_blank(std::string_view s) {
    return s.find_first_not_of(" \t") == std::string_view::npos;
}

std::string_view trim(std::string_view s) {
    std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos)
        return {};
    std::size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// `#NAME "Title"`: the value without its quotes.
std::string header_value(std::string_view line, std::size_t keyLength) {
    std::string_view v = trim(line.substr(keyLength));
    // Both quotes must be there to be removed; a value that is a single quote character is kept.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

void read_header(std::string_view line, DslHeaders& h) {
    struct Key {
        std::string_view key;
        std::string DslHeaders::*field;
    };
    static constexpr Key kKeys[] = {{"#NAME", &DslHeaders::name},
                                    {"#INDEX_LANGUAGE", &DslHeaders::indexLanguage},
                                    {"#CONTENTS_LANGUAGE", &DslHeaders::contentsLanguage}};
    // The character after the key is checked too, so that "#NAMES" is not taken for "#NAME". A
    // header given twice keeps its last value.
    for (const Key& k : kKeys)
        if (line.substr(0, k.key.size()) == k.key &&
            (line.size() == k.key.size() || line[k.key.size()] == ' ' ||
             line[k.key.size()] == '\t' || line[k.key.size()] == '"'))
            h.*k.field = header_value(line, k.key.size());
}

}  // namespace

Result<DslReader> DslReader::open(std::string_view bytes, const std::string& name) {
    Encoding encoding = Encoding::Utf8;
    std::size_t start = 0;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // The marks are tested before the zero-byte guesses, and `start` steps over them so that they
    // do not become part of the first line.
    if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        encoding = Encoding::Utf16Le;
        start = 2;
    } else if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        encoding = Encoding::Utf16Be;
        start = 2;
    } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        start = 3;
    } else if (bytes.size() >= 2 && byte(0) != 0 && byte(1) == 0) {
        // Without a mark, ASCII in UTF-16 shows as every other byte zero.
        encoding = Encoding::Utf16Le;
    } else if (bytes.size() >= 2 && byte(0) == 0 && byte(1) != 0) {
        encoding = Encoding::Utf16Be;
    }
    // decode_line() reads UTF-16 in pairs of bytes, so an odd count is refused here, before any
    // line is read.
    if (encoding != Encoding::Utf8 && (bytes.size() - start) % 2 != 0)
        return Status::error(name + ": damaged input at offset " +
                             std::to_string(bytes.size() - 1) +
                             ": the UTF-16 text ends in the middle of a character");
    DslReader reader(bytes, name, encoding, start);
    std::string line;
    bool malformed = false;
    while (reader.next_line(line, malformed)) {
        if (is_blank(line))
            continue;
        if (line.front() == '#') {
            read_header(line, reader.headers_);
            continue;
        }
        // This line already belongs to the first card, so it is kept with its number and its
        // malformed state for next().
        reader.havePending_ = true;
        reader.pending_ = std::move(line);
        reader.pendingMalformed_ = malformed;
        reader.pendingNumber_ = reader.lineNumber_;
        break;
    }
    return reader;
}

bool DslReader::decode_line(std::string& line) {
    line.clear();
    bool ok = true;
    if (encoding_ == Encoding::Utf8) {
        std::size_t end = bytes_.find('\n', pos_);
        if (end == std::string_view::npos)
            end = bytes_.size();
        std::string_view raw = bytes_.substr(pos_, end - pos_);
        // A last line without a line feed leaves pos_ at size + 1, which next_line() takes as the
        // end. After a final line feed pos_ equals the size, and one more empty line is read,
        // which callers skip as blank.
        pos_ = end + 1;
        line.assign(raw);
        // Checking stops at the first bad sequence, but `line` already holds all the raw bytes.
        // The loop relies on decode_utf8 to move i past each character.
        for (std::size_t i = 0; i < raw.size() && ok;) {
            if (static_cast<unsigned char>(raw[i]) < 0x80) {
                ++i;
                continue;
            }
            char32_t c = 0;
            ok = decode_utf8(raw, i, c);
        }
        return ok;
    }
    const bool le = encoding_ == Encoding::Utf16Le;
    auto unit = [&](std::size_t at) -> char32_t {
        auto a = static_cast<unsigned char>(bytes_[at]);
        auto b = static_cast<unsigned char>(bytes_[at + 1]);
        return le ? (char32_t{b} << 8 | a) : (char32_t{a} << 8 | b);
    };
    while (pos_ + 1 < bytes_.size()) {
        char32_t c = unit(pos_);
        pos_ += 2;
        if (c == '\n')
            return ok;
        // A surrogate pair makes one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        if (c >= 0xD800 && c < 0xDC00) {
            char32_t low = pos_ + 1 < bytes_.size() ? unit(pos_) : 0;
            if (low >= 0xDC00 && low < 0xE000) {
                pos_ += 2;
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            } else {
                // The unit after a lone high surrogate is not consumed, so a line feed there still
                // ends the line.
                ok = false;
                continue;
            }
        } else if (c >= 0xDC00 && c < 0xE000) {
            ok = false;
            continue;
        }
        append_utf8(line, c);
    }
    pos_ = bytes_.size() + 1;
    return ok;
}

bool DslReader::next_line(std::string& line, bool& malformed) {
    // The tests differ because a UTF-16 input that ends in a line feed gives no extra empty line,
    // while UTF-8 does.
    if (encoding_ == Encoding::Utf8 ? pos_ > bytes_.size() : pos_ >= bytes_.size())
        return false;
    malformed = !decode_line(line);
    // Blank lines and lines inside comments are counted too, so the numbers in warnings match the
    // file.
    ++lineNumber_;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    strip_comments(line);
    return true;
}

// Removes {{...}} in place, with inComment_ carrying an open comment into the next line: "a{{b}}c"
// becomes "ac". Comments do not nest, and a backslash inside one has no effect. A line wholly
// inside a comment comes out empty and is then skipped as blank.
void DslReader::strip_comments(std::string& line) {
    if (!inComment_ && line.find("{{") == std::string::npos)
        return;
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (inComment_) {
            if (line.compare(i, 2, "}}") == 0) {
                inComment_ = false;
                ++i;
            }
            continue;
        }
        if (line[i] == '\\' && i + 1 < line.size()) {
            // The backslash is kept, since the headword and markup parsers resolve escapes later.
            // Copying both characters keeps "\{{" from opening a comment.
            out.append(line, i, 2);
            ++i;
        } else if (line.compare(i, 2, "{{") == 0) {
            inComment_ = true;
            ++i;
        } else {
            out.push_back(line[i]);
        }
    }
    line = std::move(out);
}

bool DslReader::next(DslCard& card, std::vector<std::string>& warnings) {
    auto where = [&](std::size_t n) { return name_ + ":" + std::to_string(n); };
    for (;;) {
        // Each round starts from an empty card, so nothing stays from a skipped one or from the
        // caller's last use.
        card = DslCard();
        if (!havePending_)
            return false;
        havePending_ = false;
        card.line = pendingNumber_;
        if (pendingMalformed_)
            card.badLine = pendingNumber_;
        // pending_ is never blank, so front() is valid. It can begin with a blank only when it
        // comes from open(), as the loop below stores only lines at column 0.
        bool textBefore = pending_.front() == ' ' || pending_.front() == '\t';
        if (textBefore) {
            // Text lines before any headword: skip them up to the next one.
            warnings.push_back(where(pendingNumber_) + ": text before any headword; left out");
        } else {
            card.headwords.push_back(std::move(pending_));
        }
        std::string line;
        bool malformed = false;
        while (next_line(line, malformed)) {
            if (is_blank(line))
                continue;
            const bool text = line.front() == ' ' || line.front() == '\t';
            // Header lines may stand between cards too (a headword that
            // begins with '#' is written "\#").
            if (!text && line.front() == '#')
                continue;
            // A line at column 0 ends the card only once the card has text; until then it is a
            // further headword. "colour", "color", "\ttext", "go" give one card with two
            // headwords, and "go" waits for the next.
            if (!text && (!card.body.empty() || textBefore)) {
                havePending_ = true;
                pending_ = std::move(line);
                pendingMalformed_ = malformed;
                pendingNumber_ = lineNumber_;
                break;
            }
            // Only the first bad line is noted, and the card is still returned. A malformed
            // headword that ends this card is counted against the next one, through
            // pendingMalformed_.
            if (malformed && card.badLine == 0)
                card.badLine = lineNumber_;
            if (textBefore)
                continue;
            if (text) {
                // body and bodyLines grow together, so the same index gives a text line and its
                // number.
                card.body.emplace_back(trim(line));
                card.bodyLines.push_back(lineNumber_);
            } else {
                card.headwords.push_back(std::move(line));
            }
        }
        if (textBefore)
            continue;
        // Only the end of the input can leave a headword without text here, so the next round
        // finds nothing pending and returns false.
        if (card.body.empty()) {
            warnings.push_back(where(card.line) + ": a headword without a card; left out");
            continue;
        }
        return true;
    }
}

}  // namespace quillon
