#include "tools/vlx/json_value.h"

#include "bookdata/codepage.h"

namespace quillon {

const JsonValue* JsonValue::member(std::string_view name) const {
    for (const JsonValue& m : members)
        if (m.name == name)
            return &m;
    return nullptr;
}

std::string_view JsonValue::string_member(std::string_view name) const {
    const JsonValue* v = member(name);
    return v && v->is_string() ? std::string_view(v->text) : std::string_view();
}

const std::vector<JsonValue>& JsonValue::array_member(std::string_view name) const {
    static const std::vector<JsonValue> none;
    const JsonValue* v = member(name);
    return v && v->kind == Kind::Array ? v->items : none;
}

namespace {

class Parser {
  public:
    explicit Parser(std::string_view s) : s_(s) {}

    Status error(const std::string& what) const {
        return Status::error("column " + std::to_string(pos_ + 1) + ": " + what);
    }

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
        for (std::string_view word : {"true", "false", "null"}) {
            if (s_.substr(pos_, word.size()) == word) {
                pos_ += word.size();
                out.kind = word == "null" ? JsonValue::Kind::Null : JsonValue::Kind::Boolean;
                out.boolean = word == "true";
                return Status::ok();
            }
        }
        return number(out);
    }

    bool at_end() {
        skip_space();
        return pos_ >= s_.size();
    }

  private:
    void skip_space() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n'))
            ++pos_;
    }
    bool eat(char c) {
        skip_space();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool digits() {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9')
            ++pos_;
        return pos_ > start;
    }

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

    Status hex4(char32_t& out) {
        if (pos_ + 4 > s_.size())
            return error("\\u needs four hexadecimal digits");
        char32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = s_[pos_ + i];
            const int d = (h >= '0' && h <= '9')   ? h - '0'
                          : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                          : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                                   : -1;
            if (d < 0)
                return error("\\u needs four hexadecimal digits");
            v = v * 16 + static_cast<char32_t>(d);
        }
        pos_ += 4;
        out = v;
        return Status::ok();
    }

    // The string at pos_ (its opening quote), unescaped.
    Status string(std::string& out) {
        ++pos_;
        for (;;) {
            const std::size_t plain = s_.find_first_of("\"\\", pos_);
            if (plain == std::string_view::npos)
                return error("string is not closed");
            for (std::size_t i = pos_; i < plain; ++i)
                if (static_cast<unsigned char>(s_[i]) < 0x20)
                    return pos_ = i, error("control character in a string");
            out.append(s_.substr(pos_, plain - pos_));
            pos_ = plain + 1;
            if (s_[plain] == '"')
                return Status::ok();
            if (pos_ >= s_.size())
                return error("string is not closed");
            const char e = s_[pos_++];
            static constexpr std::string_view kFrom = "\"\\/bfnrt", kTo = "\"\\/\b\f\n\r\t";
            if (const std::size_t k = kFrom.find(e); k != std::string_view::npos) {
                out.push_back(kTo[k]);
                continue;
            }
            if (e != 'u')
                return --pos_, error(std::string("unknown escape \\") + e);
            char32_t c1 = 0;
            if (Status st = hex4(c1); !st)
                return st;
            if (c1 >= 0xD800 && c1 < 0xDC00) {
                char32_t c2 = 0;
                if (s_.substr(pos_, 2) == "\\u") {
                    pos_ += 2;
                    if (Status st = hex4(c2); !st)
                        return st;
                }
                if (c2 < 0xDC00 || c2 >= 0xE000)
                    return error("unpaired surrogate in \\u escape");
                c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
            } else if (c1 >= 0xDC00 && c1 < 0xE000) {
                return error("unpaired surrogate in \\u escape");
            }
            append_utf8(out, c1);
        }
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
    if (!p.at_end())
        return p.error("more after the value");
    return v;
}

}  // namespace quillon
