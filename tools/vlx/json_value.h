#pragma once
// A JSON text read whole into a tree (RFC 8259), for records of a bounded
// size such as one line of JSON lines. Nesting deeper than kMaxJsonDepth
// is refused rather than recursed into.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bookdata/status.h"

namespace quillon {

inline constexpr int kMaxJsonDepth = 64;

struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;  // a string's characters (UTF-8), a number as written
    std::vector<JsonValue> items;
    std::vector<JsonValue> members;  // an object's, each with its name in `name`
    std::string name;

    bool is_string() const { return kind == Kind::String; }
    // The member of that name (the first), or null.
    const JsonValue* member(std::string_view key) const;
    // The member's string, or "" when it is missing or no string.
    std::string_view string_member(std::string_view key) const;
    // The member's items when it is an array, else none.
    const std::vector<JsonValue>& array_member(std::string_view key) const;
};

// Moves `pos` past JSON white space (space, tab, CR, LF).
void skip_json_space(std::string_view text, std::size_t& pos);
// Skips white space, then `c` if it comes next; true when it did.
bool eat_json_char(std::string_view text, std::size_t& pos, char c);

// Reads the JSON string that starts at `pos`, just after its opening
// quote, unescaped, appending it to `out`; `pos` ends after the closing
// quote, or where an error lies. Errors give that column (from 1).
Status read_json_string(std::string_view text, std::size_t& pos, std::string& out);

// Parses one JSON value, white space around it allowed. Errors say what was
// expected and at which column (from 1).
Result<JsonValue> parse_json(std::string_view text);

}  // namespace quillon
