#pragma once
// A reader of JSON text for the JSON-lines importer: strings with every
// escape, and any other value skipped. Errors name the column (from 1).

#include <cctype>
#include <string>
#include <string_view>

#include "bookdata/codepage.h"
#include "bookdata/status.h"

namespace quillon {

// Nesting deeper than this is refused rather than recursed into.
inline constexpr int kMaxJsonDepth = 64;

class JsonReader {
  public:
    explicit JsonReader(std::string_view s) : s_(s) {}

    Status error(const std::string& what) const {
        return Status::error("column " + std::to_string(pos_ + 1) + ": " + what);
    }

    void skip_space() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n'))
            ++pos_;
    }
    bool at_end() const { return pos_ >= s_.size(); }
    bool eat(char c) {
        skip_space();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    char peek() {
        skip_space();
        return pos_ < s_.size() ? s_[pos_] : '\0';
    }

    Status string(std::string& out) {
        if (!eat('"'))
            return error("expected a string");
        out.clear();
        for (;;) {
            if (pos_ >= s_.size())
                return error("string is not closed");
            char c = s_[pos_++];
            if (c == '"')
                return Status::ok();
            if (static_cast<unsigned char>(c) < 0x20)
                return error("control character in a string");
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (pos_ >= s_.size())
                return error("string is not closed");
            char e = s_[pos_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out.push_back(e);
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    char32_t c1 = 0;
                    if (Status st = hex4(c1); !st)
                        return st;
                    if (c1 >= 0xD800 && c1 < 0xDC00) {
                        char32_t c2 = 0;
                        if (pos_ + 1 < s_.size() && s_[pos_] == '\\' && s_[pos_ + 1] == 'u') {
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
                    break;
                }
                default:
                    --pos_;
                    return error(std::string("unknown escape \\") + e);
            }
        }
    }

    // Reads an object, calling `member(key)` with the reader at each
    // member's value, which it must read.
    template <typename F>
    Status object(F member) {
        if (!eat('{'))
            return error("expected '{'");
        if (eat('}'))
            return Status::ok();
        for (;;) {
            std::string key;
            if (Status s = string(key); !s)
                return s;
            if (!eat(':'))
                return error("expected ':'");
            if (Status s = member(key); !s)
                return s;
            if (eat('}'))
                return Status::ok();
            if (!eat(','))
                return error("expected ',' or '}'");
        }
    }

    // Reads an array, calling `element()` at each element.
    template <typename F>
    Status array(F element) {
        if (!eat('['))
            return error("expected '['");
        if (eat(']'))
            return Status::ok();
        for (;;) {
            if (Status s = element(); !s)
                return s;
            if (eat(']'))
                return Status::ok();
            if (!eat(','))
                return error("expected ',' or ']'");
        }
    }

    // A whole number within [low, high].
    Status integer(long& out, long low, long high) {
        skip_space();
        std::size_t start = pos_;
        bool negative = pos_ < s_.size() && s_[pos_] == '-';
        if (negative)
            ++pos_;
        long v = 0;
        std::size_t digits = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9' && pos_ - digits < 12)
            v = v * 10 + (s_[pos_++] - '0');
        if (pos_ == digits ||
            (pos_ < s_.size() &&
             (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.'))) {
            pos_ = start;
            return error("expected a whole number");
        }
        out = negative ? -v : v;
        if (out < low || out > high) {
            pos_ = start;
            return error("a number out of range " + std::to_string(low) + " to " +
                         std::to_string(high));
        }
        return Status::ok();
    }

    // Skips any value: the members we do not read.
    Status skip_value(int depth = 0) {
        if (depth > kMaxJsonDepth)
            return error("nested too deeply");
        char c = peek();
        if (c == '"') {
            std::string ignored;
            return string(ignored);
        }
        if (c == '{' || c == '[') {
            char close = c == '{' ? '}' : ']';
            ++pos_;
            if (eat(close))
                return Status::ok();
            for (;;) {
                if (c == '{') {
                    std::string key;
                    if (Status s = string(key); !s)
                        return s;
                    if (!eat(':'))
                        return error("expected ':'");
                }
                if (Status s = skip_value(depth + 1); !s)
                    return s;
                if (eat(close))
                    return Status::ok();
                if (!eat(','))
                    return error(std::string("expected ',' or '") + close + "'");
            }
        }
        std::size_t start = pos_;
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) ||
                                    s_[pos_] == '-' || s_[pos_] == '+' || s_[pos_] == '.'))
            ++pos_;
        std::string_view word = s_.substr(start, pos_ - start);
        if (word == "true" || word == "false" || word == "null")
            return Status::ok();
        if (!word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-'))
            return Status::ok();
        pos_ = start;
        return error("expected a value");
    }

  private:
    Status hex4(char32_t& out) {
        if (pos_ + 4 > s_.size())
            return error("\\u needs four hexadecimal digits");
        char32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            char h = s_[pos_ + i];
            int d = (h >= '0' && h <= '9')   ? h - '0'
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

    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace quillon
