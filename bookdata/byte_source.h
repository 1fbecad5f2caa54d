#pragma once
// Where book bytes come from. Readers of the book format take a ByteSource,
// so tests can hand them memory images or sources that fail on purpose.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillon {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Total size in bytes.
    virtual std::uint64_t size() const = 0;
    // Fills `out` with the bytes at `offset`. Returns false, with `out` in an
    // unspecified state, when they are not all there or the read fails.
    virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
    // The `count` bytes at `offset` in place, valid as long as the source;
    // nullopt when they are not all there or the source keeps no image of
    // them (then read() copies them).
    virtual std::optional<std::span<const std::uint8_t>> view(std::uint64_t offset,
                                                              std::size_t count) {
        (void)offset;
        (void)count;
        return std::nullopt;
    }
    // False once bytes handed out in place turned out to be gone (a mapped
    // file that shrank): those views read as zeros from then on, and readers
    // treat what they decoded from them as a read error.
    virtual bool intact() const { return true; }
};

// A file opened for binary reading. open_file_source returns null, at once,
// when the file cannot be opened or is not a regular file (a directory, a
// device, a FIFO).
std::unique_ptr<ByteSource> open_file_source(const std::string& path);

class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) override;
    std::optional<std::span<const std::uint8_t>> view(std::uint64_t offset,
                                                      std::size_t count) override;

  private:
    std::vector<std::uint8_t> bytes_;
};

// Serves `inner` until `budget` bytes have been read in all, then fails every
// read: a disk that goes away mid-way.
class FailingSource final : public ByteSource {
  public:
    FailingSource(std::unique_ptr<ByteSource> inner, std::uint64_t budget)
        : inner_(std::move(inner)), budget_(budget) {}
    std::uint64_t size() const override { return inner_->size(); }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) override;

  private:
    std::unique_ptr<ByteSource> inner_;
    std::uint64_t budget_;
};

// Reads a whole file into `out`; false when it cannot be opened or read.
bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& out);

}  // namespace quillon
