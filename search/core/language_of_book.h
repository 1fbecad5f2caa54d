#pragma once
// The language of an open book, as the word forms use it: the tag the book
// declares (bookdata/book_language.h), else the one told from its
// headwords (language_detection.h), remembered per book
// (language_cache.h); "" when neither says.

#include <cstdint>
#include <string>

#include "bookdata/book_file.h"
#include "bookdata/index.h"

namespace quillon {

std::string book_language(const std::string& path, const InfoBlock& info, Index& index);

// The same with an index reader of its own on the book's index section, so
// that the reader the windows use keeps its place; "" when it cannot be
// opened.
std::string book_language(const std::string& path, std::uint32_t indexOffset,
                          const InfoBlock& info);

}  // namespace quillon
