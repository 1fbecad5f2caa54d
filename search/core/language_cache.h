#pragma once
// The languages told from books' headwords, remembered per book so that
// only a book's first opening loads the dictionaries: one text file,
// $XDG_CACHE_HOME/quillon/book-languages (~/.cache/... by default), a line
// per book, newest first, at most kMaxCachedBooks of them:
//
//   LANGUAGE <TAB> DICTIONARIES <TAB> SIZE <TAB> MTIME <TAB> PATH
//
// LANGUAGE is a dictionary name or "-" for none; DICTIONARIES the names of
// the dictionaries installed when it was told, joined by ","; SIZE, MTIME
// (nanoseconds) and PATH (canonical) the book file's. A line counts only
// while all of them still hold, so a book rewritten in place or a
// dictionary installed since is looked at again. The file is rewritten
// whole through a new file renamed over it; anything malformed in it is
// passed over.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

inline constexpr std::size_t kMaxCachedBooks = 500;

struct BookIdentity {
    std::string path;  // canonical
    std::uint64_t size = 0;
    std::int64_t mtime = 0;  // nanoseconds since the epoch
};

// The identity of the book file at `path`; nullopt when it cannot be
// stat'ed or its canonical path holds a tab or a line feed.
std::optional<BookIdentity> book_identity(const std::string& path);

// $XDG_CACHE_HOME/quillon/book-languages, or under ~/.cache; "" when
// neither an absolute XDG_CACHE_HOME nor HOME is set.
std::string language_cache_file();

// The language cached for the book with these dictionaries: a name, "" for
// none; nullopt when the cache has no line that holds.
std::optional<std::string> cached_language(const std::string& cacheFile, const BookIdentity& book,
                                           std::string_view dictionaries);
// Puts the book's line first, dropping its older line and the oldest past
// kMaxCachedBooks. Creates the folders (mode 0700) as needed; a cache
// that cannot be written is left as it is.
void cache_language(const std::string& cacheFile, const BookIdentity& book,
                    std::string_view dictionaries, std::string_view language);

}  // namespace quillon
