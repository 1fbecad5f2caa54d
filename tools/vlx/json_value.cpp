/*
 * Parses JSON text into a JsonValue tree by recursive descent, and holds the lookups on that tree.
 * parse_json runs one Parser over the text: value() picks a branch by the first character and
 * calls itself for items and members. The white-space and string functions take the text and a
 * position instead of a parser, so JsonReader shares them. On a failure the position is left where
 * the error message should point.
 */
#include "tools/vlx/json_value.h"

#include "bookdata/codepage.h"

namespace quillon {

// Searches in source order, so the first of several equal names wins. The pointer leads into
// `members` and lasts until that list changes.
const JsonValue* JsonValue::member(std::string_view key) const {
    for (const JsonValue& m : members)
        if (m.name == key)
            return &m;
    return nullptr;
}

// The kind is checked because a number keeps its digits in `text` too, and those must not pass for
// a string. The view lasts as long as the value's text.
std::string_view JsonValue::string_member(std::string_view key) const {
    const JsonValue* v = member(key);
    return v && v->is_string() ? std::string_view(v->text) : std::string_view();
}

const std::vector<JsonValue>& JsonValue::array_member(std::string_view key) const {
    // Shared and empty, so that a reference can be returned even when there is no such array.
    static const std::vector<JsonValue> none;
    const JsonValue* v = member(key);
    return v && v->kind == Kind::Array ? v->items : none;
}

namespace {

Status error_at(std::size_t pos, const std::string& what) {
    return Status::error("column " + std::to_string(pos + 1) + ": " + what);
}

// Moves `pos` on success only, so an error points at the first of the four places. "00e9" builds
// up as 0, 0, 14, then 14 * 16 + 9 = 233, which is U+00E9.
Status hex4(std::string_view s, std::size_t& pos, char32_t& out) {
    if (pos + 4 > s.size())
        return error_at(pos, "\\u needs four hexadecimal digits");
    char32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const char h = s[pos + i];
        const int d = (h >= '0' && h <= '9')   ? h - '0'
                      : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                      : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                               : -1;
        if (d < 0)
            return error_at(pos, "\\u needs four hexadecimal digits");
        v = v * 16 + static_cast<char32_t>(d);
    }
    pos += 4;
    out = v;
    return Status::ok();
}

}  // namespace

void skip_json_space(std::string_view text, std::size_t& pos) {
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
        ++pos;
}

// White space stays skipped even when `c` does not follow, so a caller's error points at the
// character found instead.
bool eat_json_char(std::string_view text, std::size_t& pos, char c) {
    skip_json_space(text, pos);
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// Copies whole stretches up to the next quote or backslash, then deals with that character. After
// a failure `out` keeps what was appended so far.
Status read_json_string(std::string_view s, std::size_t& pos, std::string& out) {
    for (;;) {
        const std::size_t plain = s.find_first_of("\"\\", pos);
        if (plain == std::string_view::npos)
            return pos = s.size(), error_at(pos, "string is not closed");
        // Raw control characters are refused. The unsigned cast keeps UTF-8 bytes from 0x80 up
        // from counting as negative, and so as below 0x20.
        for (std::size_t i = pos; i < plain; ++i)
            if (static_cast<unsigned char>(s[i]) < 0x20)
                return pos = i + 1, error_at(pos, "control character in a string");
        out.append(s.substr(pos, plain - pos));
        pos = plain + 1;
        if (s[plain] == '"')
            return Status::ok();
        if (pos >= s.size())
            return error_at(pos, "string is not closed");
        const char e = s[pos++];
        // Two tables read by the same index: 'n' is at 5 in kFrom, and a line feed is at 5 in kTo.
        // They must be changed together. 'u' is absent and handled below.
        static constexpr std::string_view kFrom = "\"\\/bfnrt", kTo = "\"\\/\b\f\n\r\t";
        if (const std::size_t k = kFrom.find(e); k != std::string_view::npos) {
            out.push_back(kTo[k]);
            continue;
        }
        // Steps back onto the escape letter, so the column names it.
        if (e != 'u')
            return --pos, error_at(pos, std::string("unknown escape \\") + e);
        char32_t c1 = 0;
        if (Status st = hex4(s, pos, c1); !st)
            return st;
        if (c1 >= 0xD800 && c1 < 0xDC00) {
            char32_t c2 = 0;
            if (s.substr(pos, 2) == "\\u") {
                pos += 2;
                if (Status st = hex4(s, pos, c2); !st)
                    return st;
            }
            if (c2 < 0xDC00 || c2 >= 0xE000)
                return error_at(pos, "unpaired surrogate in \\u escape");
            c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
        } else if (c1 >= 0xDC00 && c1 < 0xE000) {
            return error_at(pos, "unpaired surrogate in \\u escape");
        }
        append_utf8(out, c1);
    }
}

namespace {

class Parser {
  public:
    explicit Parser(std::string_view s) : s_(s) {}

    Status error(const std::string& what) const { return error_at(pos_, what); }

    // Fills `out` in place and expects a fresh value, since items and members are appended. After
    // a failure it may be partly filled.
    Status value(JsonValue& out, int depth) {
        if (depth > kMaxJsonDepth)
            return error("nested too deeply");
        skip_space();
        if (pos_ >= s_.size())
            return error("expected a value");
        const char c = s_[pos_];
        if (c == '"') {
            out.kind = JsonValue::Kind::String;
            return string(out.text);
        }
        if (c == '[') {
            ++pos_;
            out.kind = JsonValue::Kind::Array;
            if (eat(']'))
                return Status::ok();
            for (;;) {
                // The new item is parsed where it lies. Deeper calls grow the item's own lists and
                // not this one, so the reference stays valid.
                if (Status st = value(out.items.emplace_back(), depth + 1); !st)
                    return st;
                if (eat(']'))
                    return Status::ok();
                if (!eat(','))
                    return error("expected ',' or ']'");
            }
        }
        if (c == '{') {
            ++pos_;
            out.kind = JsonValue::Kind::Object;
            if (eat('}'))
                return Status::ok();
            for (;;) {
                skip_space();
                auto& member = out.members.emplace_back();
                // string() steps over the opening quote without looking at it, so the quote must
                // be checked here.
                if (pos_ >= s_.size() || s_[pos_] != '"')
                    return error("expected a string");
                std::string name;
                if (Status st = string(name); !st)
                    return st;
                if (!eat(':'))
                    return error("expected ':'");
                if (Status st = value(member, depth + 1); !st)
                    return st;
                member.name = std::move(name);
                if (eat('}'))
                    return Status::ok();
                if (!eat(','))
                    return error("expected ',' or '}'");
            }
        }
        // Matches by prefix: in "truex" the word is accepted, and the x is then refused by whoever
        // expects a comma, a bracket or the end.
        for (std::string_view word : {"true", "false", "null"}) {
            if (s_.substr(pos_, word.size()) == word) {
                pos_ += word.size();
                out.kind = word == "null" ? JsonValue::Kind::Null : JsonValue::Kind::Boolean;
                out.boolean = word == "true";
                return Status::ok();
            }
        }
        // Whatever is left must be a number; number() reports "expected a value" when it does not
        // begin like one.
        return number(out);
    }

    bool at_end() {
        skip_space();
        return pos_ >= s_.size();
    }

  private:
    void skip_space() { skip_json_space(s_, pos_); }
    bool eat(char c) { return eat_json_char(s_, pos_, c); }
    bool digits() {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9')
            ++pos_;
        return pos_ > start;
    }

    // Checks the form but converts nothing: the text is kept as written, so no precision is lost.
    // Digits are required before a point, after it and in an exponent, so ".5", "1." and "1e"
    // fail.
    Status number(JsonValue& out) {
        const std::size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '-')
            ++pos_;
        if (!digits())
            return pos_ = start, error("expected a value");
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (!digits())
                return error("expected a digit");
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-'))
                ++pos_;
            if (!digits())
                return error("expected a digit");
        }
        out.kind = JsonValue::Kind::Number;
        out.text = std::string(s_.substr(start, pos_ - start));
        return Status::ok();
    }

    // The string at pos_ (its opening quote), unescaped.
    Status string(std::string& out) {
        ++pos_;
        return read_json_string(s_, pos_, out);
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

Result<JsonValue> parse_json(std::string_view text) {
    Parser p(text);
    JsonValue v;
    if (Status s = p.value(v, 0); !s)
        return s;
    // at_end() skips white space first, so "1 2" is reported at column 3, where the second value
    // begins.
    if (!p.at_end())
        return p.error("more after the value");
    return v;
}

}  // namespace quillon
