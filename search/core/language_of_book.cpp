/*
 * Asks the cheapest source first: the tag stored in the book, then the cache, and only then a
 * count over the installed dictionaries, whose result is cached for the next opening.
 */
#include "search/core/language_of_book.h"

#include "bookdata/book_language.h"
#include "search/core/language_cache.h"
#include "search/core/language_detection.h"
#include "search/core/spelling_dictionary.h"

namespace quillon {

std::string book_language(const std::string& path, const InfoBlock& info, Index& index) {
    if (std::string stored = stored_language(info.fourWords); !stored.empty())
        return stored;
    const std::vector<InstalledDictionary> dicts = installed_dictionaries();
    if (dicts.empty())
        return "";
    // The joined names are part of the cache key, so the same dictionaries listed in another order
    // count as a change.
    std::string names;
    for (const InstalledDictionary& d : dicts)
        names += (names.empty() ? "" : ",") + d.name;
    const std::optional<BookIdentity> id = book_identity(path);
    const std::string cacheFile = language_cache_file();
    if (id) {
        // A cached "" is returned as well, which spares an undecided book a second count.
        if (std::optional<std::string> cached = cached_language(cacheFile, *id, names))
            return *cached;
    }
    // A book too small to tell is not worth a cache line.
    std::vector<std::string> sample = language_sample(index);
    if (sample.size() < kMinLanguageSample)
        return "";
    std::string language = detect_language(sample, dicts);
    // Without an identity the language is still told, just not remembered.
    if (id)
        cache_language(cacheFile, *id, names, language);
    return language;
}

std::string book_language(const std::string& path, std::uint32_t indexOffset,
                          const InfoBlock& info) {
    // Checked before the index is opened, so a tagged book needs no reader.
    if (std::string stored = stored_language(info.fourWords); !stored.empty())
        return stored;
    std::unique_ptr<Index> index = index_open(path, indexOffset, {});
    return index ? book_language(path, info, *index) : "";
}

}  // namespace quillon
