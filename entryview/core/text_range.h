#pragma once
// Selecting a stretch of an entry's text given as a text line and bytes of
// it (the line without its colour codes, as a search reports where a word
// matched).

#include "entryview/core/entry_input.h"

namespace quillon {

// The text positions of bytes [start, start + length) of text line `line`,
// counted over the line's runs. False when the line or the bytes are not
// there.
bool line_range_positions(const EntryView& v, int line, int start, int length, std::uint32_t& from,
                          std::uint32_t& to);

// Selects that stretch as a selection made by hand would be, brings it into
// view and puts the caret after it. False (nothing changed) when it is not
// there.
bool select_line_range(EntryView& v, EntryPort& port, int line, int start, int length);

}  // namespace quillon
