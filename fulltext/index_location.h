#pragma once
// Where a book's full-text index lives. Indexes are kept in one folder,
// `$XDG_CACHE_HOME/quillon/fulltext` (`~/.cache/...` when the variable is
// unset or not absolute), each under a key made of the book file's path and
// what identifies its contents (size, modification time, inode, and the
// bytes at both ends), so a book changed on disk gets a new key and is never
// answered from the index of its old contents.
//
//   <path-hash>-<contents-hash>.glass   a finished index (one file)
//   <path-hash>-<contents-hash>.lock    held while that index is built
//   <path-hash>-<contents-hash>.tmp-*   a build in progress, or one killed

#include <string>

#include "bookdata/status.h"

namespace quillon {

// The default folder, from the environment.
std::string default_fulltext_folder();

struct IndexLocation {
    std::string folder;
    std::string bookKey;  // <path-hash>, the same for every version of the book
    std::string key;      // <path-hash>-<contents-hash>

    std::string index_file() const { return folder + "/" + key + ".glass"; }
    std::string lock_file() const { return folder + "/" + key + ".lock"; }
    std::string temp_prefix() const { return folder + "/" + key + ".tmp-"; }
};

// The location of `bookPath`'s index in `folder` for a stemming `language`
// (part of the key, since the index's terms depend on it). Fails when the
// book file cannot be read.
Result<IndexLocation> locate_index(const std::string& bookPath, const std::string& folder,
                                   const std::string& language);

}  // namespace quillon
