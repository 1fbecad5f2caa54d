#include "shell/core/private_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace quillon {
namespace {

std::string_view trim(std::string_view s);

// Names match as the file stores them: trimmed, without regard to ASCII case.
bool same_name(std::string_view a, std::string_view b) {
    a = trim(a);
    b = trim(b);
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether a key line made of these reads back as the same section, key and
// value. Names and values come from book files too (titles name sections and
// are stored as values), so a line break must not be able to start a line or
// section of its own. A ']' in a section name is fine: a header's name runs
// to the last ']' of its line.
bool storable(std::string_view section, std::string_view key, std::string_view value) {
    auto breaks = [](std::string_view s) { return s.find_first_of("\r\n") != s.npos; };
    if (breaks(section) || breaks(key) || breaks(value))
        return false;
    key = trim(key);
    if (key.find('=') != key.npos)
        return false;
    return key.empty() || (key.front() != ';' && key.front() != '#' && key.front() != '[');
}

// Removes the temporary files of saves that were killed before their
// rename ("velmor.ini.XXXXXX"). Only ones older than ten minutes go, so a
// save under way in another instance of the program keeps its file.
void remove_stale_temporaries(const std::filesystem::path& dir, const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto cutoff = fs::file_time_type::clock::now() - std::chrono::minutes(10);
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.size() != name.size() + 7 || file.compare(0, name.size() + 1, name + ".") != 0)
            continue;
        std::error_code timeError;
        if (entry.is_regular_file(timeError) && entry.last_write_time(timeError) < cutoff &&
            !timeError)
            fs::remove(entry.path(), timeError);
    }
}

}  // namespace

ProfileDocument ProfileDocument::parse(std::string_view text) {
    ProfileDocument doc;
    // Editors on other systems may start the file with a UTF-8 byte-order mark.
    // Every mark at the start is skipped, blanks around them too, so that no
    // first line can begin with one: the file written back is then read back
    // the same.
    std::size_t pos = 0;
    for (;;) {
        if (text.substr(pos).starts_with("\xEF\xBB\xBF")) {
            pos += 3;
        } else if (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
            ++pos;
        } else {
            break;
        }
    }
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        while (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        std::string_view t = trim(raw);
        if (t.size() >= 2 && t.front() == '[' && t.rfind(']') != std::string_view::npos) {
            Section s;
            s.name = std::string(trim(t.substr(1, t.rfind(']') - 1)));
            doc.sections_.push_back(std::move(s));
            continue;
        }
        Line line;
        std::size_t eq = t.find('=');
        if (eq != std::string_view::npos && t.front() != ';' && t.front() != '#') {
            line.isKey = true;
            line.key = std::string(trim(t.substr(0, eq)));
            line.value = std::string(trim(t.substr(eq + 1)));
        } else {
            line.text = std::string(raw);
        }
        doc.sections_.back().lines.push_back(std::move(line));
    }
    return doc;
}

std::string ProfileDocument::serialize() const {
    std::string out;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        if (i > 0)
            out += "[" + s.name + "]\n";
        for (const Line& line : s.lines)
            out += (line.isKey ? line.key + "=" + line.value : line.text) + "\n";
    }
    return out;
}

ProfileDocument::Section* ProfileDocument::find_section(std::string_view name) {
    for (std::size_t i = 1; i < sections_.size(); ++i)
        if (same_name(sections_[i].name, name))
            return &sections_[i];
    return nullptr;
}

const ProfileDocument::Section* ProfileDocument::find_section(std::string_view name) const {
    return const_cast<ProfileDocument*>(this)->find_section(name);
}

std::optional<std::string> ProfileDocument::get(std::string_view section,
                                                std::string_view key) const {
    const Section* s = find_section(section);
    if (!s)
        return std::nullopt;
    for (const Line& line : s->lines)
        if (line.isKey && same_name(line.key, key))
            return line.value;
    return std::nullopt;
}

bool ProfileDocument::set(std::string_view section, std::string_view key, std::string_view value) {
    if (!storable(section, key, value))
        return false;
    section = trim(section);
    key = trim(key);
    value = trim(value);
    Section* s = find_section(section);
    if (!s) {
        sections_.push_back(Section{std::string(section), {}});
        s = &sections_.back();
    }
    for (Line& line : s->lines) {
        if (line.isKey && same_name(line.key, key)) {
            line.value = std::string(value);
            return true;
        }
    }
    // New keys go after the section's last key line, ahead of trailing blanks.
    auto at = s->lines.end();
    while (at != s->lines.begin() && !(at - 1)->isKey && trim((at - 1)->text).empty())
        --at;
    Line line;
    line.isKey = true;
    line.key = std::string(key);
    line.value = std::string(value);
    s->lines.insert(at, std::move(line));
    return true;
}

void ProfileDocument::remove_key(std::string_view section, std::string_view key) {
    Section* s = find_section(section);
    if (!s)
        return;
    std::erase_if(s->lines,
                  [&](const Line& line) { return line.isKey && same_name(line.key, key); });
}

void ProfileDocument::remove_section(std::string_view section) {
    for (std::size_t i = sections_.size(); i-- > 1;)
        if (same_name(sections_[i].name, section))
            sections_.erase(sections_.begin() + i);
}

bool ProfileDocument::has_section(std::string_view section) const {
    return find_section(section) != nullptr;
}

std::string settings_file_path() {
    namespace fs = std::filesystem;
    if (const char* dir = std::getenv("QUILLON_CONFIG_DIR"); dir && *dir)
        return (fs::path(dir) / "velmor.ini").string();
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "velmor.ini").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".config" / "velmor.ini").string();
}

ProfileDocument load_profile(const std::string& path) {
    // Opened without blocking, so that a FIFO in the file's place is refused
    // at once instead of waiting for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ProfileDocument::parse("");
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        text.reserve(static_cast<std::size_t>(st.st_size));
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            text.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return ProfileDocument::parse(text);
}

bool save_profile(const std::string& path, const ProfileDocument& doc, std::string* why) {
    namespace fs = std::filesystem;
    auto failed = [why](int error) {
        if (why)
            *why = std::strerror(error);
        return false;
    };
    fs::path target(path);
    // A symbolic link (a dotfile manager's) stays a link: its target is
    // what gets replaced.
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (ec)
            return failed(ec.value());
        target = resolved;
    }
    fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    fs::create_directories(dir, ec);
    remove_stale_temporaries(dir, target.filename().string());
    std::string tmpl = (dir / (target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return failed(errno);
    int error = 0;
    bool ok = write_all(fd, doc.serialize()) && ::fsync(fd) == 0;
    if (!ok)
        error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok) {
        // Keep the permissions of the file being replaced, else the usual 0644.
        struct stat st {};
        ::chmod(tmpl.c_str(), ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
        ok = ::rename(tmpl.c_str(), target.c_str()) == 0;
        if (!ok)
            error = errno;
    }
    if (!ok) {
        ::unlink(tmpl.c_str());
        return failed(error);
    }
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

long get_profile_int(const std::string& path, std::string_view section, std::string_view key,
                     long fallback) {
    auto value = load_profile(path).get(section, key);
    if (!value)
        return fallback;
    return std::strtol(value->c_str(), nullptr, 10);
}

std::string get_profile_string(const std::string& path, std::string_view section,
                               std::string_view key, std::string_view fallback,
                               std::size_t max_chars) {
    auto value = load_profile(path).get(section, key);
    std::string out = value ? *value : std::string(fallback);
    if (out.size() > max_chars)
        out.resize(max_chars);
    return out;
}

bool write_profile_string(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view value) {
    ProfileDocument doc = load_profile(path);
    return doc.set(section, key, value) && save_profile(path, doc);
}

bool delete_profile_section(const std::string& path, std::string_view section) {
    ProfileDocument doc = load_profile(path);
    if (!doc.has_section(section))
        return true;
    doc.remove_section(section);
    return save_profile(path, doc);
}

}  // namespace quillon
