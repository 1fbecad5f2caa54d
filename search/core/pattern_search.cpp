#include "search/core/pattern_search.h"

#include <algorithm>
#include <new>

#include "bookdata/key_encoding.h"

namespace quillon {
namespace {

// match_tokens tries every occurrence of each literal, which is exponential
// in the number of "*" for texts like "aaaa…"; remembering which (offset,
// token) pairs failed keeps it to one try each without changing the result.
class Matcher {
  public:
    Matcher(std::string_view text, const std::vector<PatternToken>& tokens)
        : text_(text), tokens_(tokens) {}

    bool match(std::size_t offset, std::size_t t) {
        std::size_t literal = t;
        while (literal < tokens_.size() && tokens_[literal].kind != PatternToken::Literal)
            ++literal;
        if (literal == tokens_.size())
            return gap_fits(text_.size() - offset, tokens_, t, literal);
        const std::size_t memo = offset * (tokens_.size() + 1) + t;
        if (!failed_.empty() && failed_[memo])
            return false;
        const std::string& l = tokens_[literal].text;
        for (std::size_t at = text_.find(l, offset); at != std::string_view::npos;
             at = text_.find(l, at + 1)) {
            if (gap_fits(at - offset, tokens_, t, literal) && match(at + l.size(), literal + 1))
                return true;
        }
        // The first call is never repeated, so most texts need no memo and
        // testing a candidate allocates nothing.
        if (memo != 0) {
            if (failed_.empty())
                failed_.assign((text_.size() + 1) * (tokens_.size() + 1), false);
            failed_[memo] = true;
        }
        return false;
    }

  private:
    std::string_view text_;
    const std::vector<PatternToken>& tokens_;
    std::vector<bool> failed_;
};

// text.ends_with(tail), looking at the last byte first: most keys of a
// scan differ from the tail there.
bool ends_with(std::string_view text, std::string_view tail) {
    if (tail.size() > text.size())
        return false;
    for (std::size_t i = 1; i <= tail.size(); ++i)
        if (text[text.size() - i] != tail[tail.size() - i])
            return false;
    return true;
}

}  // namespace

std::vector<PatternToken> cut_pattern(std::string_view pattern) {
    std::vector<PatternToken> tokens;
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        std::size_t end = std::min(pattern.find_first_of("*?", pos), pattern.size());
        if (end > pos)
            tokens.push_back({PatternToken::Literal, std::string(pattern.substr(pos, end - pos))});
        pos = end;
        if (pos < pattern.size() && pattern[pos] == '?') {
            tokens.push_back({PatternToken::One, {}});
            ++pos;
        }
        if (pos < pattern.size() && pattern[pos] == '*') {
            tokens.push_back({PatternToken::Any, {}});
            ++pos;
        }
    }
    return tokens;
}

bool gap_fits(std::size_t g, const std::vector<PatternToken>& tokens, std::size_t first,
              std::size_t last) {
    std::size_t ones = 0;
    bool any = false;
    for (std::size_t t = first; t < last; ++t) {
        ones += tokens[t].kind == PatternToken::One;
        any = any || tokens[t].kind == PatternToken::Any;
    }
    return g >= ones && (g == ones || any);
}

bool match_tokens(std::string_view text, const std::vector<PatternToken>& tokens, std::size_t t) {
    // A literal at either end of the pattern must stand at that end of the
    // text: one comparison turns away most candidates of "*ing" or "ab*".
    if (t < tokens.size()) {
        const PatternToken& first = tokens[t];
        const PatternToken& last = tokens.back();
        if (first.kind == PatternToken::Literal && !text.starts_with(first.text))
            return false;
        if (last.kind == PatternToken::Literal && !text.ends_with(last.text))
            return false;
        // "*ing", "ab*" and "ab": the ends were all there was to test.
        const std::size_t left = tokens.size() - t;
        if (left == 1 && first.kind == PatternToken::Literal)
            return text.size() == first.text.size();
        if (left == 2 && (first.kind == PatternToken::Any) != (last.kind == PatternToken::Any) &&
            first.kind != PatternToken::One && last.kind != PatternToken::One)
            return true;
    }
    return Matcher(text, tokens).match(0, t);
}

std::string fold_case_and_accents(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        int folded = fold_v1(static_cast<std::uint8_t>(c));
        if (folded > 0)
            c = static_cast<char>(folded);
    }
    return out;
}

PatternResult find_pattern_hits(Index& index, std::string_view pattern,
                                const PatternSearchCallbacks& callbacks, std::int32_t hitLimit,
                                PatternCase matchCase) {
    PatternResult result;
    const bool blind = matchCase == PatternCase::Blind;
    const std::vector<PatternToken> tokens = cut_pattern(pattern);
    // The candidates below are found case- and accent-blind either way.
    std::vector<PatternToken> folded;
    if (blind) {
        folded = tokens;
        for (PatternToken& t : folded)
            t.text = fold_case_and_accents(t.text);
    }
    std::optional<std::string_view> candidate =
        !tokens.empty() && tokens[0].kind == PatternToken::Literal
            ? index.index_find_prefix(tokens[0].text)
            : index.index_headword_at(0);
    // A version-1 key folds each character on its own, so a headword that
    // ends with the pattern's last literal has a stored key whose primary
    // part ends with that literal's primary part. Testing the stored key
    // spares decoding the display form of most candidates of "*ing".
    std::optional<std::string> tailPrimary;
    if (index.version() == 1 && tokens.size() > 1 && tokens.back().kind == PatternToken::Literal)
        tailPrimary = std::string(primary_part(index.index_encode_key(tokens.back().text)));
    bool mayMatch = true;
    std::string display;
    bool stop = false;
    while (candidate && !stop) {
        const std::int32_t hits = result.hitCount;
        if (callbacks.onCandidate && !callbacks.onCandidate(result.candidates, hits)) {
            result.stopped = true;
            stop = true;
        }
        ++result.candidates;
        if (mayMatch && (blind ? match_tokens(fold_case_and_accents(*candidate), folded)
                               : match_tokens(*candidate, tokens))) {
            if (callbacks.onMatch) {
                callbacks.onMatch(*candidate, index.index_position());
            } else {
                try {
                    result.hits.push_back({std::string(*candidate), index.index_position()});
                } catch (const std::bad_alloc&) {
                    PatternResult failed;
                    failed.candidates = result.candidates;
                    failed.outOfMemory = true;
                    return failed;
                }
            }
            ++result.hitCount;
            if (hitLimit >= 0 && hits > hitLimit) {
                result.hitLimit = true;
                stop = true;
            }
            if (callbacks.onHit)
                callbacks.onHit(hits + 1);
        }
        std::optional<std::string_view> key = index.index_next_key();
        // With nobody to tell of each candidate, those the tail rules out
        // are only counted.
        if (key && tailPrimary && !callbacks.onCandidate &&
            !ends_with(index.index_current_primary().value_or(std::string_view()), *tailPrimary)) {
            const std::string_view tail = *tailPrimary;
            ++result.candidates;
            key = index.index_next_key_passing(
                [tail](std::string_view stored, std::size_t primary) {
                    return !ends_with(stored.substr(0, primary), tail);
                },
                result.candidates);
        }
        if (!key)
            break;
        mayMatch =
            !tailPrimary ||
            ends_with(index.index_current_primary().value_or(std::string_view()), *tailPrimary);
        display.clear();
        if (mayMatch)
            index.index_decode_key(*key, display);
        candidate = display;
    }
    return result;
}

int progress_strip_x(std::int32_t candidate) {
    // The tick counter runs 0..1200, drawing at each multiple of 300, and
    // starts again at 1 after 1200.
    if (candidate <= 0)
        return -1;
    std::int32_t tick = candidate <= 1200 ? candidate : (candidate - 1) % 1200 + 1;
    if (tick % 300 != 0)
        return -1;
    return (tick / 300 - 1) * 4;
}

std::string hit_limit_message() {
    return "There are more then =" + std::to_string(kHitLimit) +
           " items matching the wild card pattern.\nPlease try to be more specific.";
}

std::string hit_count_text(std::int32_t hits) {
    return std::to_string(hits) + (hits == 1 ? " Hit" : " Hits");
}

}  // namespace quillon
