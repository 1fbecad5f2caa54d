#pragma once
// The data files of dictionaries: plain, gzip, or dictzip (gzip with a
// table of independently compressed chunks, as dictd's .dict.dz and
// StarDict's .dict.dz are). Importers read every entry, so the data is
// inflated whole when it is opened and checked on the way: every chunk
// must inflate to its size, and the gzip trailer's CRC-32 and length must
// match what was inflated. A damaged file is refused, naming the offset.
//
// Dictzip header, after the gzip fixed header (1F 8B 08 FLG ...) with FEXTRA:
//   XLEN u16le, then subfields SI1 SI2 LEN u16le DATA; the "RA" subfield
//   holds VER u16le (1), CHLEN u16le (uncompressed bytes per chunk),
//   CHCNT u16le, then CHCNT compressed chunk sizes u16le.
// Chunk k starts at the end of the header plus the sizes of chunks before
// it; each inflates on its own (raw deflate) to CHLEN bytes, the last to the
// rest. The 8-byte gzip trailer (CRC-32, length mod 2^32) follows the last.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bookdata/status.h"

namespace quillon {

class DictData {
  public:
    DictData(std::string text, std::string name) : text_(std::move(text)), name_(std::move(name)) {}

    // Appends the `length` bytes at uncompressed offset `offset` to `out`.
    // Fails, naming the file and offset, when they lie past the end of the
    // data.
    Status read(std::uint64_t offset, std::uint64_t length, std::string& out) const;
    // The same bytes without a copy; valid as long as this object.
    Status view(std::uint64_t offset, std::uint64_t length, std::string_view& out) const;

    std::uint64_t size() const { return text_.size(); }
    // Frees the data; it reads as empty from then on.
    void release() { std::string().swap(text_); }

  private:
    std::string text_;
    std::string name_;
};

// Opens `path`, telling the kinds apart by their content (a name ending in
// .dz or .gz must be gzip). `threads` inflate
// the chunks of a dictzip file (0: as many as suit the file and machine);
// the result does not depend on it.
Result<std::unique_ptr<DictData>> open_dict_data(const std::string& path, unsigned threads = 0);
// The same over bytes already read; `name` is used in messages.
Result<std::unique_ptr<DictData>> open_dict_data(std::vector<std::uint8_t> bytes,
                                                 const std::string& name, unsigned threads = 0);

// Inflates a whole gzip file's bytes (any number of members), checking
// each member's trailer.
Result<std::string> gunzip(const std::vector<std::uint8_t>& bytes, const std::string& name);
Result<std::vector<std::uint8_t>> gunzip_bytes(const std::vector<std::uint8_t>& bytes,
                                               const std::string& name);

bool is_gzip(const std::vector<std::uint8_t>& bytes);

}  // namespace quillon
