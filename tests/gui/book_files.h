#pragma once
// Small book files written with the book writer, for the GUI tests.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "bookdata/book_writer.h"

namespace quillon::testing {

// A folder of this test process, removed when the process ends: tests run
// in parallel processes and must not share files.
inline std::filesystem::path test_dir(const std::string& name) {
    struct Root {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("quillon-gui-" + std::to_string(::getpid()));
        ~Root() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Root root;
    auto dir = root.path / name;
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes a book titled `title` with one entry per headword (code page 850)
// to `path`. Returns false when the writer refuses.
inline bool write_book_file(const std::filesystem::path& path, const std::string& title,
                            const std::vector<std::string>& headwords) {
    BookInfo info;
    info.title = title;
    info.labels[8] = "Def.";
    std::vector<BookEntry> entries;
    entries.reserve(headwords.size());
    for (const std::string& w : headwords) {
        entries.push_back({w, w + " explained."});
    }
    auto bytes = write_book(info, std::move(entries), BookWriterOptions{});
    if (!bytes) {
        ADD_FAILURE() << bytes.status().message();
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->data()),
              static_cast<std::streamsize>(bytes->size()));
    return static_cast<bool>(out);
}

// "w00000", "w00001", ...: `count` headwords in index order.
inline std::vector<std::string> numbered_words(int count) {
    std::vector<std::string> words;
    words.reserve(static_cast<std::size_t>(count));
    char buf[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, "w%06d", i);
        words.emplace_back(buf);
    }
    return words;
}

}  // namespace quillon::testing
