#pragma once
// The importers that read their input as a stream, in bounded memory: XDXF,
// TEI and Wiktionary extracts. Each input may be a regular file, a pipe or
// "-" for standard input, and may be gzip-compressed.

#include <string>
#include <string_view>

#include "bookdata/status.h"
#include "tools/vlx/import_book.h"

namespace quillon {

// Whether `kind` ("xdxf", "tei", "wiktionary") is one of them.
bool is_streamed_import(std::string_view kind);

// Imports `path` as `kind` into `collector`, counting its bytes in the
// summary; `dictionaryName` gets the name the input gives itself.
Status import_streamed(std::string_view kind, const std::string& path, ImportCollector& collector,
                       std::string& dictionaryName);

}  // namespace quillon
