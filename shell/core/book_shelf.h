#pragma once
// The book shelf: the user's list of at most 8 favourite books, kept in
// velmor.ini as section "Book Shelf" (key "Number of Books") and sections
// "Book 1" to "Book n" (keys "TitleW", "path", "FileName").
//
// ShelfEditor is the working copy the Modify Book Menu dialog edits: exactly
// 8 entries in order, each free, in use, or in use and removed in this
// editing. Removals only mark entries; nothing reaches the file until
// store(), and a removed entry keeps its place until the editor closes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/private_profile.h"

namespace quillon {

inline constexpr int kShelfSize = 8;
inline constexpr std::size_t kShelfTitleChars = 63;
inline constexpr std::size_t kShelfPathChars = 127;
// File names on this system are long; a shorter cut here would save a
// shortened name back on OK and break the entry.
inline constexpr std::size_t kShelfFileNameChars = 127;
// The most of "FileName" that opening a shelf book or a saved session reads.
inline constexpr std::size_t kSavedFileNameChars = 127;

// Bits of ShelfEntry::flags.
inline constexpr std::uint16_t kShelfRemoved = 1;
inline constexpr std::uint16_t kShelfInUse = 2;

struct ShelfEntry {
    std::string title;  // display code page
    std::string path;   // the book file's directory
    std::string fileName;
    std::uint16_t flags = 0;
    bool in_use() const { return (flags & kShelfInUse) != 0; }
    bool shown() const { return in_use() && (flags & kShelfRemoved) == 0; }
};

// "Number of Books" of `doc`, 0 to 8.
int shelf_count(const ProfileDocument& doc);
// The section name of shelf entry `number` (from 1): "Book 3".
std::string shelf_section(int number);

class ShelfEditor {
  public:
    // Loads the shelf: the first "Number of Books" entries (at most 8), each
    // value cut to its field's length.
    void load(const ProfileDocument& doc);

    enum class AddResult { Added, Restored, AlreadyThere, Full };
    // Adds a book by its (display) title. A title already on the shelf is
    // not added again; when that entry was removed in this editing it comes
    // back with its old path and file name.
    AddResult add(std::string_view title, std::string_view path, std::string_view fileName);
    // Marks removed every entry in use whose title is `title`.
    void remove(std::string_view title);

    // The titles the list box shows: entries in use and not removed.
    std::vector<std::string> shown_titles() const;
    const std::array<ShelfEntry, kShelfSize>& entries() const { return entries_; }

    // Writes the shown entries as "Book 1" onwards, the new "Number of
    // Books", and deletes the sections of entries that are no longer there.
    void store(ProfileDocument& doc) const;

  private:
    std::array<ShelfEntry, kShelfSize> entries_{};
};

}  // namespace quillon
