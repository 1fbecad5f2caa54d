#pragma once
// The book source format of `vlx build` (docs/book-source.md): a UTF-8 text
// with a header of settings and then entries of styled, marked-up lines.
// Parsing turns it into the BookInfo and BookEntry records of the writer,
// in code page 850 with the stored markup bytes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bookdata/book_writer.h"
#include "bookdata/status.h"

namespace quillon {

struct SourceLine {
    int style = 0;     // 0 to 65
    std::string text;  // code page 850 with the stored colour codes
};

struct SourceEntry {
    std::string headword;  // display form, code page 850
    std::vector<SourceLine> lines;
    int lineNumber = 0;  // line of the source where the entry starts
};

struct BookSource {
    BookInfo info;
    std::vector<SourceEntry> entries;
    std::size_t replacedChars = 0;      // characters stored as '?' under lossy
    std::vector<std::string> warnings;  // "FILE:LINE: ..." texts
};

// The stored text of an entry: each line as an escape pair (0x1B, the style
// plus 0x39) followed by its bytes.
std::string stored_entry_text(const std::vector<SourceLine>& lines);

// Parses `text`, the contents of the file `fileName` (used in messages).
// With `lossy`, characters outside code page 850 become '?' and are counted;
// otherwise they are errors. Errors read "FILE:LINE: what is wrong".
Result<BookSource> parse_book_source(std::string_view text, const std::string& fileName,
                                     bool lossy);

}  // namespace quillon
