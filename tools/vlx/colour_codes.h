#pragma once
// Writing colour runs back as the colour codes of entry text, so that the
// entry view cuts the text into the same runs with the same colours
// (vlx import jsonl of the objects `vlx entry --json` prints).
//
// A run's colour is set by the code that ends it, from the colour state
// the codes before it left ("{" ends a run with the state less magenta,
// "}" with the state and magenta, and so on); the last run of a line,
// when it is not ended by a code, is black. Every code records a run,
// except one at the very start of a line, so the codes are chosen for the
// whole entry at once: the fewest runs of another colour than asked for,
// none for runs read from a book.

#include <cstddef>
#include <string>
#include <vector>

namespace quillon {

struct ColourRun {
    std::string text;  // code page 850, without colour code bytes
    int colour = 0;    // flags 1 red, 2 blue, 4 magenta
};

struct ColourLine {
    int style = 0;
    std::vector<ColourRun> runs;
};

// The stored text of an entry of these lines: each line its escape pair,
// then its runs with their codes. `missed` gets the runs whose colour could
// not be given.
std::string encode_colour_lines(const std::vector<ColourLine>& lines, std::size_t& missed);

}  // namespace quillon
