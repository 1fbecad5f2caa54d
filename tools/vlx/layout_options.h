#pragma once
// The options of a book's layout that `vlx build` and `vlx import` share:
// collation, byte order, index pages, text blocks.

#include <string>
#include <vector>

#include "bookdata/book_writer.h"
#include "tools/vlx/cli.h"

namespace quillon {

// The option names, to give CommandLine.
extern const std::vector<std::string> kLayoutValuedOptions;
extern const std::vector<std::string> kLayoutFlagOptions;

// Reads the layout options into `options`; `pageSize` is the page size
// without --page-size (0: the writer chooses). False, with `error` set, for
// a bad value.
bool read_layout_options(CommandLine& cl, std::uint16_t pageSize, BookWriterOptions& options,
                         std::string& error);

}  // namespace quillon
