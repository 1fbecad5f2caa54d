#include "tools/vlx/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>

namespace quillon {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40;  // as the kernel's own limit on link chains

Status cannot_write(const std::string& path, const std::string& reason) {
    return Status::error("cannot write " + path + ": " + reason, StatusCode::CannotOpen);
}

Status cannot_write_errno(const std::string& path, int error) {
    return cannot_write(path, std::strerror(error));
}

// The file that writing `path` replaces: `path` itself, or the end of the
// chain of symbolic links that starts there.
Result<std::string> final_target(const std::string& path) {
    fs::path at = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code ec;
        fs::file_status st = fs::symlink_status(at, ec);
        if (ec || st.type() != fs::file_type::symlink)
            return at.string();
        fs::path link = fs::read_symlink(at, ec);
        if (ec)
            return cannot_write_errno(path, ec.value());
        at = link.is_absolute() ? link : at.parent_path() / link;
    }
    return cannot_write_errno(path, ELOOP);
}

std::string unique_suffix() {
    std::random_device rd;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08x%08x", rd(), rd());
    return buf;
}

Status write_all(int fd, const std::vector<std::uint8_t>& bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return cannot_write_errno(path, errno);
        }
        if (n == 0)
            return cannot_write_errno(path, ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        return cannot_write_errno(path, errno);
    return Status::ok();
}

}  // namespace

Status write_file_replacing(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    Result<std::string> resolved = final_target(path);
    if (!resolved)
        return resolved.status();
    const fs::path target = *resolved;
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";

    // The mode a new file gets, or the mode of the file it replaces.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode_t mode = 0666 & ~mask;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return cannot_write(path, "not a regular file");
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return cannot_write_errno(path, errno);
    }

    // An unnamed file in the target's folder when the file system has them,
    // else a file under a name no other run uses.
    bool unnamed = true;
    std::string temp;
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return cannot_write_errno(path, errno);
        unnamed = false;
        for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
            temp = (folder / ("." + target.filename().string() + "." + unique_suffix() + ".part"))
                       .string();
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd < 0 && errno != EEXIST)
                return cannot_write_errno(path, errno);
        }
        if (fd < 0)
            return cannot_write_errno(path, EEXIST);
    }
    // The mode is set again: a replaced file's mode is not subject to umask.
    Status s = write_all(fd, bytes, path);
    if (s && ::fchmod(fd, mode) != 0)
        s = cannot_write_errno(path, errno);
    if (s && unnamed) {
        // Give the file a name of its own, then move it over the target.
        char fdPath[64];
        std::snprintf(fdPath, sizeof fdPath, "/proc/self/fd/%d", fd);
        for (int attempt = 0; attempt < 16; ++attempt) {
            temp = (folder / ("." + target.filename().string() + "." + unique_suffix() + ".part"))
                       .string();
            if (::linkat(AT_FDCWD, fdPath, AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
                break;
            int error = errno;
            temp.clear();
            if (error != EEXIST) {
                s = cannot_write_errno(path, error);
                break;
            }
        }
        if (s && temp.empty())
            s = cannot_write_errno(path, EEXIST);
    }
    if (::close(fd) != 0 && s)
        s = cannot_write_errno(path, errno);
    if (s && ::rename(temp.c_str(), target.c_str()) != 0)
        s = cannot_write_errno(path, errno);
    if (!s && !temp.empty())
        ::unlink(temp.c_str());
    return s;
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
            return Status::error("cannot read " + path + ": " + std::strerror(errno),
                                 StatusCode::CannotOpen);
        if (n == 0)
            return text;
        const std::string_view chunk(buf, static_cast<std::size_t>(n));
        if (maxLine != 0) {
            const std::size_t last = chunk.rfind('\n');
            const std::size_t first = chunk.find('\n');
            if (lineLength + (first == chunk.npos ? chunk.size() : first) > maxLine ||
                (last != chunk.npos && chunk.size() - last - 1 > maxLine))
                return Status::error(
                    path + ": a line is longer than " + std::to_string(maxLine) + " bytes",
                    StatusCode::BadFormat);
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
        return Status::error("cannot read " + path + ": " + std::strerror(errno),
                             StatusCode::CannotOpen);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Status::error("cannot read " + path + ": not a regular file",
                             StatusCode::CannotOpen);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    Result<std::string> text = read_all(fd, path, 0);
    ::close(fd);
    return text;
}

Result<int> open_file_or_pipe(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Status::error("cannot read " + path + ": " + std::strerror(errno),
                             StatusCode::CannotOpen);
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
        return Status::error("cannot read " + path + ": not a regular file or a pipe",
                             StatusCode::CannotOpen);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Status::error("cannot read " + path + ": " + std::strerror(errno),
                             StatusCode::CannotOpen);
    return fd;
}

Result<std::string> read_text_stream(const std::string& path, std::size_t maxLine) {
    if (path == "-")
        return read_all(STDIN_FILENO, "standard input", maxLine);
    Result<int> opened = open_file_or_pipe(path);
    if (!opened)
        return opened.status();
    const int fd = opened.value();
    Result<std::string> text = read_all(fd, path, maxLine);
    ::close(fd);
    return text;
}

}  // namespace quillon
