#pragma once
// Wiktionary extracts in the JSON-lines form of wiktextract: one object per
// word and part of speech, with "word", "pos", "senses" (each with
// "glosses", "examples", "tags"), "sounds" (their "ipa"), "etymology_text"
// and "forms". The entries of one word are merged into one; redirects
// ({"title": ..., "redirect": ...}) become "See {...}." entries.

#include <cstddef>
#include <string_view>

#include "bookdata/status.h"
#include "tools/vlx/import_book.h"
#include "tools/vlx/input_stream.h"

namespace quillon {

// A line longer than this is left out with a warning.
inline constexpr std::size_t kMaxWiktionaryLine = 64u << 20;

// Whether the first record of a JSON-lines text is such an object rather
// than vlx's own {"headword": ..., "text": ...}.
bool looks_like_wiktionary(std::string_view jsonl);

// Reads the input line by line, in bounded memory. A line that is no such
// object is left out with a warning naming the file and line.
Status import_wiktionary(InputStream& input, ImportCollector& collector);

}  // namespace quillon
