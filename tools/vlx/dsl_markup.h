#pragma once
// The bracket markup of a DSL card line, reduced to what an entry line can
// show: its margin, a label for the label column, and text in runs of
// three kinds.
//
//   [m1] ... [m9], [m]   the line's margin (indent); [/m] ends it
//   [p]...[/p]           a label ("n", "v"): the line's label when the line
//                        begins with it, else text shown as a label
//   [c]...[/c], [c red]  coloured text, shown as a label
//   [ref]...[/ref], <<...>>  a reference to another card
//   [s]...[/s]           a sound or picture file: left out and counted
//   [b] [i] [u] [sup] [sub] [trn] [!trs] [ex] [com] [t] [lang ...] [']
//   [*] [url] and any other tag: the tag left out, its text kept
//   \x                   the character x itself
//   ~                    the card's headword; ^~ with the case of its first
//                        letter changed
// Tags left open end with the line; closing tags with nothing open are
// left out.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

enum class DslRunKind { Text, Label, Reference };

struct DslRun {
    std::string text;  // UTF-8, without braces
    DslRunKind kind = DslRunKind::Text;
};

struct DslLine {
    int margin = 0;     // the [mN] of the line; 0 without one
    std::string label;  // the [p] label the line begins with, UTF-8; empty without one
    std::vector<DslRun> runs;
    std::size_t media = 0;  // [s] references left out
};

DslLine parse_dsl_line(std::string_view line, std::string_view headword);

// The text of a line without markup, as one string (the expansions of an
// abbreviations file).
std::string dsl_plain_text(const DslLine& line);

}  // namespace quillon
