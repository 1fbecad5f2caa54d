#pragma once
// Random access to dictionary data files: plain, gzip, or dictzip (gzip with
// a table of independently compressed chunks, as dictd's .dict.dz and
// StarDict's .dict.dz are).
//
// Dictzip header, after the gzip fixed header (1F 8B 08 FLG ...) with FEXTRA:
//   XLEN u16le, then subfields SI1 SI2 LEN u16le DATA; the "RA" subfield
//   holds VER u16le (1), CHLEN u16le (uncompressed bytes per chunk),
//   CHCNT u16le, then CHCNT compressed chunk sizes u16le.
// Chunk k starts at the end of the header plus the sizes of chunks before
// it; each inflates on its own (raw deflate) to CHLEN bytes, the last to the
// rest.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bookdata/status.h"

namespace quillon {

class DictData {
  public:
    virtual ~DictData() = default;
    // Appends the `length` bytes at uncompressed offset `offset` to `out`.
    // Fails, naming the file and offset, when they lie past the end of the
    // data or a chunk is damaged.
    virtual Status read(std::uint64_t offset, std::uint64_t length, std::string& out) = 0;
};

// Opens `path`, telling the kinds apart by their content. A plain gzip file
// is inflated whole.
Result<std::unique_ptr<DictData>> open_dict_data(const std::string& path);
// The same over bytes already read; `name` is used in messages.
Result<std::unique_ptr<DictData>> open_dict_data(std::vector<std::uint8_t> bytes,
                                                 const std::string& name);

// Inflates a whole gzip file's bytes (any number of members).
Result<std::string> gunzip(const std::vector<std::uint8_t>& bytes, const std::string& name);

bool is_gzip(const std::vector<std::uint8_t>& bytes);

}  // namespace quillon
