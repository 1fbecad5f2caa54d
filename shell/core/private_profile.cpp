#include "shell/core/private_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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
// are stored as values), so a line break or a bracket must not be able to
// start a line or section of its own.
bool storable(std::string_view section, std::string_view key, std::string_view value) {
    auto breaks = [](std::string_view s) { return s.find_first_of("\r\n") != s.npos; };
    if (breaks(section) || breaks(key) || breaks(value) || section.find(']') != section.npos)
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
    doc.sections_.push_back(Section{});
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        while (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        std::string_view t = trim(raw);
        if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string_view::npos) {
            Section s;
            s.name = std::string(trim(t.substr(1, t.find(']') - 1)));
            doc.sections_.push_back(std::move(s));
            continue;
        }
        Line line;
        line.text = std::string(raw);
        std::size_t eq = t.find('=');
        if (eq != std::string_view::npos && t.front() != ';' && t.front() != '#') {
            line.isKey = true;
            line.key = std::string(trim(t.substr(0, eq)));
            line.value = std::string(trim(t.substr(eq + 1)));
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
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ProfileDocument::parse("");
    std::ostringstream text;
    text << in.rdbuf();
    return ProfileDocument::parse(text.str());
}

bool save_profile(const std::string& path, const ProfileDocument& doc) {
    namespace fs = std::filesystem;
    fs::path target(path);
    fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    fs::create_directories(dir, ec);
    remove_stale_temporaries(dir, target.filename().string());
    std::string tmpl = (dir / (target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return false;
    bool ok = write_all(fd, doc.serialize()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        // Keep the permissions of the file being replaced, else the usual 0644.
        struct stat st {};
        ::chmod(tmpl.c_str(), ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
        ok = ::rename(tmpl.c_str(), path.c_str()) == 0;
    }
    if (!ok) {
        ::unlink(tmpl.c_str());
        return false;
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

void apply_saved_sides(const std::string& path, std::string_view section, int& top, int& left,
                       int& bottom, int& right) {
    const ProfileDocument doc = load_profile(path);
    const std::pair<const char*, int*> sides[] = {
        {"top", &top}, {"bottom", &bottom}, {"left", &left}, {"right", &right}};
    for (const auto& [key, side] : sides) {
        auto value = doc.get(section, key);
        if (!value)
            continue;
        long v = std::strtol(value->c_str(), nullptr, 10);
        if (v >= 0 && v <= 32767)
            *side = static_cast<int>(v);
    }
}

}  // namespace quillon
