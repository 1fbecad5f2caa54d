/*
 * Pulls values from JSON text one at a time, without building a tree. The caller names the kind of
 * value it expects, and object() and array() pass control to a callback that must consume exactly
 * one value. The methods share one cursor, pos_, so callbacks work on the same reader and continue
 * where it stands. A failure returns at once through the nested calls, and error() takes its
 * column from the cursor.
 */
#pragma once
// A reader of JSON text for the JSON-lines importer: strings with every
// escape, and any other value skipped. Errors name the column (from 1).

#include <cctype>
#include <string>
#include <string_view>

#include "bookdata/status.h"
#include "tools/vlx/json_value.h"

namespace quillon {

class JsonReader {
  public:
    explicit JsonReader(std::string_view s) : s_(s) {}

    Status error(const std::string& what) const {
        return Status::error("column " + std::to_string(pos_ + 1) + ": " + what);
    }

    void skip_space() { skip_json_space(s_, pos_); }
    // Does not skip white space itself; call skip_space() first when trailing blanks should count
    // as the end.
    bool at_end() const { return pos_ >= s_.size(); }
    bool eat(char c) { return eat_json_char(s_, pos_, c); }
    char peek() {
        skip_space();
        return pos_ < s_.size() ? s_[pos_] : '\0';
    }

    Status string(std::string& out) {
        if (!eat('"'))
            return error("expected a string");
        // read_json_string appends, so an earlier value, such as that of a repeated member, must
        // be cleared first.
        out.clear();
        return read_json_string(s_, pos_, out);
    }

    // Reads an object, calling `member(key)` with the reader at each
    // member's value, which it must read.
    template <typename F>
    Status object(F member) {
        if (!eat('{'))
            return error("expected '{'");
        // The empty object is settled before the loop, because after a comma another key is
        // required: {"a":1,} fails with "expected a string".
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
        // Stops after 12 digits to bound the value. A 13th digit is left at the cursor, where the
        // next check refuses it as a letter or digit.
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9' && pos_ - digits < 12)
            v = v * 10 + (s_[pos_++] - '0');
        // Refuses a number that goes on after its digits, such as 1.5 or 1e3, rather than reading
        // just the 1. The cursor goes back so that the error names the number's start.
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
        // Bounds the recursion, and with it the stack, on hostile or broken nesting: depths 0 to
        // 64 pass and 65 is refused.
        if (depth > kMaxJsonDepth)
            return error("nested too deeply");
        char c = peek();
        if (c == '"') {
            std::string ignored;
            return string(ignored);
        }
        if (c == '{' || c == '[') {
            // Objects and arrays share one loop; they differ in the closing character and in the
            // key read before each value.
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
        // Takes a bare word whole, so -1.5e+3 is one piece and "nullx" is not mistaken for null.
        std::size_t start = pos_;
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) ||
                                    s_[pos_] == '-' || s_[pos_] == '+' || s_[pos_] == '.'))
            ++pos_;
        std::string_view word = s_.substr(start, pos_ - start);
        if (word == "true" || word == "false" || word == "null")
            return Status::ok();
        if (!word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-'))
            return Status::ok();
        // Back to the word's start, so the error's column points at it and not past it.
        pos_ = start;
        return error("expected a value");
    }

  private:
    // A view, not a copy: the text must outlive the reader.
    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace quillon
