#pragma once
// XDXF, the open XML dictionary format: <xdxf> with its description
// (<meta_info> in the logical form, <full_name> and <description> in the
// old visual form) and one <ar> article per card, whose <k> elements are
// its keys. The visual form keeps the article's own lines; the logical form
// says what each part is (<def> senses, <gr> grammar, <tr> transcription,
// <ex> examples, <kref> references), and the lines are made from that.

#include <string>

#include "bookdata/status.h"
#include "tools/vlx/import_book.h"
#include "tools/vlx/input_stream.h"

namespace quillon {

// Adds every article to `collector`; `dictionaryName` gets the title. An
// article without a key is left out with a warning; a document that is not
// well-formed fails, naming its line.
Status import_xdxf(InputStream& input, ImportCollector& collector, std::string& dictionaryName);

}  // namespace quillon
