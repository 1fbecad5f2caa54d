/*
 * Splits command lines into words and builds the quoted words and dot-ended text bodies of
 * replies. split_dict_command and quote_dict_word are inverses for a single word, so a change to
 * the escaping in one needs the same in the other. The functions share no state, and
 * append_dict_text adds to whatever its output already holds.
 */
#include "tools/vlx/dict_command.h"

namespace quillon {

namespace {

// A backslash quotes only these; before anything else it is itself, as
// clients send regular expressions ("^a\{2\}") without doubling it.
bool quotable(char c) {
    return c == '"' || c == '\'' || c == '\\';
}

}  // namespace

std::optional<std::vector<std::string>> split_dict_command(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        // Started before any quote is seen, so "" yields an empty word rather than none.
        std::string word;
        // A word may be built of adjacent atoms and quoted parts: "a"b is ab.
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            c = line[i];
            if (c == '"' || c == '\'') {
                char quote = c;
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    char d = line[i++];
                    // The other kind of quote needs no backslash here: 'a"b' gives a"b. A
                    // backslash that ends the line is kept, and the unclosed quote then fails the
                    // whole line.
                    if (d == '\\' && i < line.size() && quotable(line[i])) {
                        word.push_back(line[i++]);
                    } else if (d == quote) {
                        closed = true;
                        break;
                    } else {
                        word.push_back(d);
                    }
                }
                if (!closed)
                    return std::nullopt;
            } else if (c == '\\' && i + 1 < line.size() && quotable(line[i + 1])) {
                word.push_back(line[i + 1]);
                i += 2;
            } else {
                word.push_back(c);
                ++i;
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::string dict_command_verb(std::string_view line, std::size_t limit) {
    std::size_t start = line.find_first_not_of(" \t");
    std::string verb;
    // On a blank line start is npos, which fails the size test at once and leaves the verb empty.
    for (std::size_t i = start; i < line.size() && verb.size() < limit; ++i) {
        char c = line[i];
        if (c == ' ' || c == '\t')
            break;
        verb.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    }
    return verb;
}

std::string quote_dict_word(std::string_view word) {
    std::string out = "\"";
    for (char c : word) {
        // A single quote stays bare, as it is an ordinary character inside double quotes.
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

void append_dict_text(std::string& out, std::string_view text) {
    // A final newline starts no extra line: "a\n.b\n" becomes "a", "..b" and the closing ".", and
    // empty text gives just the closing line.
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty() && line.front() == '.')
            out.push_back('.');
        out.append(line);
        out.append("\r\n");
    }
    out.append(".\r\n");
}

}  // namespace quillon
