#pragma once
// An entry as one plain text for assistive technology: each text line as its
// label, a tab and its runs' bytes, lines joined by a line feed. Positions
// of the entry view (run, offset) and offsets in that text map both ways.

#include <cstdint>
#include <string>
#include <vector>

#include "entryview/core/entry_view.h"

namespace quillon {

struct EntryAccessText {
    std::string text;            // display code page, no colour codes
    std::vector<int> runStart;   // offset of each run's first byte
    std::vector<int> runLength;  // bytes of each run
    std::vector<int> lineStart;  // offset of each text line's label
};

EntryAccessText build_entry_access_text(const EntryView& v);

// The offset of a text position; a run past the last gives the text's end.
int access_offset(const EntryAccessText& t, std::uint32_t pos);
// The text position of an offset, clamped to the text; an offset in a label,
// its tab or a line break stands for the start of the next run.
std::uint32_t access_position(const EntryAccessText& t, int offset);
// The run holding the character at `offset`, or -1 in a label, tab or line
// break.
int access_run_at(const EntryAccessText& t, int offset);

}  // namespace quillon
