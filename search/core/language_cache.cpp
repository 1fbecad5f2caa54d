/*
 * Remembers book languages in a text file that is read whole for a lookup and rewritten whole for
 * a store. book_identity supplies the key, cached_language compares it with the lines on file, and
 * cache_language puts a fresh line in front of the ones it keeps. No failure is reported as an
 * error: a failed lookup looks like a book not yet seen, and a failed store simply returns.
 */
#include "search/core/language_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "search/core/small_file.h"

namespace quillon {
namespace {

// 500 lines of a long path each.
constexpr std::size_t kMaxCacheBytes = 4 << 20;
constexpr std::size_t kMaxLine = 8192;

struct Line {
    std::string language;
    std::string dictionaries;
    BookIdentity book;
};

// The whole field has to be the number: "12x" stops at the x and is refused, as are an empty field
// and a value too large for T.
template <class T>
bool parse_number(std::string_view text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Cuts at the first four tabs and takes all the rest as the path. On false the line may be half
// filled, so the caller must drop it.
bool parse_line(std::string_view text, Line& line) {
    std::string_view fields[5];
    for (int i = 0; i < 4; ++i) {
        std::size_t tab = text.find('\t');
        if (tab == std::string_view::npos)
            return false;
        fields[i] = text.substr(0, tab);
        text.remove_prefix(tab + 1);
    }
    fields[4] = text;
    if (fields[0].empty() || fields[4].empty() || fields[4][0] != '/')
        return false;
    // An empty first field counts as malformed, which is why "no language" is written as "-" and
    // turned back into "" here.
    line.language = fields[0] == "-" ? "" : std::string(fields[0]);
    line.dictionaries = fields[1];
    line.book.path = fields[4];
    return parse_number(fields[2], line.book.size) && parse_number(fields[3], line.book.mtime);
}

std::vector<Line> read_cache(const std::string& file) {
    std::vector<Line> lines;
    std::optional<std::string> text = read_small_file(file, kMaxCacheBytes);
    if (!text)
        return lines;
    std::string_view rest = *text;
    // Only accepted lines count towards the limit; malformed ones use up none of it.
    while (!rest.empty() && lines.size() < kMaxCachedBooks) {
        // A last line without a line feed runs to the end of the text. For "ab" end is 2, and the
        // min below cuts the step of 3 back to 2, as remove_prefix must not pass the end.
        std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view raw = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        Line line;
        if (raw.size() <= kMaxLine && parse_line(raw, line))
            lines.push_back(std::move(line));
    }
    return lines;
}

bool same_book(const BookIdentity& a, const BookIdentity& b) {
    return a.path == b.path && a.size == b.size && a.mtime == b.mtime;
}

// Makes one level only, so parents have to be made first. A folder that already exists counts as
// success.
bool make_folder(const std::string& dir) {
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

std::optional<BookIdentity> book_identity(const std::string& path) {
    std::error_code ec;
    // Resolving links first lets a book reached by two routes share one cache line.
    std::filesystem::path canonical = std::filesystem::canonical(path, ec);
    struct stat st {};
    if (ec || ::stat(canonical.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    BookIdentity id;
    id.path = canonical.string();
    // These characters would break the tab-separated, one-line format.
    if (id.path.find_first_of("\t\n\r") != std::string::npos)
        return std::nullopt;
    id.size = static_cast<std::uint64_t>(st.st_size);
    // Seconds are scaled to nanoseconds in 64 bits: 2 s and 5 ns give 2000000005.
    id.mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

std::string language_cache_file() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        base = std::string(home) + "/.cache";
    else
        return "";
    return base + "/quillon/book-languages";
}

std::optional<std::string> cached_language(const std::string& cacheFile, const BookIdentity& book,
                                           std::string_view dictionaries) {
    if (cacheFile.empty())
        return std::nullopt;
    for (const Line& line : read_cache(cacheFile)) {
        // The first line for this book settles the lookup, even when its dictionaries differ. A
        // returned "" is an answer, that no language was found, and not the same as nullopt.
        if (same_book(line.book, book))
            return line.dictionaries == dictionaries ? std::optional(line.language) : std::nullopt;
    }
    return std::nullopt;
}

void cache_language(const std::string& cacheFile, const BookIdentity& book,
                    std::string_view dictionaries, std::string_view language) {
    // A tab or line feed would shift the fields, and a language named "-" would be read back as
    // none.
    if (cacheFile.empty() || dictionaries.find_first_of("\t\n") != std::string_view::npos ||
        language.find_first_of("\t\n") != std::string_view::npos || language == "-")
        return;
    const std::filesystem::path file(cacheFile);
    const std::string folder = file.parent_path().string();
    if (!make_folder(file.parent_path().parent_path().string()) || !make_folder(folder))
        return;
    std::string text;
    auto add = [&](std::string_view lang, std::string_view dicts, const BookIdentity& b) {
        text += lang.empty() ? "-" : std::string(lang);
        text += '\t';
        text += dicts;
        text +=
            '\t' + std::to_string(b.size) + '\t' + std::to_string(b.mtime) + '\t' + b.path + '\n';
    };
    add(language, dictionaries, book);
    // Starts at 1 for the new line, so at most 499 older ones follow.
    std::size_t kept = 1;
    for (const Line& line : read_cache(cacheFile)) {
        if (kept >= kMaxCachedBooks)
            break;
        // Compares the path alone, so the line of an earlier size or time of the same book goes
        // too.
        if (line.book.path == book.path)
            continue;
        add(line.language, line.dictionaries, line.book);
        ++kept;
    }
    // The new file lies in the cache's own folder, since rename cannot cross file systems. The
    // process id keeps programs running side by side from sharing a name, and O_EXCL refuses a
    // file that is already there.
    const std::string temp = cacheFile + "." + std::to_string(::getpid()) + ".new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write may take only part of the text, so the loop goes on from done. Zero bytes counts
        // as failure, or the loop might never end.
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    // close stands first in the condition so that the descriptor is released even after a failed
    // write.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), cacheFile.c_str()) != 0)
        ::unlink(temp.c_str());
}

}  // namespace quillon
