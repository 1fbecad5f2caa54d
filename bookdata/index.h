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
// Errors: the error callback given to index_open receives a StatusCode
// (NoMemory -1, BadFormat -2 for a format or read error, CannotOpen -3,
// NoCurrentHeadword -4, CorruptPage -100); the code is also kept as
// last_error(), and last_problem() names the structure at fault.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bookdata/byte_source.h"
#include "bookdata/bytes.h"
#include "bookdata/key_encoding.h"
#include "bookdata/status.h"

namespace quillon {

inline constexpr std::uint16_t kIndexMagicV1 = 0x0FFA;
inline constexpr std::uint16_t kIndexMagicV2 = 0x0FFB;

using IndexErrorCallback = std::function<void(StatusCode code)>;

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
    std::optional<std::string_view> index_next_key() {
        // Within the sound keys of a decoded page, with no filter to test.
        if (page_ && currentEntry_ + 1 < page_->valid && matchFilter_.empty()) {
            ++currentEntry_;
            currentKey_ = page_->key(currentEntry_);
            return currentKey_;
        }
        return index_next_key_slow();
    }
    // index_next_key, passing over the headwords for which
    // pass(storedKey, primaryLength) holds, each counted in `passed`: what
    // calling index_next_key until one fails the test would give, as a tight
    // loop over the decoded page.
    template <class Pass>
    std::optional<std::string_view> index_next_key_passing(Pass pass, std::int32_t& passed) {
        for (;;) {
            if (page_ && matchFilter_.empty()) {
                const DecodedPage& page = *page_;
                const std::uint32_t* starts = page.starts.data();
                for (int i = currentEntry_ + 1; i < page.valid; ++i) {
                    const std::string_view key(page.chars.data() + starts[i],
                                               starts[i + 1] - starts[i]);
                    if (!pass(key, std::size_t{page.primary[static_cast<std::size_t>(i)]})) {
                        currentEntry_ = i;
                        currentKey_ = key;
                        return key;
                    }
                    ++passed;
                }
                currentEntry_ = std::max(currentEntry_, page.valid - 1);
            }
            std::optional<std::string_view> key = index_next_key();
            if (!key)
                return key;
            if (!pass(*key, index_current_primary()->size()))
                return key;
            ++passed;
        }
    }
    // index_next_key, giving the display form.
    std::optional<std::string_view> index_next_match();
    // Entry number of the current headword, or -1 (reported as -4).
    std::int32_t index_position();
    // The primary part of the current headword's stored key (what
    // primary_part gives), or nullopt when there is no current headword.
    std::optional<std::string_view> index_current_primary() const {
        if (!page_ || currentEntry_ < 0 || currentEntry_ >= page_->valid)
            return std::nullopt;
        return currentKey_.substr(0, page_->primary[static_cast<std::size_t>(currentEntry_)]);
    }
    std::string index_encode_key(std::string_view display) const;
    // The display form of a stored key; nullopt when it is empty.
    std::optional<std::string> index_decode_key(std::string_view storedKey) const;
    // The same into `out`, reusing its storage; false when the form is empty.
    bool index_decode_key(std::string_view storedKey, std::string& out) const;

    // --- Pages ---------------------------------------------------------------
    // Loads page k unless it is current, and makes its first key current.
    // Returns false for a page outside 0..N-1, a read error (-2) or a corrupt
    // page (-100).
    bool page_goto(int k);
    // Makes the next key of the current page current. Returns false at the
    // end of the page (the current entry then equals the page's entry count)
    // or when the page data is corrupt (-100).
    bool page_step() {
        // Within the sound keys of a decoded page stepping is a look-up.
        if (page_ && currentEntry_ + 1 < page_->valid) {
            ++currentEntry_;
            currentKey_ = page_->key(currentEntry_);
            return true;
        }
        return page_step_slow();
    }

    // --- What the section says -----------------------------------------------
    int version() const { return version_; }
    bool swapped() const { return swapped_; }
    int page_count() const { return pageCount_; }
    int page_size() const { return pageSize_; }
    int first_page() const { return firstPage_; }
    int max_key_length() const { return maxKeyLength_; }
    int entries_per_page() const { return entriesPerPage_; }
    // Key token t (0..255) and page k's first key, as stored. Valid as long
    // as the index.
    std::string_view key_token(int t) const {
        return std::string_view(tokenChars_)
            .substr(tokenStart_[t], tokenStart_[t + 1] - tokenStart_[t] - 1);
    }
    std::string_view page_first_key(int k) const;
    // d[k] = keys in pages 0..k - G*k.
    int deviation(int k) const { return cumulative_[k] - entriesPerPage_ * k; }
    // REQUIRES: version() == 2.
    const CollationTables& collation() const { return collation_; }

    StatusCode last_error() const { return lastError_; }
    // Set once a page could not be read or decoded, and kept: the book is
    // damaged even though other pages still serve their lookups.
    bool damaged() const { return damaged_; }
    // What the last error was about ("index page 17: key runs past the page").
    const std::string& last_problem() const { return lastProblem_; }

    // --- Decoded pages -------------------------------------------------------
    // Pages are decoded whole when first visited and kept, least recently
    // used first out, while they take no more than the limit (64 MiB unless
    // set); the current page is always kept.
    static constexpr std::size_t kDefaultPageCacheLimit = std::size_t{64} << 20;
    void set_page_cache_limit(std::size_t bytes);
    std::size_t page_cache_limit() const { return cacheLimit_; }
    // Decodes pages key by key only, as the check on the faster decoder that
    // serves sound pages otherwise: both give the same keys and faults.
    // Pages decoded already stay as they are.
    void set_exact_page_decoding(bool exact) { exactPageDecoding_ = exact; }
    // Heap bytes the decoded pages take now, and how many are held.
    std::size_t page_cache_bytes() const { return cacheBytes_; }
    int cached_pages() const { return cachedPages_; }

  private:
    friend std::unique_ptr<Index> index_open(std::shared_ptr<ByteSource>, std::uint32_t,
                                             IndexErrorCallback, Status*);
    // Page k's keys, decoded as far as they are sound.
    struct DecodedPage {
        std::string chars;                   // the keys back to back
        std::vector<std::uint32_t> starts;   // key i is chars[starts[i] .. starts[i + 1])
        std::vector<std::uint16_t> primary;  // length of key i's primary part
        int valid = 0;                       // keys before the first fault
        const char* fault = nullptr;         // what is wrong with key `valid`; null when none
        std::string_view key(int i) const {
            const std::uint32_t from = starts[static_cast<std::size_t>(i)];
            return std::string_view(chars.data() + from,
                                    starts[static_cast<std::size_t>(i) + 1] - from);
        }
        std::size_t heap_bytes() const {
            return sizeof(DecodedPage) + chars.capacity() +
                   starts.capacity() * sizeof(std::uint32_t) +
                   primary.capacity() * sizeof(std::uint16_t);
        }
    };

    Status load(std::uint32_t sectionOffset);
    Status load_header(std::size_t& tokenPool, std::size_t& keyPool);
    Status load_key_tokens(std::size_t tokenPool);
    void load_page_counts(std::size_t at);
    Status load_page_first_keys(std::size_t at, std::size_t keyPool);
    Status load_collation(std::uint64_t& headerEnd);
    Status check_page_area(std::uint64_t headerEnd) const;
    bool page_step_slow();
    std::optional<std::string_view> index_next_key_slow();
    void report(StatusCode code, std::string problem);
    bool corrupt(const char* what);
    std::int32_t entries_through(int k) const { return cumulative_[k]; }
    std::int32_t first_entry_of(int k) const { return k == 0 ? 0 : cumulative_[k - 1]; }
    int page_find(std::string_view x);
    bool scan_prefix(std::string_view x);
    bool seek_within(std::string_view x);
    bool begins_with(std::string_view x) const;
    void decode_display(std::string_view stored, std::string& out) const;
    const std::string& encode_into_buffer(std::string_view display);
    // The decoded page k, from the cache or decoded now; null on a read error.
    DecodedPage* decoded_page(int k);
    void decode_page(int k, Bytes page, DecodedPage& out);
    bool decode_page_fast(int k, Bytes page, DecodedPage& out);
    bool decode_page_exact(int k, Bytes page, DecodedPage& out);
    template <std::size_t Width>
    std::size_t expand_tokens(const std::uint8_t* from, const std::uint8_t* to, std::size_t n,
                              char* tails) const;
    void cache_touch(int k);
    void cache_unlink(int k);
    void cache_trim(int keep);

    std::shared_ptr<ByteSource> source_;
    IndexErrorCallback callback_;
    StatusCode lastError_ = StatusCode::Ok;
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
    // The section's tables: in place in the source when it keeps an image,
    // otherwise read into `ownedTables_`.
    std::vector<std::uint8_t> ownedTables_;
    Bytes tables_;
    // Key tokens back to back, each ended by a NUL (tokenStart_[t] to
    // tokenStart_[t + 1] - 1); for each character, where the next line
    // feed of its token (or the token's end) lies.
    std::string tokenChars_;
    std::vector<std::uint32_t> tokenStart_;
    // For each token its length, and whether it holds a line feed or a
    // key separator.
    static constexpr std::uint32_t kTokenLength = 0x1FFFF;
    static constexpr std::uint32_t kTokenHasLineFeed = 1u << 17;
    static constexpr std::uint32_t kTokenHasSeparator = 1u << 18;
    std::array<std::uint32_t, 256> tokenInfo_{};
    std::vector<std::uint32_t> nextLineFeed_;
    std::vector<std::uint32_t> nextSeparator_;  // likewise the next key separator
    // For the fast page decoder, each token as where it starts in
    // tokenChars_ (bits 0-15) and its length (from bit 16); an empty token
    // as a NUL of length 1. The decoder copies kFastTokenMax bytes a token,
    // so it serves only books whose tokens are no longer; a page of 32767
    // bytes expands to 1 MiB at most, far below the 16 MiB a page may hold.
    static constexpr std::size_t kFastTokenMax = 32;
    std::array<std::uint32_t, 256> fastTokens_{};
    int fastTokenWidth_ = 0;  // 16 or 32 bytes copied a token; 0: not usable
    bool exactPageDecoding_ = false;
    std::string tails_;                      // the fast decoder's key tails
    std::string scratch_;                    // where decode_page puts keys together
    std::size_t startOffsetsAt_ = 0;         // o[k] in tables_
    std::vector<std::uint32_t> firstKeyAt_;  // page k's first key in tables_
    std::vector<std::uint16_t> firstKeyLength_;
    std::vector<std::int32_t> cumulative_;  // E(k), keys in pages 0..k
    CollationTables collation_;

    // Decoded pages: one slot per page, and a list from the most recently
    // used (cacheHead_) to the least (cacheTail_).
    std::vector<std::unique_ptr<DecodedPage>> decoded_;
    std::vector<int> newer_;
    std::vector<int> older_;
    int cacheHead_ = -1;
    int cacheTail_ = -1;
    std::size_t cacheBytes_ = 0;
    std::size_t cacheLimit_ = kDefaultPageCacheLimit;
    int cachedPages_ = 0;
    std::vector<std::uint8_t> spare_;  // a page read from a source that keeps no image

    // The current page and position in it.
    DecodedPage* page_ = nullptr;
    int currentPage_ = -1;
    int currentEntry_ = -1;
    int entryCount_ = 0;
    std::string_view currentKey_;
    std::string work_;
    std::string keyBuffer_;
    std::string matchFilter_;
};

// Opens the index section at `sectionOffset` of `source`. On failure calls
// `onError` with the code, fills `why` when given, and returns null.
// The source may be shared with the other sections of the book.
std::unique_ptr<Index> index_open(std::shared_ptr<ByteSource> source, std::uint32_t sectionOffset,
                                  IndexErrorCallback onError = {}, Status* why = nullptr);
// Opens (maps) the book file at `path` (-3 when it cannot be opened).
std::unique_ptr<Index> index_open(const std::string& path, std::uint32_t sectionOffset,
                                  IndexErrorCallback onError = {}, Status* why = nullptr);
// Releases the index; 1, or 0 when `index` holds none.
int index_close(std::unique_ptr<Index>& index);

}  // namespace quillon
