#pragma once
// Which language a book is in, told from its headwords, without windows:
// the installed Hunspell dictionary that knows the most of a sample of
// them, when it knows enough of them for the answer to mean something.

#include <cstddef>
#include <string>
#include <vector>

#include "bookdata/index.h"
#include "search/core/spelling_dictionary.h"

namespace quillon {

// Headwords looked at, spread evenly over the index, and how many of them
// must be plain words (letters only, three or more) for a guess at all.
inline constexpr std::size_t kLanguageSampleSize = 200;
inline constexpr std::size_t kMinLanguageSample = 20;

// Up to kLanguageSampleSize plain words among the headwords, one from each
// equal stretch of the index, in index order.
std::vector<std::string> language_sample(Index& index);

// The name of the dictionary that knows the most words of `sample` (the
// first in order on a tie), or "" when the sample is smaller than
// kMinLanguageSample or no dictionary knows at least a third of it. Each
// dictionary is loaded for the count and dropped after it.
std::string detect_language(const std::vector<std::string>& sample,
                            const std::vector<InstalledDictionary>& dicts);

}  // namespace quillon
