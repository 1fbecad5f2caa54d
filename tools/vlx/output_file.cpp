#include "tools/vlx/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace quillon {

Status write_file_replacing(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return Status::error("cannot write " + path + ": " + std::strerror(errno), -3);
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    std::error_code ec;
    if (ok)
        std::filesystem::rename(temp, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        return Status::error("cannot write " + path, -3);
    }
    return Status::ok();
}

namespace {

// Reads `fd` to its end; with `maxLine`, fails as soon as a line grows past
// it, so an endless stream without line breaks ends too.
Result<std::string> read_all(int fd, const std::string& path, std::size_t maxLine) {
    std::string text;
    std::size_t lineLength = 0;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Status::error("cannot read " + path + ": " + std::strerror(errno), -3);
        if (n == 0)
            return text;
        const std::string_view chunk(buf, static_cast<std::size_t>(n));
        if (maxLine != 0) {
            const std::size_t last = chunk.rfind('\n');
            const std::size_t first = chunk.find('\n');
            if (lineLength + (first == chunk.npos ? chunk.size() : first) > maxLine ||
                (last != chunk.npos && chunk.size() - last - 1 > maxLine))
                return Status::error(
                    path + ": a line is longer than " + std::to_string(maxLine) + " bytes", -2);
            lineLength = last == chunk.npos ? lineLength + chunk.size() : chunk.size() - last - 1;
        }
        text.append(chunk);
    }
}

}  // namespace

Result<std::string> read_text_file(const std::string& path) {
    // Opened without blocking, so a FIFO is refused at once; devices such as
    // /dev/zero and directories are no files either.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Status::error("cannot read " + path + ": " + std::strerror(errno), -3);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Status::error("cannot read " + path + ": not a regular file", -3);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    Result<std::string> text = read_all(fd, path, 0);
    ::close(fd);
    return text;
}

Result<std::string> read_text_stream(const std::string& path, std::size_t maxLine) {
    if (path == "-")
        return read_all(STDIN_FILENO, "standard input", maxLine);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Status::error("cannot read " + path + ": " + std::strerror(errno), -3);
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
        return Status::error("cannot read " + path + ": not a regular file or a pipe", -3);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Status::error("cannot read " + path + ": " + std::strerror(errno), -3);
    Result<std::string> text = read_all(fd, path, maxLine);
    ::close(fd);
    return text;
}

}  // namespace quillon
