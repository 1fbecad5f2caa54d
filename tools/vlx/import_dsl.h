#pragma once
// DSL dictionaries (.dsl, .dsl.dz): each card becomes an entry under its
// first headword, headed by a headword line of all its headwords; the other
// headwords and the other keys of optional parts get "See {first}.". Card
// lines keep their margins as indents; a line that begins with a [p] label
// gives it to the label column (line_labels.h), a line that begins with a
// sense number ("1)", "2.") is a sense line; references are {...} colour
// stretches and other labels and coloured text blue stretches. Media files
// are left out and counted.

#include <string>
#include <string_view>
#include <unordered_map>

#include "bookdata/status.h"
#include "tools/vlx/import_book.h"

namespace quillon {

// An abbreviations file (NAME_abrv.dsl): each abbreviation and what it
// stands for, UTF-8.
using DslAbbreviations = std::unordered_map<std::string, std::string>;

Result<DslAbbreviations> read_dsl_abbreviations(std::string_view bytes, const std::string& name);

// Adds every card of the DSL text `bytes` to `collector`; labels found in
// `abbreviations` are written out where the whole word fits a label.
// `dictionaryName` gets the #NAME header. Fails only for a damaged file.
Status import_dsl(std::string_view bytes, const std::string& name,
                  const DslAbbreviations& abbreviations, ImportCollector& collector,
                  std::string& dictionaryName);

// Reads the DSL file at `path` (plain or dictzip) with the abbreviations
// file beside it (NAME_abrv.dsl[.dz]) when there is one, and imports it.
// `bytesIn` gets the bytes of both files.
Status import_dsl_file(const std::string& path, ImportCollector& collector,
                       std::string& dictionaryName);

}  // namespace quillon
