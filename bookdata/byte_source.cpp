#include "bookdata/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace quillon {
namespace {

class FileSource final : public ByteSource {
  public:
    FileSource(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {}
    ~FileSource() override { std::fclose(file_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t size() const override { return size_; }

    bool read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (offset > size_ || out.size() > size_ - offset)
            return false;
        if (out.empty())
            return true;
        if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0)
            return false;
        return std::fread(out.data(), 1, out.size(), file_) == out.size();
    }

  private:
    std::FILE* file_;
    std::uint64_t size_;
};

}  // namespace

std::unique_ptr<ByteSource> open_file_source(const std::string& path) {
    // Opened without blocking: opening a FIFO for reading would wait for a
    // writer, forever. Only a regular file is read; a directory, a device or
    // a FIFO has no size to check offsets against.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Regular files ignore O_NONBLOCK; it is cleared all the same, so reads
    // behave the usual way on every file system.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return nullptr;
    }
    if (std::fseek(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        return nullptr;
    }
    long end = std::ftell(f);
    if (end < 0) {
        std::fclose(f);
        return nullptr;
    }
    return std::make_unique<FileSource>(f, static_cast<std::uint64_t>(end));
}

bool MemorySource::read(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset)
        return false;
    if (!out.empty())
        std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return true;
}

std::optional<std::span<const std::uint8_t>> MemorySource::view(std::uint64_t offset,
                                                                std::size_t count) {
    if (offset > bytes_.size() || count > bytes_.size() - offset)
        return std::nullopt;
    return std::span<const std::uint8_t>(bytes_).subspan(static_cast<std::size_t>(offset), count);
}

bool FailingSource::read(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (out.size() > budget_) {
        budget_ = 0;
        return false;
    }
    budget_ -= out.size();
    return inner_->read(offset, out);
}

bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& out) {
    auto src = open_file_source(path);
    if (!src)
        return false;
    out.assign(static_cast<std::size_t>(src->size()), 0);
    return src->read(0, out);
}

}  // namespace quillon
