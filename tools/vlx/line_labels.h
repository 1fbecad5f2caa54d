#pragma once
// Labels that a source gives a line itself (a DSL line that begins with
// [p]n[/p]), for the label column. An importer writes such a line with the
// transient style kPendingLabelStyle, its text beginning with the label and
// kLabelEnd; once the whole book is read, place_line_labels gives every
// distinct label a style of its own, from kFirstMarkerStyle on, when the
// set fits the labels, and otherwise leaves each label in its line's text,
// shown as a label (a blue stretch).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bookdata/book_writer.h"

namespace quillon {

inline constexpr int kPendingLabelStyle = 66;
inline constexpr char kLabelEnd = '\x1F';

// Appends a line with `label` (code page 850) for the label column and
// `text` (entry text of one line). Returns the lines added.
std::size_t append_labelled_line(std::string& entryText, std::string_view label,
                                 std::string_view text);

// Gives the pending labels of `entries` styles and labels of `info`, from
// kFirstMarkerStyle on, or writes them into their lines' text; returns the
// labels used.
std::size_t place_line_labels(std::vector<BookEntry>& entries, BookInfo& info);

}  // namespace quillon
