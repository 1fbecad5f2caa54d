#include "search/core/similar_words.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "bookdata/key_encoding.h"
#include "search/core/word_lookup.h"

namespace quillon {
namespace {

// Longest letter string compared; longer words have no similar headwords.
constexpr std::size_t kMaxLetters = 64;

// The edit table of a fixed target against headwords given in index order.
// Row i is what the first i letters of a headword cost against every
// prefix of the target; it depends on those letters alone, so the rows of
// the letters a headword shares with the one before are kept, and a prefix
// that already costs too much turns away every headword it begins.
class EditTable {
  public:
    EditTable(std::string_view target, int limit) : target_(target), limit_(limit) {
        for (std::size_t j = 0; j <= target_.size(); ++j)
            rows_[0][j] = static_cast<int>(j) * 2;
        rowMin_[0] = 0;
    }

    // The cost of `letters`, or limit + 1 when it is more.
    int cost(std::string_view letters) {
        const int over = limit_ + 1;
        if (letters.size() > kMaxLetters)
            return over;
        std::size_t same = 0;
        while (same < letters.size() && same < valid_ && letters[same] == letters_[same])
            ++same;
        if (dead_ && same >= valid_)
            return over;
        const std::size_t m = target_.size();
        std::size_t i = same + 1;
        dead_ = false;
        for (; i <= letters.size(); ++i) {
            letters_[i - 1] = letters[i - 1];
            auto& cur = rows_[i];
            const auto& prev = rows_[i - 1];
            cur[0] = static_cast<int>(i) * 2;
            int best = cur[0];
            const char a = letters[i - 1];
            for (std::size_t j = 1; j <= m; ++j) {
                const char b = target_[j - 1];
                int c = std::min({prev[j] + 2, cur[j - 1] + 2, prev[j - 1] + (a == b ? 0 : 2)});
                if (i > 1 && j > 1 && a == target_[j - 2] && letters[i - 2] == b && a != b)
                    c = std::min(c, rows_[i - 2][j - 2] + 1);
                cur[j] = c;
                best = std::min(best, c);
            }
            rowMin_[i] = best;
            // A swap reaches back two rows for 1, so both must be past the
            // limit before no longer headword can come back under it.
            if (best > limit_ && rowMin_[i - 1] >= limit_) {
                dead_ = true;
                break;
            }
        }
        valid_ = std::min(i, letters.size());
        if (dead_)
            return over;
        int c = rows_[letters.size()][m];
        return c > limit_ ? over : c;
    }

  private:
    std::string_view target_;
    int limit_;
    std::array<std::array<int, kMaxLetters + 1>, kMaxLetters + 1> rows_;
    std::array<int, kMaxLetters + 1> rowMin_{};
    std::array<char, kMaxLetters> letters_{};  // the letters rows 1..valid_ are for
    std::size_t valid_ = 0;
    bool dead_ = false;  // row valid_ and the one before are past the limit
};

}  // namespace

int similar_edit_limit(std::size_t letters) {
    return letters <= 2 ? 0 : letters <= 4 ? 1 : 2;
}

int similar_cost(std::string_view a, std::string_view b, int limit) {
    if (a.size() > kMaxLetters || b.size() > kMaxLetters)
        return limit + 1;
    return EditTable(b, limit).cost(a);
}

std::vector<SimilarHit> similar_words(Index& index, std::string_view text, const WordForms* forms,
                                      std::size_t maxHits) {
    std::vector<SimilarHit> hits;
    if (text.empty() || text.size() >= static_cast<std::size_t>(index.max_key_length()))
        return hits;
    const std::string target(primary_part(index.index_encode_key(text)));
    if (target.empty() || target.size() > kMaxLetters)
        return hits;
    const int limit = similar_edit_limit(target.size()) * 2;

    std::int32_t formEntry = -1;
    if (forms) {
        if (WordMatch m = form_match(index, text, *forms); m.entry >= 0)
            formEntry = m.entry;
    }
    auto table = std::make_unique<EditTable>(target, limit);
    for (std::optional<std::string_view> key = index.index_key_at(0); key;
         key = index.index_next_key()) {
        std::string_view letters = primary_part(*key);
        // Headwords far shorter than the word cost too much whatever they
        // share with it; longer ones are turned away by the table itself.
        if (letters.size() + static_cast<std::size_t>(limit / 2) < target.size())
            continue;
        int cost = table->cost(letters);
        if (cost <= limit)
            hits.push_back({index.index_position(), cost});
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const SimilarHit& a, const SimilarHit& b) { return a.edits < b.edits; });
    if (formEntry >= 0) {
        hits.erase(std::remove_if(hits.begin(), hits.end(),
                                  [&](const SimilarHit& h) { return h.entry == formEntry; }),
                   hits.end());
        // After the headwords that are the word itself.
        auto at =
            std::find_if(hits.begin(), hits.end(), [](const SimilarHit& h) { return h.edits > 0; });
        hits.insert(at, {formEntry, 0});
    }
    if (hits.size() > maxHits)
        hits.resize(maxHits);
    for (SimilarHit& h : hits)
        h.edits = (h.edits + 1) / 2;
    return hits;
}

}  // namespace quillon
