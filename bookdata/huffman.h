#pragma once
// The canonical Huffman code of the text container: building code lengths
// from symbol frequencies (writer), assigning the canonical code words, and
// the level records (first, limit, base) that the entry reader decodes with.
//
// Symbols are numbered in code order: symbol 0 has the numerically first code
// of the shortest length, and within one length symbols follow each other.
// The code always leaves the all-ones word of its longest length unassigned,
// so that the 1 bits that pad a block never decode as a symbol.

#include <cstdint>
#include <string>
#include <vector>

#include "bookdata/status.h"

namespace quillon {

// Longest code the writer produces and the reader accepts.
inline constexpr int kMaxCodeLengthWritten = 24;
inline constexpr int kMaxCodeLengthRead = 32;

struct CodeLevel {
    std::uint64_t first = 0;  // numerically first code of this length
    std::uint64_t limit = 0;  // first + count
    std::uint64_t base = 0;   // symbol of the code `first`
    // `limit` shifted to the top of a 32-bit window: a window of bits holds
    // a code of this length or shorter exactly when it is below this.
    std::uint64_t windowLimit = 0;
};

// Decoding side: level records 0..L built from count[1..L].
class CodeTable {
  public:
    // Fails when L is 0 or above kMaxCodeLengthRead, or when the counts
    // cannot form a prefix code (more codes of a length than are left).
    static Result<CodeTable> from_counts(const std::vector<std::uint32_t>& counts);

    int max_length() const { return static_cast<int>(levels_.size()) - 1; }
    // Number of symbols the code can stand for.
    std::uint64_t symbol_count() const { return symbols_; }
    const CodeLevel& level(int length) const { return levels_[static_cast<std::size_t>(length)]; }

  private:
    std::vector<CodeLevel> levels_;
    std::uint64_t symbols_ = 0;
};

// Code lengths (1..maxLength, 0 for a symbol of frequency 0) for the given
// frequencies, with one code word of the longest length left unassigned.
// REQUIRES: at least one frequency above 0; maxLength large enough for the
// number of used symbols (2^maxLength > used symbols).
std::vector<int> build_code_lengths(const std::vector<std::uint64_t>& freqs, int maxLength);

// A symbol's canonical code word.
struct CodeWord {
    std::uint32_t bits = 0;
    int length = 0;
};

// Given lengths sorted by symbol order (every used symbol's length not
// shorter than the one before it; unused symbols, of length 0, last), the
// per-length counts count[1..L] (index 0 unused) and each symbol's code word.
std::vector<std::uint32_t> counts_of_lengths(const std::vector<int>& lengths);
std::vector<CodeWord> assign_canonical_codes(const std::vector<int>& lengths);

}  // namespace quillon
