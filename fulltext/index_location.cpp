/*
 * Works out where a book's index belongs and what it is called, without creating anything on disk.
 * locate_index feeds two separate hashes: one of the resolved path, which stays the same when the
 * book is edited in place, and one of the layout name, the language, the file's attributes and
 * sampled bytes. Their hexadecimal forms, joined by a hyphen, make the key.
 */
#include "fulltext/index_location.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "bookdata/book_file.h"

namespace quillon {

namespace {

// The index's layout; a new value makes every old index unused.
constexpr std::string_view kIndexFormat = "quillon-fulltext-2";
constexpr std::size_t kSampleBytes = 65536;

// 64-bit FNV-1a, fed piece by piece. The order of the add calls affects the result, so reordering
// them in locate_index gives books new keys.
struct Fnv {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    void add(const void* p, std::size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 0x100000001b3ULL;
        }
    }
    void add(std::string_view s) {
        add(s.data(), s.size());
        // The closing zero byte marks where a string ends; without it "ab" then "c" would hash the
        // same as "a" then "bc".
        add("\0", 1);
    }
    template <typename T>
    void add_value(T v) {
        add(&v, sizeof v);
    }
};

std::string hex(std::uint64_t v) {
    // Sixteen zero-padded digits and the terminator. The fixed width keeps one key from being the
    // beginning of a longer one.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Reads up to kSampleBytes at `offset` into the hash.
bool add_sample(Fnv& fnv, int fd, off_t offset) {
    std::vector<unsigned char> buf(kSampleBytes);
    std::size_t got = 0;
    // pread may return fewer bytes than asked for, so reading goes on until the buffer is full or
    // the file ends.
    while (got < buf.size()) {
        ssize_t n = pread(fd, buf.data() + got, buf.size() - got, offset + got);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    fnv.add(buf.data(), got);
    return true;
}

}  // namespace

std::string default_fulltext_folder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.cache";
    }
    return base + "/quillon/fulltext";
}

Result<IndexLocation> locate_index(const std::string& bookPath, const std::string& folder,
                                   const std::string& language) {
    std::error_code ec;
    // Resolving the path lets a relative path or a symbolic link lead to the same name hash; if
    // that fails, the path is used as given.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(bookPath, ec);
    std::string path = ec ? bookPath : canonical.string();

    int fd = ::open(bookPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Status::error(kCannotOpenMessage, StatusCode::CannotOpen);
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    Fnv contents;
    contents.add(kIndexFormat);
    contents.add(language);
    if (ok) {
        contents.add_value(static_cast<std::int64_t>(st.st_size));
        contents.add_value(static_cast<std::int64_t>(st.st_mtim.tv_sec));
        contents.add_value(static_cast<std::int64_t>(st.st_mtim.tv_nsec));
        contents.add_value(static_cast<std::uint64_t>(st.st_ino));
        contents.add_value(static_cast<std::uint64_t>(st.st_dev));
        ok = add_sample(contents, fd, 0);
        // A file of up to 65536 bytes is covered by the first sample. One of 100000 bytes gets a
        // second sample from offset 34464, which overlaps the first.
        if (ok && st.st_size > static_cast<off_t>(kSampleBytes))
            ok = add_sample(contents, fd, st.st_size - static_cast<off_t>(kSampleBytes));
    }
    ::close(fd);
    if (!ok)
        return Status::error(kCannotOpenMessage, StatusCode::CannotOpen);

    Fnv name;
    name.add(path);
    IndexLocation location;
    location.folder = folder;
    location.bookKey = hex(name.h);
    location.key = location.bookKey + "-" + hex(contents.h);
    return location;
}

}  // namespace quillon
