#pragma once
// Inputs that importers read from start to end in pieces, so that a file
// of any size, a pipe or standard input ("-") takes bounded memory. A gzip
// file (one or several members) is inflated on the way; any other bytes are
// read as they are.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bookdata/status.h"

namespace quillon {

class InputStream {
  public:
    virtual ~InputStream() = default;
    // Reads up to `size` bytes into `buffer`; 0 at the end. Fails (code -2)
    // for damaged gzip data, naming the input.
    Result<std::size_t> read(char* buffer, std::size_t size) {
        Result<std::size_t> n = read_some(buffer, size);
        if (n)
            bytesRead_ += *n;
        return n;
    }
    // The name errors use: the path, or "standard input".
    const std::string& name() const { return name_; }
    // The bytes read so far (inflated ones, for gzip).
    std::uint64_t bytes_read() const { return bytesRead_; }

  protected:
    explicit InputStream(std::string name) : name_(std::move(name)) {}
    virtual Result<std::size_t> read_some(char* buffer, std::size_t size) = 0;

  private:
    std::string name_;
    std::uint64_t bytesRead_ = 0;
};

// Opens a regular file, a pipe or FIFO, or "-" for standard input. Fails
// (code -3, "cannot read PATH: WHY") for one that cannot be opened or is a
// device or a folder.
Result<std::unique_ptr<InputStream>> open_input_stream(const std::string& path);

// Bytes already in memory (tests, fuzz targets), read as they are.
std::unique_ptr<InputStream> memory_input_stream(std::string_view bytes, std::string name);

}  // namespace quillon
