#pragma once
// StarDict dictionaries: a .ifo of "key=value" lines, an .idx (or .idx.gz)
// of entries "word NUL, offset, size" (32-bit big-endian numbers, 64-bit
// offsets with idxoffsetbits=64), and a .dict or .dict.dz with the texts.
// Each text is a sequence of fields of the types in sametypesequence, or,
// without it, each field led by its type letter. Plain-text fields (m, l,
// t, y) are read as text, markup fields (h, g, x) reduced to text, binary
// fields (upper-case types) and the rest skipped.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bookdata/status.h"
#include "tools/vlx/dict_data.h"
#include "tools/vlx/import_book.h"

namespace quillon {

struct StardictInfo {
    std::map<std::string, std::string> values;  // every key=value of the .ifo
    std::string bookname;
    std::uint64_t wordcount = 0;
    int offsetBits = 32;
    std::string sameTypeSequence;
};

Result<StardictInfo> parse_stardict_ifo(std::string_view ifo, const std::string& name);

// HTML (or StarDict's Pango and XDXF markup) as plain text: tags dropped,
// block tags and <br> as line ends, entities decoded (to UTF-8), runs of
// white space made one space; script and style contents dropped.
std::string html_to_text(std::string_view html);

// Adds every entry of the .idx to `collector`, reading the texts from
// `data`. Errors name the file and offset.
Status import_stardict(const StardictInfo& info, const std::vector<std::uint8_t>& idx,
                       const std::string& idxName, DictData& data, ImportCollector& collector);

// Adds the synonyms of a .syn file ("word NUL, u32 big-endian number of an
// .idx entry"): each becomes an entry that points to the word it stands
// for. Call after import_stardict with the same .idx.
Status import_stardict_synonyms(const StardictInfo& info, const std::vector<std::uint8_t>& idx,
                                const std::vector<std::uint8_t>& syn, const std::string& synName,
                                ImportCollector& collector);

}  // namespace quillon
