#pragma once
// Writing dictzip files (the .dict.dz of dictd and StarDict): gzip whose
// FEXTRA field holds the "RA" table of chunks (dict_data.h describes it),
// each chunk of kDictzipChunk bytes compressed so that it inflates on its
// own, which lets dictd and sdcv read any entry without inflating the rest.

#include <cstdint>
#include <string_view>
#include <vector>

#include "bookdata/status.h"

namespace quillon {

// The uncompressed bytes per chunk: small enough that a chunk of bytes
// that do not compress still fits the table's 16-bit sizes.
inline constexpr std::size_t kDictzipChunk = 58315;

// Compresses `data`; fails when it needs more chunks than the table holds
// (about 1.9 GB).
Result<std::vector<std::uint8_t>> dictzip(std::string_view data);

}  // namespace quillon
