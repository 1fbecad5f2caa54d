/*
 * Turns one card line into a margin, a leading label and runs of text. The parser walks the line
 * byte by byte and hands text to add() and tags to tag(); the tags change depth counters, and
 * add() reads these to decide where the text goes and of which kind it is. Once the line is read,
 * outer spaces are trimmed and empty runs dropped.
 */
#include "tools/vlx/dsl_markup.h"

#include <algorithm>

namespace quillon {

namespace {

struct LineBuilder {
    DslLine line;
    // How many tags of each sort are open at this point; `media` here is a depth, while line.media
    // counts the files left out.
    int references = 0, labels = 0, colours = 0, media = 0;
    // A [p] before any text is the line's label.
    bool labelPossible = true;
    bool inLeadingLabel = false;

    void add(std::string_view text) {
        if (media > 0)
            return;
        if (inLeadingLabel) {
            line.label.append(text);
            return;
        }
        // Blanks do not count as text, so a [p] after indentation can still be the line's label.
        if (text.find_first_not_of(" \t") != std::string_view::npos)
            labelPossible = false;
        // A reference wins over a label: coloured text inside [ref] stays a Reference run.
        DslRunKind kind = references > 0              ? DslRunKind::Reference
                          : labels > 0 || colours > 0 ? DslRunKind::Label
                                                      : DslRunKind::Text;
        if (line.runs.empty() || line.runs.back().kind != kind)
            line.runs.push_back({"", kind});
        for (char c : text)
            line.runs.back().text.push_back(c == '{' ? '(' : c == '}' ? ')' : c == '\t' ? ' ' : c);
    }

    void tag(std::string_view t) {
        const bool closing = !t.empty() && t.front() == '/';
        if (closing)
            t.remove_prefix(1);
        std::string_view name = t.substr(0, t.find(' '));
        // A closing tag never takes a depth below zero, so a stray one cannot cancel a tag opened
        // later.
        auto count = [&](int& depth) {
            if (!closing)
                ++depth;
            else if (depth > 0)
                --depth;
        };
        if (name.size() == 2 && name[0] == 'm' && name[1] >= '0' && name[1] <= '9') {
            if (!closing)
                line.margin = name[1] - '0';
        } else if (name == "m") {
            // A bare [m] means margin 1 but does not override a numbered one: after [m3] the
            // margin stays 3.
            if (!closing && line.margin == 0)
                line.margin = 1;
        } else if (name == "p") {
            // While the leading label is open, a further [p] is ignored and the first [/p] ends
            // it. In "[p]n[/p] [p]pl[/p]", "n" becomes the label and "pl" a Label run.
            if (inLeadingLabel) {
                if (closing) {
                    inLeadingLabel = false;
                    labelPossible = false;
                }
            } else if (!closing && labelPossible && references == 0 && media == 0) {
                inLeadingLabel = true;
            } else {
                count(labels);
            }
        } else if (name == "c") {
            count(colours);
        } else if (name == "ref") {
            count(references);
        } else if (name == "s") {
            if (!closing)
                ++line.media;
            count(media);
        }
    }
};

// Changes ASCII letters only: "go" becomes "Go" and "Go" becomes "go". A first letter of several
// UTF-8 bytes is left as it is.
std::string headword_with_case_changed(std::string_view headword) {
    std::string out(headword);
    if (!out.empty()) {
        char& c = out[0];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

DslLine parse_dsl_line(std::string_view s, std::string_view headword) {
    LineBuilder b;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size()) {
            // Only the first byte of an escaped UTF-8 character is taken here; the remaining bytes
            // match no markup and follow as plain text.
            b.add(s.substr(++i, 1));
        } else if (c == '[') {
            std::size_t close = s.find(']', i + 1);
            if (close == std::string_view::npos) {
                b.add("[");
                continue;
            }
            b.tag(s.substr(i + 1, close - i - 1));
            i = close;
        } else if (s.compare(i, 2, "<<") == 0) {
            ++b.references;
            ++i;
        } else if (s.compare(i, 2, ">>") == 0 && b.references > 0) {
            --b.references;
            ++i;
        } else if (c == '~') {
            // The headword goes in as text, so brackets or tildes within it are not read as
            // markup.
            b.add(headword);
        } else if (s.compare(i, 2, "^~") == 0) {
            b.add(headword_with_case_changed(headword));
            ++i;
        } else {
            b.add(s.substr(i, 1));
        }
    }
    DslLine& line = b.line;
    auto trim = [](std::string& t) {
        std::size_t a = t.find_first_not_of(' ');
        if (a == std::string::npos) {
            t.clear();
            return;
        }
        t.erase(t.find_last_not_of(' ') + 1);
        t.erase(0, a);
    };
    trim(line.label);
    if (!line.runs.empty()) {
        std::string& first = line.runs.front().text;
        // In a run of only spaces the search gives npos, which min() cuts to the size, so the
        // whole run is cleared; below, npos + 1 wraps to 0 with the same effect.
        first.erase(0, std::min(first.size(), first.find_first_not_of(' ')));
        std::string& last = line.runs.back().text;
        last.erase(last.find_last_not_of(' ') + 1);
    }
    std::erase_if(line.runs, [](const DslRun& r) { return r.text.empty(); });
    return line;
}

std::string dsl_plain_text(const DslLine& line) {
    std::string out = line.label;
    if (!out.empty() && !line.runs.empty())
        out.push_back(' ');
    for (const DslRun& r : line.runs)
        out += r.text;
    return out;
}

}  // namespace quillon
