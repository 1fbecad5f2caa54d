#pragma once
// The words of a DICT command line: atoms separated by spaces or tabs, and
// strings in double or single quotes. A backslash before a quote or a
// backslash takes it as it is; before anything else it stays.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The words of `line` (without its CRLF); nullopt for a quote that is not
// closed.
std::optional<std::vector<std::string>> split_dict_command(std::string_view line);

// The first word of `line` as it stands (no quotes undone), upper-cased
// ASCII, at most `limit` bytes of it; empty for a blank line. Cheap enough
// for the event loop to sort lines before they are parsed.
std::string dict_command_verb(std::string_view line, std::size_t limit = 16);

// `word` in double quotes, with '"' and '\' escaped by a backslash.
std::string quote_dict_word(std::string_view word);

// Lines of `text` (LF or CRLF ended) as a text response body: each line
// ends in CRLF, a line that begins with '.' gets another in front, and the
// body ends with the line ".".
void append_dict_text(std::string& out, std::string_view text);

}  // namespace quillon
