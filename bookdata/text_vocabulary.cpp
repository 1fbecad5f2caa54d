#include "bookdata/text_vocabulary.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string_view>
#include <thread>

#include "bookdata/parallel_for.h"
#include "bookdata/token_maps.h"

namespace quillon {
namespace {

using text_vocab::PairMap;
using text_vocab::TokenTrie;
using text_vocab::UnitMap;

// Longest unit that can become a token; longer words are spelt out.
constexpr std::size_t kMaxUnit = 48;
// Longest piece looked for when a unit that is no token is spelt out.
constexpr std::size_t kMaxPiece = 12;
// Rough cost in bits of a byte spelt out in smaller tokens; what a word
// token saves is measured against it. A word earns a token when it saves
// bits at the low estimate; when the table cannot take every such word, the
// high one ranks them (long, frequent words first), which suits large books.
constexpr double kSpeltBitsPerByte = 5.0;
constexpr double kSpeltBitsPerByteRanking = 10.0;
// Rounds of joining neighbouring tokens into phrases; each round can double
// a phrase's length.
constexpr int kPhraseRounds = 4;
constexpr std::uint32_t kMinPhraseCount = 8;
constexpr std::size_t kMaxPhrase = 64;
// Neighbouring pairs are counted on about this many tokens at most, in
// this many shards per thread.
constexpr std::size_t kPairSample = 1'500'000;
constexpr std::size_t kPairShardsPerThread = 2;
// The first of the two last cuts, which only counts how often each token is
// used, takes every this-many-th entry.
constexpr std::size_t kFirstCutStride = 16;
// Texts of this size and more are cut by several threads.
constexpr std::size_t kParallelBytes = 4u << 20;
constexpr unsigned kMaxThreads = 16;
// Slices of entries per thread: with more slices than threads, what a slice
// holds twice while it is rewritten stays a small part of the whole.
constexpr std::size_t kSlicesPerThread = 4;

struct WordBytes {
    bool table[256] = {};
    constexpr WordBytes() {
        for (int b = 0; b < 256; ++b)
            table[b] = b >= 0x80 ? b != 0xB1 && b != 0xB2  // the blue stretch marks are markup
                                 : (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
                                       (b >= 'a' && b <= 'z');
    }
};
constexpr WordBytes kWordBytes;

bool is_word_byte(std::uint8_t b) {
    return kWordBytes.table[b];
}

// End of the unit that starts at `i`: an escape or colour pair, a word with
// the space after it, a run of spaces, or a short run of punctuation with
// the space after it.
std::size_t unit_end(const std::uint8_t* p, std::size_t n, std::size_t i) {
    const std::uint8_t b = p[i];
    std::size_t j = i + 1;
    if (b == 0x1B || b == 0x02)
        return std::min(i + 2, n);
    if (is_word_byte(b)) {
        while (j < n && j - i < kMaxUnit && is_word_byte(p[j]))
            ++j;
    } else if (b == ' ') {
        while (j < n && j - i < kMaxUnit && p[j] == ' ')
            ++j;
        return j;
    } else {
        while (j < n && j - i < 4 && !is_word_byte(p[j]) && p[j] != ' ' && p[j] != 0x1B &&
               p[j] != 0x02)
            ++j;
    }
    if (j < n && p[j] == ' ')
        ++j;
    return j;
}

template <typename F>
void for_each_unit(const std::string& text, F&& f) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        std::size_t j = unit_end(p, n, i);
        f(std::string_view(text.data() + i, j - i));
        i = j;
    }
}

// The vocabulary and the texts cut into it, built in stages: units are
// counted, the best words chosen, a sample of the texts cut, and a few
// rounds of phrases join neighbouring tokens there. The last cut takes,
// entry by entry, the tokens that cost the fewest bits.
class VocabularyBuilder {
  public:
    VocabularyBuilder(const std::vector<std::string>& texts, std::size_t tokenBudget,
                      std::size_t byteBudget, unsigned threads)
        : texts_(texts), tokenBudget_(tokenBudget), byteBudget_(byteBudget), threads_(threads) {
        const std::size_t count = threads_ <= 1 ? 1 : std::size_t{threads_} * kSlicesPerThread;
        slices_.resize(std::min(count, std::max<std::size_t>(1, texts_.size())));
        for (std::size_t k = 0; k < slices_.size(); ++k) {
            slices_[k].from = texts_.size() * k / slices_.size();
            slices_[k].to = texts_.size() * (k + 1) / slices_.size();
        }
    }

    TokenizedTexts build() {
        count_units();
        choose_words();
        // Phrases are chosen on a sample of the entries: every stride-th
        // one, so that about kPairSample units are counted.
        sample_cut(std::max<std::size_t>(1, streamSize_ / kPairSample));
        for (int round = 0; round < kPhraseRounds; ++round)
            if (!phrase_round())
                break;
        return optimal_cut();
    }

  private:
    // The distinct units of the texts and how often each occurs, numbered
    // shard by shard (nothing chosen later depends on the numbers). The
    // texts are not kept as units: each cut reads them again.
    void count_units() {
        // One part of consecutive slices per thread. Each part counts its
        // units in shards by their hash; each shard is then merged on a
        // thread of its own, taking the parts in order.
        const std::size_t parts = std::min<std::size_t>(std::max(1u, threads_), slices_.size());
        const std::size_t shards = parts;
        auto shard_of = [shards](std::uint32_t h) {
            return static_cast<std::size_t>((std::uint64_t{h} * shards) >> 32);
        };
        std::vector<UnitMap> locals(parts * shards);
        parallel_for(parts, threads_, [&](std::size_t c) {
            UnitMap* mine = &locals[c * shards];
            const std::size_t from = slices_[slices_.size() * c / parts].from;
            const std::size_t to = slices_[slices_.size() * (c + 1) / parts - 1].to;
            for (std::size_t e = from; e < to; ++e)
                for_each_unit(texts_[e], [&](std::string_view u) {
                    const std::uint32_t h = UnitMap::hash(u);
                    ++mine[shard_of(h)].at(u, h);
                });
        });
        std::vector<UnitMap> merged(shards);
        parallel_for(shards, threads_, [&](std::size_t s) {
            UnitMap& m = merged[s];
            for (std::size_t c = 0; c < parts; ++c) {
                UnitMap& l = locals[c * shards + s];
                for (std::size_t k = 0; k < l.size(); ++k)
                    m.at(l.key(k)) += l.value(k);
                l = UnitMap();
            }
        });
        // No unit is in two shards.
        unitIndex_ = UnitMap::joined(merged);
        for (std::size_t k = 0; k < unitIndex_.size(); ++k)
            streamSize_ += unitIndex_.value(k);
    }

    std::uint32_t add_token(std::string b, double d) {
        bytes_.push_back(std::move(b));
        density_.push_back(d);
        alive_.push_back(1);
        pinned_.push_back(0);
        return static_cast<std::uint32_t>(bytes_.size() - 1);
    }

    bool full(std::size_t len) const {
        return liveBytes_ + len > byteBudget_ || liveTokens_ >= tokenBudget_;
    }

    // The single bytes, then the units that save the most bits per byte of
    // the table.
    void choose_words() {
        for (int b = 0; b < 256; ++b)
            pinned_[add_token(std::string(1, static_cast<char>(b)), 1e300)] = 1;
        liveBytes_ = liveTokens_ = 256;
        const double total = static_cast<double>(streamSize_);
        unitToken_.assign(unitIndex_.size(), UnitMap::kAbsent);
        std::vector<std::pair<double, std::uint32_t>> candidates;
        for (std::uint32_t d = 0; d < unitIndex_.size(); ++d) {
            const double count = unitIndex_.value(d);
            const double len = static_cast<double>(unitIndex_.key(d).size());
            if (len < 2 || count < 2)
                continue;
            const double bits = std::log2(total / count);
            const double saving = count * (len * kSpeltBitsPerByte - bits) - 8.0 * (len + 2);
            const double rank = count * (len * kSpeltBitsPerByteRanking - bits) - 8.0 * (len + 2);
            if (saving > 0)
                candidates.push_back({rank / (len + 2), d});
        }
        std::sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first
                                      : unitIndex_.key(a.second) < unitIndex_.key(b.second);
        });
        for (const auto& [d, unit] : candidates) {
            if (liveTokens_ >= tokenBudget_)
                break;
            if (full(unitIndex_.key(unit).size()))
                continue;
            unitToken_[unit] = add_token(std::string(unitIndex_.key(unit)), d);
            words_.push_back(unitToken_[unit]);
            liveBytes_ += unitIndex_.key(unit).size();
            ++liveTokens_;
        }
        wordUnit_.assign(bytes_.size(), UnitMap::kAbsent);
        for (std::uint32_t d = 0; d < unitIndex_.size(); ++d)
            if (unitToken_[d] != UnitMap::kAbsent)
                wordUnit_[unitToken_[d]] = d;
        evict_ = words_.size();
    }

    void collect_live() {
        live_ = UnitMap();
        for (std::uint32_t d = 0; d < unitIndex_.size(); ++d)
            if (unitToken_[d] != UnitMap::kAbsent)
                live_.at(unitIndex_.key(d)) = unitToken_[d];
    }

    // A unit that is no token, spelt out with the longest live words that
    // fit, single bytes at worst.
    void spell_out(std::string_view u, std::vector<std::uint32_t>& out) const {
        for (std::size_t i = 0; i < u.size();) {
            std::size_t len = std::min(kMaxPiece, u.size() - i);
            std::uint32_t id = UnitMap::kAbsent;
            for (; len >= 2; --len)
                if ((id = live_.find(u.substr(i, len))) != UnitMap::kAbsent)
                    break;
            if (len < 2) {
                id = static_cast<std::uint8_t>(u[i]);
                len = 1;
            }
            out.push_back(id);
            i += len;
        }
    }

    // Cuts the sampled entries (those whose number is a multiple of
    // `keep`) into units: each its word token or spelt out.
    void sample_cut(std::size_t keep) {
        collect_live();
        parallel_for(slices_.size(), threads_, [&](std::size_t c) {
            Slice& slice = slices_[c];
            std::vector<std::uint32_t>& out = slice.items;
            for (std::size_t e = slice.from; e < slice.to; ++e) {
                if (e % keep != 0)
                    continue;
                for_each_unit(texts_[e], [&](std::string_view u) {
                    ++slice.cut;
                    const std::uint32_t d = unitIndex_.number(u);
                    if (unitToken_[d] != UnitMap::kAbsent)
                        out.push_back(unitToken_[d]);
                    else
                        spell_out(u, out);
                });
                slice.ends.push_back(out.size());
            }
            out.shrink_to_fit();
        });
        std::size_t units = 0;
        for (const Slice& slice : slices_)
            units += slice.cut;
        sampleScale_ =
            units == 0 ? 1.0 : static_cast<double>(streamSize_) / static_cast<double>(units);
    }

    struct Phrase {
        std::uint32_t a, b;
        double density;
    };

    // Pairs of neighbouring tokens, with the bits each would save per byte
    // of the table as one token. Counted on a sample of the entries when
    // the texts are large.
    std::vector<Phrase> count_phrases() const {
        std::size_t itemCount = 0;
        for (const Slice& slice : slices_)
            itemCount += slice.items.size();
        std::vector<std::uint32_t> freq(bytes_.size(), 0);
        for (const Slice& slice : slices_)
            for (std::uint32_t id : slice.items)
                ++freq[id];
        const auto sampled = static_cast<double>(itemCount);
        if (itemCount == 0)
            return {};
        // The pairs are counted in shards by their hash: each slice sorts
        // the places of its pairs into the shards (counting them first, so
        // that each list takes only its room), then each shard is counted
        // on one thread, taking the slices in order.
        const std::size_t shards = std::size_t{std::max(1u, threads_)} * kPairShardsPerThread;
        auto shard_of = [shards](std::uint64_t key) {
            return static_cast<std::size_t>(((key * 0x9E3779B97F4A7C15ull) >> 40) * shards >> 24);
        };
        auto pairs_of = [](const Slice& slice, auto&& f) {
            std::size_t begin = 0;
            for (std::size_t k = 0; k < slice.ends.size(); begin = slice.ends[k], ++k)
                for (std::size_t i = begin; i + 1 < slice.ends[k]; ++i)
                    f(i, PairMap::key(slice.items[i], slice.items[i + 1]));
        };
        std::vector<std::vector<std::uint32_t>> byShard(slices_.size() * shards);
        parallel_for(slices_.size(), threads_, [&](std::size_t c) {
            std::vector<std::size_t> count(shards, 0);
            pairs_of(slices_[c], [&](std::size_t, std::uint64_t key) { ++count[shard_of(key)]; });
            for (std::size_t shard = 0; shard < shards; ++shard)
                byShard[c * shards + shard].reserve(count[shard]);
            pairs_of(slices_[c], [&](std::size_t i, std::uint64_t key) {
                byShard[c * shards + shard_of(key)].push_back(static_cast<std::uint32_t>(i));
            });
        });
        std::vector<std::vector<Phrase>> found(shards);
        parallel_for(shards, threads_, [&](std::size_t shard) {
            std::size_t keys = 0;
            for (std::size_t c = 0; c < slices_.size(); ++c)
                keys += byShard[c * shards + shard].size();
            PairMap pairs(keys / 4);
            for (std::size_t c = 0; c < slices_.size(); ++c) {
                const std::vector<std::uint32_t>& items = slices_[c].items;
                for (std::uint32_t i : byShard[c * shards + shard])
                    ++pairs.at(PairMap::key(items[i], items[i + 1]));
                std::vector<std::uint32_t>().swap(byShard[c * shards + shard]);
            }
            const double scale = sampleScale_;
            pairs.for_each([&](std::uint64_t key, std::uint32_t count) {
                const auto a = static_cast<std::uint32_t>(key >> 32);
                const auto b = static_cast<std::uint32_t>(key);
                const std::size_t len = bytes_[a].size() + bytes_[b].size();
                const double c = count;
                if (c * scale < kMinPhraseCount || len > kMaxPhrase)
                    return;
                // Two codes become one.
                const double saving = scale * c *
                                          (std::log2(sampled / freq[a]) +
                                           std::log2(sampled / freq[b]) - std::log2(sampled / c)) -
                                      8.0 * static_cast<double>(len + 2);
                if (saving > 0)
                    found[shard].push_back({a, b, saving / static_cast<double>(len + 2)});
            });
        });
        std::vector<Phrase> phrases;
        for (std::vector<Phrase>& f : found) {
            phrases.insert(phrases.end(), f.begin(), f.end());
            std::vector<Phrase>().swap(f);
        }
        std::sort(phrases.begin(), phrases.end(), [](const Phrase& x, const Phrase& y) {
            return x.density != y.density ? x.density > y.density
                                          : PairMap::key(x.a, x.b) < PairMap::key(y.a, y.b);
        });
        return phrases;
    }

    // Takes the phrases that save more than the weakest words they push
    // out; false when none is taken.
    bool phrase_round() {
        PairMap merge;
        for (const Phrase& ph : count_phrases()) {
            if (!alive_[ph.a] || !alive_[ph.b])
                continue;
            const std::size_t len = bytes_[ph.a].size() + bytes_[ph.b].size();
            // Make room by letting the weakest words that no phrase is made
            // of go.
            while (full(len) && evict_ > 0 && density_[words_[evict_ - 1]] < ph.density) {
                const std::uint32_t w = words_[--evict_];
                if (!alive_[w] || pinned_[w])
                    continue;
                alive_[w] = 0;
                unitToken_[wordUnit_[w]] = UnitMap::kAbsent;
                liveBytes_ -= bytes_[w].size();
                --liveTokens_;
            }
            if (full(len))
                continue;
            const std::uint32_t id = add_token(bytes_[ph.a] + bytes_[ph.b], ph.density);
            pinned_[ph.a] = pinned_[ph.b] = 1;
            merge.add_join(ph.a, ph.b, id);
            liveBytes_ += len;
            ++liveTokens_;
        }
        if (merge.empty())
            return false;
        update_stream(merge);
        return true;
    }

    // Between rounds the cut texts are brought up to date in one pass:
    // words that went are spelt out and only this round's pairs joined.
    // The last cut is made afresh by optimal_cut().
    void update_stream(const PairMap& merge) {
        collect_live();
        std::vector<std::vector<std::uint32_t>> spell(bytes_.size());
        for (std::size_t w = evict_; w < words_.size(); ++w)
            if (!alive_[words_[w]] && spell[words_[w]].empty())
                spell_out(unitIndex_.key(wordUnit_[words_[w]]), spell[words_[w]]);
        parallel_for(slices_.size(), threads_, [&](std::size_t c) {
            Slice& slice = slices_[c];
            std::vector<std::uint32_t> next;
            next.reserve(slice.items.size());
            std::size_t i = 0;
            for (std::size_t e = 0; e < slice.ends.size(); ++e) {
                const std::size_t entryStart = next.size();
                bool lastJoined = false;
                auto push = [&](std::uint32_t x) {
                    if (!lastJoined && next.size() > entryStart) {
                        const std::uint32_t p = merge.join(next.back(), x, UnitMap::kAbsent);
                        if (p != UnitMap::kAbsent) {
                            next.back() = p;
                            lastJoined = true;
                            return;
                        }
                    }
                    next.push_back(x);
                    lastJoined = false;
                };
                for (; i < slice.ends[e]; ++i) {
                    const std::uint32_t x = slice.items[i];
                    if (alive_[x])
                        push(x);
                    else
                        for (std::uint32_t y : spell[x])
                            push(y);
                }
                slice.ends[e] = next.size();
            }
            next.shrink_to_fit();
            slice.items = std::move(next);
        });
    }

    // Bits per token, in 1/64 bits, as the token frequencies `freq` (of
    // `total` tokens) predict; tokens not seen count as half a use.
    static std::vector<std::uint32_t> costs_of(const std::vector<double>& freq) {
        double total = 0;
        for (double f : freq)
            total += f;
        std::vector<std::uint32_t> cost(freq.size());
        for (std::size_t t = 0; t < freq.size(); ++t)
            cost[t] = static_cast<std::uint32_t>(
                std::lround(64.0 * std::log2(std::max(total, 1.0) / std::max(freq[t], 0.5))));
        return cost;
    }

    // Cuts `text` into the tokens of `trie` whose costs (set_costs) add up
    // least, calling f(token) for each in order. `best`, `via` and `back`
    // are scratch.
    template <typename F>
    static void cut_text(const std::string& text, const TokenTrie& trie,
                         const std::vector<std::uint8_t>& length, std::vector<std::uint64_t>& best,
                         std::vector<std::uint16_t>& via, std::vector<std::uint16_t>& back, F&& f) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
        const std::size_t n = text.size();
        best.assign(n + 1, ~std::uint64_t{0});
        via.resize(n + 1);
        best[0] = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t here = best[i];
            std::uint32_t step = trie.step(0, p[i]);
            for (std::size_t j = i + 1;; ++j) {
                const std::uint32_t c = TokenTrie::cost_of(step);
                if (c != TokenTrie::kNoCost && here + c < best[j]) {
                    best[j] = here + c;
                    via[j] = static_cast<std::uint16_t>(trie.token(TokenTrie::node_of(step)));
                }
                if (j == n ||
                    (step = trie.step(TokenTrie::node_of(step), p[j])) == TokenTrie::kNone)
                    break;
            }
        }
        back.clear();
        for (std::size_t j = n; j > 0; j -= length[via[j]])
            back.push_back(via[j]);
        for (std::size_t k = back.size(); k-- > 0;)
            f(back[k]);
    }

    // The last cut: every entry cut into the live tokens at the least cost,
    // first with the costs the sample predicts, then again with those of
    // the first cut. The tokens used (and the single bytes) are the result,
    // numbered from 0.
    TokenizedTexts optimal_cut() {
        // Live tokens, numbered densely in the order they were chosen.
        std::vector<std::uint32_t> live;
        for (std::uint32_t id = 0; id < bytes_.size(); ++id)
            if (alive_[id])
                live.push_back(id);
        std::vector<std::uint32_t> dense(bytes_.size(), UnitMap::kAbsent);
        for (std::uint32_t k = 0; k < live.size(); ++k)
            dense[live[k]] = k;
        std::vector<double> freq(live.size(), 0.0);
        for (Slice& slice : slices_) {
            for (std::uint32_t id : slice.items)
                freq[dense[id]] += 1.0;
            std::vector<std::uint32_t>().swap(slice.items);
            std::vector<std::size_t>().swap(slice.ends);
        }
        unitIndex_ = UnitMap();
        live_ = UnitMap();
        std::vector<std::uint8_t> length(live.size());
        std::size_t tableBytes = 0;
        for (std::uint32_t k = 0; k < live.size(); ++k) {
            length[k] = static_cast<std::uint8_t>(bytes_[live[k]].size());
            tableBytes += length[k];
        }
        TokenTrie trie(tableBytes);
        for (std::uint32_t k = 0; k < live.size(); ++k)
            trie.add(bytes_[live[k]], k);

        struct Cut {
            std::vector<std::uint16_t> items;
            std::vector<std::size_t> ends;
            std::vector<std::uint64_t> freq;
        };
        std::vector<Cut> cuts(slices_.size());
        for (int pass = 0; pass < 2; ++pass) {
            trie.set_costs(costs_of(freq));
            const bool keep = pass == 1;
            parallel_for(slices_.size(), threads_, [&](std::size_t c) {
                Cut& cut = cuts[c];
                cut.freq.assign(live.size(), 0);
                std::vector<std::uint64_t> best;
                std::vector<std::uint16_t> via, back;
                for (std::size_t e = slices_[c].from; e < slices_[c].to; ++e) {
                    if (!keep && e % kFirstCutStride != 0)
                        continue;
                    cut_text(texts_[e], trie, length, best, via, back, [&](std::uint16_t t) {
                        ++cut.freq[t];
                        if (keep)
                            cut.items.push_back(t);
                    });
                    if (keep)
                        cut.ends.push_back(cut.items.size());
                }
                cut.items.shrink_to_fit();
            });
            std::fill(freq.begin(), freq.end(), 0.0);
            for (const Cut& cut : cuts)
                for (std::size_t k = 0; k < live.size(); ++k)
                    freq[k] += static_cast<double>(cut.freq[k]);
        }

        std::vector<std::uint16_t> renumber(live.size(), 0);
        TokenizedTexts out;
        for (std::uint32_t k = 0; k < live.size(); ++k) {
            if (live[k] < 256 || freq[k] > 0) {
                renumber[k] = static_cast<std::uint16_t>(out.tokens.size());
                out.tokens.push_back(std::move(bytes_[live[k]]));
            }
        }
        std::size_t itemCount = 0;
        for (const Cut& cut : cuts)
            itemCount += cut.items.size();
        out.items.reserve(itemCount);
        out.entryEnds.reserve(texts_.size());
        for (Cut& cut : cuts) {
            const std::size_t at = out.items.size();
            for (std::uint16_t t : cut.items)
                out.items.push_back(renumber[t]);
            for (std::size_t end : cut.ends)
                out.entryEnds.push_back(at + end);
            cut = Cut();
        }
        return out;
    }

    const std::vector<std::string>& texts_;
    const std::size_t tokenBudget_, byteBudget_;
    const unsigned threads_;

    // Units: distinct byte strings of the texts, and the texts as units.
    UnitMap unitIndex_;           // unit to its count, numbering the units
    std::size_t streamSize_ = 0;  // units in all the texts

    // The entries in slices, each with its texts cut into tokens.
    struct Slice {
        std::size_t from = 0, to = 0;      // its entries
        std::vector<std::uint32_t> items;  // the kept entries cut into tokens
        std::vector<std::size_t> ends;     // end of each kept entry's tokens
        std::size_t cut = 0;               // units of the entries it cut
    };
    std::vector<Slice> slices_;
    double sampleScale_ = 1.0;  // tokens of all entries per token of the sample

    // Tokens in the order they are chosen; words that give way to better
    // phrases stay in the list as dead and are left out of the result.
    std::vector<std::string> bytes_;
    std::vector<double> density_;  // bits saved per byte of token characters
    std::vector<char> alive_, pinned_;
    std::size_t liveBytes_ = 0, liveTokens_ = 0;
    std::vector<std::uint32_t> unitToken_;  // a unit's word token, if any
    std::vector<std::uint32_t> words_;      // word tokens, best first
    std::vector<std::uint32_t> wordUnit_;   // a word token's unit
    std::size_t evict_ = 0;                 // words_[..evict_) may still give way
    UnitMap live_;                          // live words; small, so it stays in the cache
};

}  // namespace

TokenizedTexts tokenize_texts(const std::vector<std::string>& texts, std::size_t tokenBudget,
                              std::size_t byteBudget, unsigned threads) {
    if (threads == 0) {
        std::size_t textBytes = 0;
        for (const std::string& text : texts)
            textBytes += text.size();
        threads = textBytes < kParallelBytes ? 1u : worker_threads(kMaxThreads, kMaxThreads);
    }
    return VocabularyBuilder(texts, tokenBudget, byteBudget, threads).build();
}

}  // namespace quillon
