/*
 * Reads the shelf from a profile document into a fixed array of entries, edits it there, and
 * writes it back. Two flag bits carry the editing state: a removed entry stays in use, which lets
 * a later add restore it and lets store count how many sections may need deleting. The caller
 * loads and saves the document itself.
 */
#include "shell/core/book_shelf.h"

#include <algorithm>
#include <cstdlib>

namespace quillon {

namespace {

constexpr const char* kShelfSection = "Book Shelf";
constexpr const char* kCountKey = "Number of Books";

std::string cut(std::string s, std::size_t chars) {
    if (s.size() > chars) {
        s.resize(chars);
    }
    return s;
}

}  // namespace

// A missing or non-numeric count gives 0, and others are forced into range: "12" gives 8 and "-3"
// gives 0.
int shelf_count(const ProfileDocument& doc) {
    auto value = doc.get(kShelfSection, kCountKey);
    long n = value ? std::strtol(value->c_str(), nullptr, 10) : 0;
    return static_cast<int>(std::clamp<long>(n, 0, kShelfSize));
}

std::string shelf_section(int number) {
    return "Book " + std::to_string(number);
}

void ShelfEditor::load(const ProfileDocument& doc) {
    entries_ = {};
    int n = shelf_count(doc);
    for (int j = 0; j < n; ++j) {
        std::string section = shelf_section(j + 1);
        ShelfEntry& e = entries_[static_cast<std::size_t>(j)];
        e.title = cut(doc.get(section, "TitleW").value_or(""), kShelfTitleChars);
        e.path = cut(doc.get(section, "path").value_or(""), kShelfPathChars);
        e.fileName = cut(doc.get(section, "FileName").value_or(""), kShelfFileNameChars);
        // An entry within the count is in use even if its section is missing; its strings are then
        // empty.
        e.flags = kShelfInUse;
    }
}

ShelfEditor::AddResult ShelfEditor::add(std::string_view title, std::string_view path,
                                        std::string_view fileName) {
    for (ShelfEntry& e : entries_) {
        if (e.in_use() && e.title == title) {
            if ((e.flags & kShelfRemoved) == 0) {
                return AddResult::AlreadyThere;
            }
            e.flags &= static_cast<std::uint16_t>(~kShelfRemoved);
            return AddResult::Restored;
        }
    }
    // The whole array has been searched for the title before a free place is taken. Removed
    // entries are not free: with eight in use and one of them removed, a new title gives Full.
    for (ShelfEntry& e : entries_) {
        if (!e.in_use()) {
            e.title = cut(std::string(title), kShelfTitleChars);
            e.path = cut(std::string(path), kShelfPathChars);
            e.fileName = std::string(fileName);
            e.flags = kShelfInUse;
            return AddResult::Added;
        }
    }
    return AddResult::Full;
}

void ShelfEditor::remove(std::string_view title) {
    for (ShelfEntry& e : entries_) {
        if (e.in_use() && e.title == title) {
            e.flags |= kShelfRemoved;
        }
    }
}

std::vector<std::string> ShelfEditor::shown_titles() const {
    std::vector<std::string> titles;
    for (const ShelfEntry& e : entries_) {
        if (e.shown()) {
            titles.push_back(e.title);
        }
    }
    return titles;
}

// Shown entries are renumbered without gaps. With five in use and the second removed, k ends at 4
// and used at 5, so "Book 1" to "Book 4" are written and "Book 5" is deleted.
void ShelfEditor::store(ProfileDocument& doc) const {
    int k = 0;
    int used = 0;
    for (const ShelfEntry& e : entries_) {
        used += e.in_use() ? 1 : 0;
        if (!e.shown()) {
            continue;
        }
        std::string section = shelf_section(++k);
        doc.set(section, "path", e.path);
        doc.set(section, "TitleW", e.title);
        doc.set(section, "FileName", e.fileName);
    }
    doc.set(kShelfSection, kCountKey, std::to_string(k));
    for (int number = k + 1; number <= used; ++number) {
        doc.remove_section(shelf_section(number));
    }
}

}  // namespace quillon
