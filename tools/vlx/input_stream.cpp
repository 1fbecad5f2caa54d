/*
 * Supplies the two byte sources behind InputStream: one reads a descriptor through zlib, the other
 * walks over bytes in memory. open_input_stream gets a descriptor, wraps it in a gzFile and hands
 * that to a GzipStream, which closes both on destruction. Until the gzFile exists, the function
 * itself must close the descriptor on failure.
 */
#include "tools/vlx/input_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "tools/vlx/output_file.h"

namespace quillon {

namespace {

class GzipStream final : public InputStream {
  public:
    GzipStream(gzFile file, std::string name) : InputStream(std::move(name)), file_(file) {}
    ~GzipStream() override { gzclose(file_); }

    Result<std::size_t> read_some(char* buffer, std::size_t size) override {
        // gzread takes an unsigned length but returns an int, so a larger request is cut to
        // INT_MAX and the caller gets fewer bytes.
        const auto want = static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
        int n = gzread(file_, buffer, want);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        int code = 0;
        const char* message = gzerror(file_, &code);
        // Z_ERRNO marks a failure of the system's read, explained by errno; other codes are
        // reported as bad data.
        if (code == Z_ERRNO)
            return Status::error("cannot read " + name() + ": " + std::strerror(errno),
                                 StatusCode::CannotOpen);
        return Status::error(name() + ": damaged gzip data: " + (message ? message : "?"),
                             StatusCode::BadFormat);
    }

  private:
    gzFile file_;
};

class MemoryStream final : public InputStream {
  public:
    MemoryStream(std::string_view bytes, std::string name)
        : InputStream(std::move(name)), bytes_(bytes) {}

    Result<std::size_t> read_some(char* buffer, std::size_t size) override {
        std::size_t n = std::min(size, bytes_.size());
        std::memcpy(buffer, bytes_.data(), n);
        bytes_.remove_prefix(n);
        return n;
    }

  private:
    // The unread rest. The bytes are not copied, so they must outlive the stream.
    std::string_view bytes_;
};

}  // namespace

Result<std::unique_ptr<InputStream>> open_input_stream(const std::string& path) {
    int fd = STDIN_FILENO;
    std::string name = "standard input";
    if (path != "-") {
        name = path;
        Result<int> opened = open_file_or_pipe(path);
        if (!opened)
            return opened.status();
        fd = opened.value();
    } else {
        // gzclose closes its descriptor, so a duplicate is used and the process's standard input
        // stays open.
        fd = ::dup(STDIN_FILENO);
        if (fd < 0)
            return Status::error("cannot read standard input: " + std::string(std::strerror(errno)),
                                 StatusCode::CannotOpen);
    }
    gzFile file = gzdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return Status::error("cannot read " + name + ": out of memory", StatusCode::CannotOpen);
    }
    // zlib accepts a buffer size only before the first read; this one is 131072 bytes.
    gzbuffer(file, 1u << 17);
    return std::unique_ptr<InputStream>(new GzipStream(file, std::move(name)));
}

std::unique_ptr<InputStream> memory_input_stream(std::string_view bytes, std::string name) {
    return std::make_unique<MemoryStream>(bytes, std::move(name));
}

}  // namespace quillon
