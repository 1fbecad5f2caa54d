#pragma once
// The wildcard search over a book's headwords, without windows: "?" stands
// for one character, "*" for any number (none included); every other byte
// for itself, compared exactly (or, when asked, with case and accents
// folded away). A pattern matches the whole headword. The
// progress window and the polling for Escape belong to the caller, which
// gets a callback once per candidate.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bookdata/index.h"

namespace quillon {

// The search stops after the hit that follows more than this many.
inline constexpr std::int32_t kHitLimit = 5000;

struct PatternToken {
    enum Kind { Literal, One, Any } kind = Literal;
    std::string text;  // the bytes of a literal
};

// Cuts a pattern into maximal literal runs and single "?" and "*" tokens.
std::vector<PatternToken> cut_pattern(std::string_view pattern);

// Whether a gap of g characters fits the wildcards tokens[first..last): at
// least one character per "?", and more only when there is a "*".
bool gap_fits(std::size_t g, const std::vector<PatternToken>& tokens, std::size_t first,
              std::size_t last);

// Whether the whole of `text` matches tokens[t..].
bool match_tokens(std::string_view text, const std::vector<PatternToken>& tokens,
                  std::size_t t = 0);

// How the pattern's characters compare with the headword's.
enum class PatternCase {
    Exact,  // byte for byte
    Blind,  // case and accents ignored: "c?t" finds Cat, cot and Cut
};

// A text with each letter as its lower-case unaccented letter; other bytes
// stay as they are, so the text keeps its length.
std::string fold_case_and_accents(std::string_view text);

struct PatternHit {
    std::string headword;  // display form, book code page
    std::int32_t entry = -1;
};

struct PatternResult {
    std::vector<PatternHit> hits;  // in index order (none when onMatch takes them)
    std::int32_t hitCount = 0;     // hits found
    std::int32_t candidates = 0;   // headwords tested
    bool hitLimit = false;         // stopped after more than kHitLimit hits
    bool stopped = false;          // the caller asked to stop
    // A hit could not be kept; the hits are dropped and the caller reports
    // "No words matched the pattern." (message 135).
    bool outOfMemory = false;
};

struct PatternSearchCallbacks {
    // Called before each candidate is tested, with the number tested so far
    // and the hits so far; returning false stops the search after this
    // candidate (Escape).
    std::function<bool(std::int32_t candidates, std::int32_t hits)> onCandidate;
    // Called after each hit with the new hit count.
    std::function<void(std::int32_t hits)> onHit;
    // When set, each hit (its display form, valid during the call, and its
    // entry number) comes here in index order instead of into
    // PatternResult::hits: a caller that only passes the hits on keeps none.
    std::function<void(std::string_view headword, std::int32_t entry)> onMatch;
};

// Candidates: with a leading literal, the headwords whose primary part
// begins with the literal's primary part; otherwise every headword. Leaves
// the index positioned where the search ended. `hitLimit` replaces
// kHitLimit for callers that list every hit (`vlx search --all`); a
// negative one sets no limit.
PatternResult find_pattern_hits(Index& index, std::string_view pattern,
                                const PatternSearchCallbacks& callbacks = {},
                                std::int32_t hitLimit = kHitLimit,
                                PatternCase matchCase = PatternCase::Exact);

// The moving bar of the progress window: the source x (0, 4, 8 or 12) of
// the strip to draw before testing candidate number `candidate` (from 0),
// or -1 when nothing is drawn. It moves every 300 candidates.
int progress_strip_x(std::int32_t candidate);

// Message 136 with the hit limit filled in, for a search that hitLimit ended.
std::string hit_limit_message();

// "1 Hit", "2 Hits", ...
std::string hit_count_text(std::int32_t hits);

}  // namespace quillon
