#pragma once
// dictd databases: an .index of "headword TAB offset TAB length" lines, the
// numbers in dictd's base64 (A-Z a-z 0-9 + /, most significant digit first),
// pointing into a .dict or dictzip .dict.dz file.

#include <cstdint>
#include <string>
#include <string_view>

#include "bookdata/status.h"
#include "tools/vlx/dict_data.h"
#include "tools/vlx/import_book.h"

namespace quillon {

// Decodes a dictd base64 number; false for an empty or bad one, or one past
// 64 bits.
bool decode_dictd_number(std::string_view digits, std::uint64_t& out);

// Adds every entry of the index to `collector`, reading the texts from
// `data`. The "00-database-..." entries are not entries of the dictionary:
// "00-database-short" gives `shortName`. Errors name the index file and line.
// Once every text has been read, the data is released (DictData::release),
// so that the entries are collected without the source beside them.
Status import_dictd(std::string_view index, const std::string& indexName, DictData& data,
                    ImportCollector& collector, std::string& shortName);

}  // namespace quillon
