#pragma once
// The private profile file (velmor.ini): named sections of `key=value`
// lines. Section and key names match without regard to ASCII case; a missing
// key gives the caller's default. Every write replaces the whole file
// atomically (a temporary file in the same folder, flushed to disk, then
// renamed over the old one), so a crash or a full disk leaves either the old
// file or the new one, never a mix or a truncation.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The parsed file, in its original order. Lines that are neither a section
// header nor a key line (comments, blank lines) are kept as they are.
class ProfileDocument {
  public:
    static ProfileDocument parse(std::string_view text);
    std::string serialize() const;

    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    // Sets the key, adding the section at the end and the key at the end of
    // its section when they are new. Names and value are stored trimmed, as
    // they read back. Returns false, changing nothing, for a line break in
    // any of them or a key that would read back as something else ('=' in
    // it, or a first character ';', '#' or '['). A section's name is read up
    // to the last ']' of its header line, so it may hold ']' itself.
    bool set(std::string_view section, std::string_view key, std::string_view value);
    void remove_key(std::string_view section, std::string_view key);
    void remove_section(std::string_view section);
    bool has_section(std::string_view section) const;

  private:
    struct Line {
        std::string text;   // the line as it stands in the file
        std::string key;    // for key lines: the key, trimmed
        std::string value;  // for key lines: the value, trimmed
        bool isKey = false;
    };
    struct Section {
        std::string name;  // empty for lines before the first header
        std::vector<Line> lines;
    };
    Section* find_section(std::string_view name);
    const Section* find_section(std::string_view name) const;

    // The first is the preamble: the lines before any section header.
    std::vector<Section> sections_{Section{}};
};

// The settings file's path: $QUILLON_CONFIG_DIR/velmor.ini when that is set,
// else $XDG_CONFIG_HOME/velmor.ini, else ~/.config/velmor.ini.
std::string settings_file_path();

// Reads the file; a missing or unreadable file, or one that is not a regular
// file (a FIFO, a directory), reads as an empty document. A UTF-8 byte-order
// mark at its start is skipped.
ProfileDocument load_profile(const std::string& path);
// Replaces the file atomically, creating its folder when needed; when `path`
// is a symbolic link, the file it points to is replaced and the link kept.
// Returns false, with the previous file untouched and the reason in `why`
// (the system's text for the error), when any step fails.
bool save_profile(const std::string& path, const ProfileDocument& doc, std::string* why = nullptr);

// The private-profile calls, each reading the file afresh.
// The value's leading decimal integer (with an optional sign), 0 for a value
// that does not start with one, `fallback` when the key is missing.
long get_profile_int(const std::string& path, std::string_view section, std::string_view key,
                     long fallback);
// The value cut to at most `max_chars` characters, `fallback` when missing.
std::string get_profile_string(const std::string& path, std::string_view section,
                               std::string_view key, std::string_view fallback,
                               std::size_t max_chars);
bool write_profile_string(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view value);
bool delete_profile_section(const std::string& path, std::string_view section);

}  // namespace quillon
