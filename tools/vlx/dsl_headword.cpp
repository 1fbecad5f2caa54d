/*
 * Reads a headword once from left to right, building the shown text and, beside it, a list of key
 * pieces that are either fixed or optional. Afterwards it joins the pieces once for each choice of
 * optional parts to leave out, and keeps the distinct, non-empty results as keys.
 */
#include "tools/vlx/dsl_headword.h"

#include <algorithm>

namespace quillon {

namespace {

// A piece of the key: text always in it, or an optional part.
struct Piece {
    std::string text;
    bool optional = false;
};

// Leading blanks are never added and a run of blanks adds one space, so only the end needs
// trimming afterwards.
std::string folded_spaces(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ')
                out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

}  // namespace

DslHeadword parse_dsl_headword(std::string_view s) {
    DslHeadword h;
    std::vector<Piece> pieces(1);
    int unsorted = 0, optional = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // An escaped character skips the tests below and is added as plain text; a backslash that
        // ends the line stands for itself.
        if (c == '\\' && i + 1 < s.size()) {
            c = s[++i];
        } else if (c == '[') {
            std::size_t close = s.find(']', i);
            if (close != std::string_view::npos) {
                i = close;
                continue;
            }
        } else if (c == '{' || c == '}') {
            unsorted += c == '{' ? 1 : (unsorted > 0 ? -1 : 0);
            continue;
        } else if (unsorted == 0 && c == '(' && s.find(')', i) != std::string_view::npos) {
            // Only the outermost parenthesis starts a piece, so nested ones stay or go together:
            // "a(b(c))" gives "abc" and "a".
            h.shown.push_back('(');
            if (optional++ == 0)
                pieces.push_back({"", true});
            continue;
        } else if (unsorted == 0 && c == ')' && optional > 0) {
            h.shown.push_back(')');
            if (--optional == 0)
                pieces.push_back({});
            continue;
        }
        h.shown.push_back(c == '\t' ? ' ' : c);
        if (unsorted == 0)
            pieces.back().text.push_back(c);
    }
    h.shown = folded_spaces(h.shown);

    std::vector<std::size_t> choices;
    for (std::size_t p = 0; p < pieces.size(); ++p)
        if (pieces[p].optional && choices.size() < kMaxOptionalParts)
            choices.push_back(p);
    // Mask bit k set leaves out optional part k; mask 0 is the whole form.
    for (std::size_t mask = 0; mask < (std::size_t{1} << choices.size()); ++mask) {
        std::string key;
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            auto at = std::find(choices.begin(), choices.end(), p);
            if (at != choices.end() && (mask >> (at - choices.begin()) & 1))
                continue;
            key += pieces[p].text;
        }
        // Folding comes after joining, since a part left out can bring two spaces together: "give
        // (it) up" without "it" becomes "give up".
        key = folded_spaces(key);
        if (!key.empty() && std::find(h.keys.begin(), h.keys.end(), key) == h.keys.end())
            h.keys.push_back(std::move(key));
    }
    return h;
}

}  // namespace quillon
