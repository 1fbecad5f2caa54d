#pragma once
// The headword index of a book: opening the index section, its pages, and
// the lookups and stepping every caller uses (by entry number, by stored key,
// by word and by prefix).
//
// An open Index has one current position (the current headword), one work
// buffer and one match filter, so operations on one index are used one at a
// time. Text results (std::string_view) point into the index and stay valid
// until the next operation on the same index; copy them to keep them.
// Callers pass and receive display forms in code page 850.
//
// Errors: the error callback given to index_open receives a negative code
// (-1 memory, -2 format or read error, -3 cannot open, -4 no current
// headword, -100 corrupt page); the code is also kept as last_error(), and
// last_problem() names the structure at fault.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bookdata/byte_source.h"
#include "bookdata/key_encoding.h"
#include "bookdata/status.h"

namespace quillon {

inline constexpr int kIndexNoMemory = -1;
inline constexpr int kIndexBadFormat = -2;
inline constexpr int kIndexCannotOpen = -3;
inline constexpr int kIndexNoCurrent = -4;
inline constexpr int kIndexCorruptPage = -100;

inline constexpr std::uint16_t kIndexMagicV1 = 0x0FFA;
inline constexpr std::uint16_t kIndexMagicV2 = 0x0FFB;

using IndexErrorCallback = std::function<void(int code)>;

class Index {
    struct OpenKey {
        explicit OpenKey() = default;
    };

  public:
    // Made only by index_open.
    explicit Index(OpenKey) {}
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;
    ~Index();

    // --- Lookups and stepping --------------------------------------------
    // T, the number of headwords.
    std::int32_t index_count() const;
    // Makes headword n current; its stored key, or nullopt when n is outside
    // 0..T-1 or its page cannot be read. Clears the match filter.
    std::optional<std::string_view> index_key_at(std::int32_t n);
    // Display form of headword n, or nullopt.
    std::optional<std::string_view> index_headword_at(std::int32_t n);
    // Makes current the first headword whose stored key begins with `prefix`
    // and returns its stored key; nullopt when there is none or the prefix
    // is M bytes or longer. No prefix or an empty one: the first headword.
    // The prefix becomes the match filter.
    std::optional<std::string_view> index_seek_key(std::optional<std::string_view> prefix);
    // Entry number of the headword with exactly this stored key, or -1.
    std::int32_t index_find_key(std::string_view storedKey);
    // Entry number of the headword whose stored key is the stored key of
    // `text` (case and accents count), or -1.
    std::int32_t index_find_exact(std::string_view text);
    // Makes current the first headword whose primary part begins with the
    // primary part of `text` and returns its display form; nullopt when none.
    // No text: the first headword, with an empty match filter.
    std::optional<std::string_view> index_find_prefix(std::optional<std::string_view> text);
    // Makes the next headword current and returns its stored key; nullopt at
    // the end, or (clearing the filter) at the first key that does not begin
    // with the match filter.
    std::optional<std::string_view> index_next_key();
    // index_next_key, giving the display form.
    std::optional<std::string_view> index_next_match();
    // Entry number of the current headword, or -1 (reported as -4).
    std::int32_t index_position();
    std::string index_encode_key(std::string_view display) const;
    // The display form of a stored key; nullopt when it is empty.
    std::optional<std::string> index_decode_key(std::string_view storedKey) const;

    // --- Pages ---------------------------------------------------------------
    // Loads page k unless it is current, and makes its first key current.
    // Returns false for a page outside 0..N-1, a read error (-2) or a corrupt
    // page (-100).
    bool page_goto(int k);
    // Makes the next key of the current page current. Returns false at the
    // end of the page (the current entry then equals the page's entry count)
    // or when the page data is corrupt (-100).
    bool page_step();

    // --- What the section says -----------------------------------------------
    int version() const { return version_; }
    bool swapped() const { return swapped_; }
    int page_count() const { return pageCount_; }
    int page_size() const { return pageSize_; }
    int first_page() const { return firstPage_; }
    int max_key_length() const { return maxKeyLength_; }
    int entries_per_page() const { return entriesPerPage_; }
    // Key token t (0..255) and page k's first key, as stored.
    const std::string& key_token(int t) const { return tokens_[t]; }
    const std::string& page_first_key(int k) const { return pageFirstKeys_[k]; }
    // d[k] = keys in pages 0..k - G*k.
    int deviation(int k) const { return deviations_[k]; }
    // REQUIRES: version() == 2.
    const CollationTables& collation() const { return collation_; }

    int last_error() const { return lastError_; }
    // Set once a page could not be read or decoded, and kept: the book is
    // damaged even though other pages still serve their lookups.
    bool damaged() const { return damaged_; }
    // What the last error was about ("index page 17: key runs past the page").
    const std::string& last_problem() const { return lastProblem_; }

  private:
    friend std::unique_ptr<Index> index_open(std::unique_ptr<ByteSource>, std::uint32_t,
                                             IndexErrorCallback, Status*);
    Status load(std::uint32_t sectionOffset);
    void report(int code, std::string problem);
    bool corrupt(const char* what);
    std::int32_t entries_through(int k) const { return cumulative_[k]; }
    std::int32_t first_entry_of(int k) const { return k == 0 ? 0 : cumulative_[k - 1]; }
    int page_find(std::string_view x);
    bool scan_prefix(std::string_view x);
    bool begins_with(std::string_view x) const;
    std::string decode_display(std::string_view stored) const;

    std::unique_ptr<ByteSource> source_;
    IndexErrorCallback callback_;
    int lastError_ = 0;
    bool damaged_ = false;
    std::string lastProblem_;

    int version_ = 1;
    bool swapped_ = false;
    std::uint32_t sectionOffset_ = 0;
    int firstPage_ = 0;
    int pageCount_ = 0;
    int pageSize_ = 0;
    int maxKeyLength_ = 0;
    int entriesPerPage_ = 0;
    std::vector<std::string> tokens_;
    std::vector<std::string> pageFirstKeys_;
    std::vector<std::int16_t> deviations_;
    std::vector<std::uint8_t> startOffsets_;
    std::vector<std::int32_t> cumulative_;  // E(k), keys in pages 0..k
    CollationTables collation_;

    // The current page and position in it.
    std::vector<std::uint8_t> page_;
    std::vector<std::uint8_t> spare_;
    int currentPage_ = -1;
    int currentEntry_ = -1;
    int entryCount_ = 0;
    std::size_t cursor_ = 0;       // page byte naming the token being read
    std::size_t tokenReader_ = 0;  // next character in that token
    const std::string* token_ = nullptr;
    std::string currentKey_;
    std::string freshBytes_;  // new bytes of a long key while page_step decodes it
    std::string work_;
    std::string matchFilter_;
};

// Opens the index section at `sectionOffset` of `source`. On failure calls
// `onError` with the code, fills `why` when given, and returns null.
std::unique_ptr<Index> index_open(std::unique_ptr<ByteSource> source, std::uint32_t sectionOffset,
                                  IndexErrorCallback onError = {}, Status* why = nullptr);
// Opens the book file at `path` (-3 when it cannot be opened).
std::unique_ptr<Index> index_open(const std::string& path, std::uint32_t sectionOffset,
                                  IndexErrorCallback onError = {}, Status* why = nullptr);
// Releases the index; 1, or 0 when `index` holds none.
int index_close(std::unique_ptr<Index>& index);

}  // namespace quillon
