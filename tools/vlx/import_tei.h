#pragma once
// FreeDict's TEI dictionaries (.tei; TEI P5, and the older P4 form): one
// <entry> per headword, with <form><orth> its headwords and <pron> their
// pronunciation, <gramGrp> (<pos>, <gen>, ...) its grammar, and <sense>
// elements whose <cit type="trans"><quote> are the translations. The
// title comes from the header's <titleStmt><title>.

#include <string>

#include "bookdata/status.h"
#include "tools/vlx/import_book.h"
#include "tools/vlx/input_stream.h"

namespace quillon {

// Adds every entry to `collector`; `dictionaryName` gets the title. An
// entry without a headword is left out with a warning; a document that is
// not well-formed fails, naming its line.
Status import_tei(InputStream& input, ImportCollector& collector, std::string& dictionaryName);

}  // namespace quillon
