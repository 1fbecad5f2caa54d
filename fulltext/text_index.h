#pragma once
// A book's full-text index on Xapian: building it (in parallel shards merged
// into one file, published by renaming it into place, so a half-built index
// is never found), opening it, and asking it a query.
//
// Every entry is one document, whose id is its entry number + 1: the
// headword (weighted above the body) and then the text lines, with
// positions, so that phrases work, and with the stems of the book's
// language beside the words. Builders of one book hold a lock file, so a
// second one waits and then finds the index made; readers need no lock. An
// index that does not open, or that does not describe the book, is removed
// and reported missing, so it is rebuilt rather than trusted.
//
// Nothing here throws: Xapian's exceptions become a Status.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bookdata/status.h"
#include "fulltext/entry_words.h"

namespace quillon {

// Default stemming language (Xapian's Snowball names: "english", "german",
// ..., "none" for no stemming).
inline constexpr const char* kDefaultTextLanguage = "english";

// Whether Xapian has a stemmer of that name.
bool text_language_known(const std::string& language);

struct TextIndexOptions {
    std::string folder;  // default_fulltext_folder() when empty
    std::string language = kDefaultTextLanguage;
    int threads = 0;  // 0: as many as help, up to 8
};

// Called on the building thread every few dozen milliseconds with the
// entries indexed so far, once more with all of them before the shards are
// merged (which cannot be cancelled), and at the end; returning false
// cancels the build. While another builder of the book holds its lock the
// callback is called with 0 and 0.
using TextBuildProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// Builds `bookPath`'s index unless a usable one exists (or `rebuild`).
// Fails with StatusCode::TextBuildCancelled when `progress` asked to stop, leaving no
// index behind, and with the book's own status when it cannot be read.
Status build_text_index(const std::string& bookPath, const TextIndexOptions& options,
                        const TextBuildProgress& progress = {}, bool rebuild = false);

struct TextHit {
    std::int32_t entry = -1;
    int percent = 0;  // Xapian's relevance, 1 to 100
};

class TextMatches {
  public:
    TextMatches();
    ~TextMatches();
    TextMatches(TextMatches&&) noexcept;
    TextMatches& operator=(TextMatches&&) noexcept;

    // Best first.
    const std::vector<TextHit>& hits() const { return hits_; }
    // Xapian's estimate of all matching entries, not only the hits.
    std::uint32_t estimated() const { return estimated_; }

    // Hit i's headword and text lines as the index stored them when it was
    // built (the book's text, as read_entry_words gives it); null when the
    // index cannot give them.
    std::optional<EntryWords> stored_words(std::size_t i) const;

    // A piece of `text` (about `length` bytes, UTF-8) around where hit `i`
    // matched, with each matched word between `before` and `after`.
    std::string snippet(std::size_t i, const std::string& text, std::size_t length,
                        const std::string& before, const std::string& after) const;

    // The first word of `lines` (hit i's text lines, from read_entry_words)
    // that the query matched in hit i, as line, first character and length.
    struct WordAt {
        int line = 0;
        int start = 0;
        int length = 0;
    };
    std::optional<WordAt> first_matched_word(std::size_t i,
                                             const std::vector<std::string>& lines) const;

  private:
    friend class TextIndex;
    struct State;
    std::unique_ptr<State> state_;
    std::vector<TextHit> hits_;
    std::uint32_t estimated_ = 0;
};

class TextIndex {
  public:
    ~TextIndex();

    // Opens `bookPath`'s index. Fails with StatusCode::TextIndexMissing when there is
    // none for the book as it is now on disk, or when the one there is
    // damaged or from elsewhere (which is then removed).
    static Result<std::unique_ptr<TextIndex>> open(const std::string& bookPath,
                                                   const TextIndexOptions& options);

    // Opens the index, building it first when it is missing.
    static Result<std::unique_ptr<TextIndex>> open_or_build(const std::string& bookPath,
                                                            const TextIndexOptions& options,
                                                            const TextBuildProgress& progress = {});

    // The entries that match `query` (Xapian's query syntax: words, "phrases",
    // AND, OR, NOT, word*; words alone must all occur), best first, at most
    // `limit`. StatusCode::TextQueryError with a message for a malformed or empty query.
    Result<TextMatches> search(std::string_view query, int limit);

    std::int32_t entry_count() const { return entryCount_; }
    const std::string& file() const { return file_; }

  private:
    TextIndex() = default;
    struct Db;
    std::unique_ptr<Db> db_;
    std::string file_;
    std::string language_;
    std::int32_t entryCount_ = 0;
};

}  // namespace quillon
