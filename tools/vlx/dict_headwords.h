#pragma once
// A book's headwords as the DICT strategies compare them, built once when
// the server starts and then only read (by every lookup thread at once).
// Each headword is kept in three forms: as shown (UTF-8), folded (case,
// accents and punctuation gone: what the index's fixed table keeps) and
// plain (case and accents folded, punctuation kept). Sorted views make the
// folded form, its reverse, the Soundex code and the single words of the
// plain form searchable without a scan.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/vlx/dict_fold.h"

namespace quillon {

// The folded and plain forms of a display form (code page 850).
std::string fold_headword(std::string_view bookText);
std::string plain_headword(std::string_view bookText);
// The four-character Soundex code of the letters of `folded` as dictd
// reads the rules (H and W part letters of one code as vowels do; digits
// and punctuation are skipped); empty when it has no letter.
std::string soundex(std::string_view folded);
// The words of a plain form: runs of letters and digits.
std::vector<std::string_view> plain_words(std::string_view plain);

class HeadwordTable {
  public:
    // Folds with `fold` (the book's key rules; the fixed table by default).
    HeadwordTable() = default;
    explicit HeadwordTable(DictFold fold) : fold_(std::move(fold)) {}

    const DictFold& fold() const { return fold_; }
    // Appends headword number count() in its display form (code page 850).
    void add(std::string_view display);
    // Builds the sorted views. REQUIRES: every add() done.
    void finish();

    std::int32_t count() const { return static_cast<std::int32_t>(starts_.size() / 3); }
    // REQUIRES: 0 <= n < count().
    std::string_view headword(std::int32_t n) const { return part(3 * n); }
    std::string_view folded(std::int32_t n) const { return part(3 * n + 1); }
    std::string_view plain(std::int32_t n) const { return part(3 * n + 2); }

    // Entries whose folded form is `folded`, whose folded form ends with
    // `suffix`, or whose Soundex code is `code`, in no particular order.
    // The spans are valid as long as the table.
    std::span<const std::int32_t> with_folded(std::string_view folded) const;
    std::span<const std::int32_t> with_prefix(std::string_view prefix) const;
    std::span<const std::int32_t> with_suffix(std::string_view suffix) const;
    std::span<const std::int32_t> with_soundex(std::string_view code) const;

    struct Word {
        std::uint32_t start;  // in the plain form's storage
        std::uint16_t length;
        std::uint8_t first : 1;
        std::uint8_t last : 1;
        std::int32_t entry;
    };
    // The single words of plain forms equal to `word`.
    std::span<const Word> with_word(std::string_view word) const;

  private:
    std::string_view part(std::size_t i) const {
        std::uint32_t start = starts_[i];
        std::uint32_t end =
            i + 1 < starts_.size() ? starts_[i + 1] : static_cast<std::uint32_t>(chars_.size());
        return std::string_view(chars_).substr(start, end - start);
    }
    std::string_view reversed(std::int32_t n) const;
    std::string_view word_text(const Word& w) const {
        return std::string_view(chars_).substr(w.start, w.length);
    }

    DictFold fold_;
    std::string chars_;
    std::vector<std::uint32_t> starts_;
    std::string reversedChars_;  // each folded form reversed, in entry order
    std::vector<std::uint32_t> reversedStarts_;
    std::vector<std::int32_t> byFolded_;
    std::vector<std::int32_t> byReversed_;
    std::vector<std::array<char, 4>> soundex_;
    std::vector<std::int32_t> bySoundex_;
    std::vector<Word> words_;  // sorted by text
};

}  // namespace quillon
