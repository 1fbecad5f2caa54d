#pragma once
// Paragraphs of text that its source wrapped at a fixed width (dictd's
// databases): the wrapped lines are joined back, while lines that were
// never wrapped (verse, quotations set line by line, short lines) keep
// their breaks.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The width a source wrapped its lines at: the length that 99 in 100 of
// its non-blank lines stay within. 0 when there are too few lines to tell.
std::size_t wrap_width(const std::vector<std::string_view>& texts);

// The text with each paragraph on one line, its first line's indent kept.
// A line continues the paragraph before it unless a blank line comes
// between them, it starts with a sense number or marker, it is indented
// less than the paragraph's first line, or the line before it was not
// wrapped: with `width`, when the line's first word would have fitted after
// it within `width`; without (0), when it was shorter than 55 bytes. A
// short bracketed citation ("[1913 Webster]") joins the paragraph it
// follows. Blank lines between paragraphs stay as one empty line.
std::string join_wrapped_lines(std::string_view text, std::size_t width);

}  // namespace quillon
