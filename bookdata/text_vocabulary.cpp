#include "bookdata/text_vocabulary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <thread>

namespace quillon {
namespace {

// Longest unit that can become a token; longer words are spelt out.
constexpr std::size_t kMaxUnit = 48;
// Longest piece looked for when a unit that is no token is spelt out.
constexpr std::size_t kMaxPiece = 12;
// Rough cost in bits of a byte spelt out in smaller tokens; what a word
// token saves is measured against it.
constexpr double kSpeltBitsPerByte = 5.0;
// Rounds of joining neighbouring tokens into phrases; each round can double
// a phrase's length.
constexpr int kPhraseRounds = 4;
constexpr std::uint32_t kMinPhraseCount = 8;
constexpr std::size_t kMaxPhrase = 64;
// Neighbouring pairs are counted on about this many tokens at most.
constexpr std::size_t kPairSample = 1'500'000;
// Texts of this size and more are cut by several threads.
constexpr std::size_t kParallelBytes = 4u << 20;
constexpr unsigned kMaxThreads = 8;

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

// Open-addressing map from byte strings (views into the entry texts) to a
// 32-bit value.
class UnitMap {
  public:
    static constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;

    explicit UnitMap(std::size_t expected = 1u << 15) {
        std::size_t size = 1u << 16;
        while (size < 2 * expected)
            size *= 2;
        slots_.resize(size);
    }

    std::uint32_t& at(std::string_view key) {
        if (2 * (used_ + 1) > slots_.size())
            grow();
        const std::uint64_t h = hash(key);
        Slot& s = probe(key, h);
        if (!s.key) {
            s.key = key.data();
            s.len = static_cast<std::uint32_t>(key.size());
            s.hash = h;
            s.value = 0;
            ++used_;
        }
        return s.value;
    }

    std::uint32_t find(std::string_view key) const {
        const Slot& s = const_cast<UnitMap*>(this)->probe(key, hash(key));
        return s.key ? s.value : kAbsent;
    }

    template <typename F>
    void for_each(F&& f) {
        for (Slot& s : slots_)
            if (s.key)
                f(std::string_view(s.key, s.len), s.value);
    }

  private:
    struct Slot {
        std::uint64_t hash = 0;
        const char* key = nullptr;
        std::uint32_t len = 0;
        std::uint32_t value = 0;
    };

    static std::uint64_t hash(std::string_view key) {
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ key.size();
        std::size_t i = 0;
        for (; i + 8 <= key.size(); i += 8) {
            std::uint64_t w;
            std::memcpy(&w, key.data() + i, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        if (i < key.size()) {
            std::uint64_t w = 0;
            std::memcpy(&w, key.data() + i, key.size() - i);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        }
        h ^= h >> 29;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 32;
        return h;
    }

    static bool same(const Slot& s, std::string_view key, std::uint64_t h) {
        if (s.hash != h || s.len != key.size())
            return false;
        return std::memcmp(s.key, key.data(), key.size()) == 0;
    }

    Slot& probe(std::string_view key, std::uint64_t h) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (!s.key || same(s, key, h))
                return s;
        }
    }

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (!s.key)
                continue;
            std::size_t i = s.hash & mask;
            while (slots_[i].key)
                i = (i + 1) & mask;
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// Open-addressing counter keyed by a pair of token ids.
class PairMap {
  public:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    explicit PairMap(std::size_t expected = 1024) {
        std::size_t size = 1024;
        while (size < 2 * expected)
            size *= 2;
        keys_.assign(size, kEmpty);
        values_.assign(size, 0);
    }

    static std::uint64_t key(std::uint32_t a, std::uint32_t b) {
        return (std::uint64_t{a} << 32) | b;
    }

    std::uint32_t& at(std::uint64_t k) {
        if (2 * (used_ + 1) > keys_.size())
            grow();
        std::size_t i = slot(k);
        if (keys_[i] == kEmpty) {
            keys_[i] = k;
            ++used_;
        }
        return values_[i];
    }

    // The value of `k`, or `absent`.
    std::uint32_t find(std::uint64_t k, std::uint32_t absent) const {
        const std::size_t i = slot(k);
        return keys_[i] == kEmpty ? absent : values_[i];
    }

    template <typename F>
    void for_each(F&& f) const {
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] != kEmpty)
                f(keys_[i], values_[i]);
    }

    bool empty() const { return used_ == 0; }

    // For the merge tables: a pair's value, with a quick answer for left
    // tokens that begin no pair.
    void add_join(std::uint32_t a, std::uint32_t b, std::uint32_t value) {
        if (a >= lefts_.size())
            lefts_.resize(a + 1, 0);
        lefts_[a] = 1;
        at(key(a, b)) = value;
    }
    std::uint32_t join(std::uint32_t a, std::uint32_t b, std::uint32_t absent) const {
        if (a >= lefts_.size() || !lefts_[a])
            return absent;
        return find(key(a, b), absent);
    }

  private:
    std::size_t slot(std::uint64_t k) const {
        const std::size_t mask = keys_.size() - 1;
        std::uint64_t h = k * 0x9E3779B97F4A7C15ull;
        for (std::size_t i = (h >> 20) & mask;; i = (i + 1) & mask)
            if (keys_[i] == k || keys_[i] == kEmpty)
                return i;
    }

    void grow() {
        std::vector<std::uint64_t> keys(keys_.size() * 2, kEmpty);
        std::vector<std::uint32_t> values(keys_.size() * 2, 0);
        keys.swap(keys_);
        values.swap(values_);
        used_ = 0;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != kEmpty)
                at(keys[i]) = values[i];
    }

    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> values_;
    std::size_t used_ = 0;
    std::vector<char> lefts_;
};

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

// Runs f(chunk, begin, end) over `threads` slices of [0, n), in parallel.
// Each chunk works on its own slice of entries, so the results do not
// depend on the number of threads.
template <typename F>
void parallel_chunks(std::size_t n, unsigned threads, F&& f) {
    if (threads <= 1) {
        f(0u, std::size_t{0}, n);
        return;
    }
    std::vector<std::thread> pool;
    for (unsigned c = 0; c < threads; ++c)
        pool.emplace_back([&f, c, n, threads] { f(c, n * c / threads, n * (c + 1) / threads); });
    for (std::thread& t : pool)
        t.join();
}

}  // namespace

TokenizedTexts tokenize_texts(const std::vector<std::string>& texts, std::size_t tokenBudget,
                              std::size_t byteBudget) {
    // The texts as a stream of distinct units, numbered in the order they
    // first appear. Each chunk of entries counts its own units first.
    std::size_t textBytes = 0;
    for (const std::string& text : texts)
        textBytes += text.size();
    const unsigned threads =
        textBytes < kParallelBytes
            ? 1u
            : std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
    struct Local {
        UnitMap index;
        std::vector<std::string_view> units;
        std::vector<std::uint32_t> counts;
        std::vector<std::uint32_t> stream;
        std::vector<std::size_t> ends;
    };
    std::vector<Local> locals(threads);
    parallel_chunks(texts.size(), threads, [&](unsigned c, std::size_t from, std::size_t to) {
        Local& l = locals[c];
        for (std::size_t e = from; e < to; ++e) {
            for_each_unit(texts[e], [&](std::string_view u) {
                std::uint32_t& d = l.index.at(u);
                if (d == 0) {
                    l.units.push_back(u);
                    l.counts.push_back(0);
                    d = static_cast<std::uint32_t>(l.units.size());  // index + 1
                }
                ++l.counts[d - 1];
                l.stream.push_back(d - 1);
            });
            l.ends.push_back(l.stream.size());
        }
    });
    UnitMap unitIndex;
    std::vector<std::string_view> units;
    std::vector<std::uint32_t> unitCount;
    std::vector<std::vector<std::uint32_t>> toGlobal(threads);
    std::vector<std::size_t> streamAt(threads + 1, 0);
    for (unsigned c = 0; c < threads; ++c) {
        Local& l = locals[c];
        l.index = UnitMap();
        toGlobal[c].resize(l.units.size());
        for (std::size_t k = 0; k < l.units.size(); ++k) {
            std::uint32_t& d = unitIndex.at(l.units[k]);
            if (d == 0) {
                units.push_back(l.units[k]);
                unitCount.push_back(0);
                d = static_cast<std::uint32_t>(units.size());
            }
            unitCount[d - 1] += l.counts[k];
            toGlobal[c][k] = d - 1;
        }
        streamAt[c + 1] = streamAt[c] + l.stream.size();
    }
    std::vector<std::uint32_t> stream(streamAt[threads]);
    std::vector<std::size_t> streamEnds(texts.size());
    parallel_chunks(texts.size(), threads, [&](unsigned c, std::size_t from, std::size_t) {
        const Local& l = locals[c];
        for (std::size_t k = 0; k < l.stream.size(); ++k)
            stream[streamAt[c] + k] = toGlobal[c][l.stream[k]];
        for (std::size_t k = 0; k < l.ends.size(); ++k)
            streamEnds[from + k] = streamAt[c] + l.ends[k];
    });
    locals.clear();
    toGlobal.clear();
    const double total = static_cast<double>(stream.size());

    // Token ids in the order they are chosen; words that give way to better
    // phrases stay in the list as dead and are left out at the end.
    std::vector<std::string> bytes;
    std::vector<double> density;  // bits saved per byte of token characters
    std::vector<char> alive, pinned;
    auto add_token = [&](std::string b, double d) {
        bytes.push_back(std::move(b));
        density.push_back(d);
        alive.push_back(1);
        pinned.push_back(0);
        return static_cast<std::uint32_t>(bytes.size() - 1);
    };
    for (int b = 0; b < 256; ++b)
        pinned[add_token(std::string(1, static_cast<char>(b)), 1e300)] = 1;
    std::size_t liveBytes = 256, liveTokens = 256;

    // Words: the units that save the most bits per byte of the table.
    std::vector<std::uint32_t> unitToken(units.size(), UnitMap::kAbsent);
    std::vector<std::pair<double, std::uint32_t>> candidates;
    for (std::uint32_t d = 0; d < units.size(); ++d) {
        const double count = unitCount[d];
        const double len = static_cast<double>(units[d].size());
        if (len < 2 || count < 2)
            continue;
        const double saving =
            count * (len * kSpeltBitsPerByte - std::log2(total / count)) - 8.0 * (len + 2);
        if (saving > 0)
            candidates.push_back({saving / (len + 2), d});
    }
    std::sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : units[a.second] < units[b.second];
    });
    std::vector<std::uint32_t> words;  // word token ids, best first
    for (const auto& [d, unit] : candidates) {
        if (liveTokens >= tokenBudget)
            break;
        if (liveBytes + units[unit].size() > byteBudget)
            continue;
        unitToken[unit] = add_token(std::string(units[unit]), d);
        words.push_back(unitToken[unit]);
        liveBytes += units[unit].size();
        ++liveTokens;
    }

    std::vector<std::uint32_t> wordUnit(bytes.size(), UnitMap::kAbsent);
    for (std::uint32_t d = 0; d < units.size(); ++d)
        if (unitToken[d] != UnitMap::kAbsent)
            wordUnit[unitToken[d]] = d;

    // Cuts the texts into tokens: each unit is its word token or is spelt
    // out with the longest live words that fit (single bytes at worst), and
    // then each round's phrases join neighbours, left to right within each
    // entry.
    std::vector<PairMap> merges;
    std::vector<std::uint32_t> items;
    std::vector<std::size_t> ends;
    std::vector<std::uint32_t> spelt;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spelling(units.size(), {0, 0});
    std::vector<char> spelled(units.size(), 0);
    auto join_parts = [&](std::vector<std::vector<std::uint32_t>>& parts,
                          std::vector<std::vector<std::size_t>>& partEnds) {
        std::size_t size = 0;
        for (const auto& part : parts)
            size += part.size();
        items.clear();
        items.reserve(size);
        ends.clear();
        ends.reserve(texts.size());
        for (unsigned c = 0; c < parts.size(); ++c) {
            const std::size_t at = items.size();
            items.insert(items.end(), parts[c].begin(), parts[c].end());
            for (std::size_t end : partEnds[c])
                ends.push_back(at + end);
            parts[c] = {};
        }
    };
    UnitMap live;  // the live words; small, so spelling out stays in the cache
    auto collect_live = [&]() {
        live = UnitMap();
        for (std::uint32_t d = 0; d < units.size(); ++d)
            if (unitToken[d] != UnitMap::kAbsent)
                live.at(units[d]) = unitToken[d];
    };
    auto spell_out = [&](std::string_view u, std::vector<std::uint32_t>& out) {
        for (std::size_t i = 0; i < u.size();) {
            std::size_t len = std::min(kMaxPiece, u.size() - i);
            std::uint32_t id = UnitMap::kAbsent;
            for (; len >= 2; --len)
                if ((id = live.find(u.substr(i, len))) != UnitMap::kAbsent)
                    break;
            if (len < 2) {
                id = static_cast<std::uint8_t>(u[i]);
                len = 1;
            }
            out.push_back(id);
            i += len;
        }
    };
    auto tokenize = [&]() {
        collect_live();
        // Greedy spelling with fewer words changes only where a word it used
        // has gone.
        for (std::uint32_t d = 0; d < units.size(); ++d) {
            if (unitToken[d] != UnitMap::kAbsent)
                continue;
            if (spelled[d]) {
                bool gone = false;
                for (std::uint32_t k = spelling[d].first; k < spelling[d].second && !gone; ++k)
                    gone = !alive[spelt[k]];
                if (!gone)
                    continue;
            }
            const auto from = static_cast<std::uint32_t>(spelt.size());
            spell_out(units[d], spelt);
            spelling[d] = {from, static_cast<std::uint32_t>(spelt.size())};
            spelled[d] = 1;
        }
        // Each chunk cuts its entries one at a time, applying the rounds'
        // joins in order; the chunks are then put together.
        std::vector<std::vector<std::uint32_t>> parts(threads);
        std::vector<std::vector<std::size_t>> partEnds(threads);
        parallel_chunks(texts.size(), threads, [&](unsigned c, std::size_t from, std::size_t to) {
            std::vector<std::uint32_t>& out = parts[c];
            std::size_t k = from == 0 ? 0 : streamEnds[from - 1];
            for (std::size_t e = from; e < to; ++e) {
                const std::size_t begin = out.size();
                for (; k < streamEnds[e]; ++k) {
                    const std::uint32_t d = stream[k];
                    if (unitToken[d] != UnitMap::kAbsent)
                        out.push_back(unitToken[d]);
                    else
                        out.insert(out.end(), spelt.begin() + spelling[d].first,
                                   spelt.begin() + spelling[d].second);
                }
                std::size_t end = out.size();
                for (const PairMap& merge : merges) {
                    std::size_t w = begin;
                    bool lastJoined = false;
                    for (std::size_t i = begin; i < end; ++i) {
                        const std::uint32_t x = out[i];
                        if (!lastJoined && w > begin) {
                            const std::uint32_t p = merge.join(out[w - 1], x, UnitMap::kAbsent);
                            if (p != UnitMap::kAbsent) {
                                out[w - 1] = p;
                                lastJoined = true;
                                continue;
                            }
                        }
                        out[w++] = x;
                        lastJoined = false;
                    }
                    end = w;
                }
                out.resize(end);
                partEnds[c].push_back(end);
            }
        });
        join_parts(parts, partEnds);
    };
    tokenize();

    // Phrases: pairs of neighbouring tokens that save more as one token
    // than the weakest words they push out. Pairs are counted on a sample
    // of the entries when the texts are large.
    std::size_t evict = words.size();  // words[..evict) may still give way
    for (int round = 0; round < kPhraseRounds; ++round) {
        const std::size_t stride = std::max<std::size_t>(1, items.size() / kPairSample);
        std::vector<std::uint32_t> freq(bytes.size(), 0);
        PairMap pairs(std::min<std::size_t>(items.size() / stride, 1u << 22));
        std::size_t sampled = 0, begin = 0;
        for (std::size_t e = 0; e < ends.size(); begin = ends[e], ++e) {
            if (e % stride != 0)
                continue;
            for (std::size_t i = begin; i < ends[e]; ++i) {
                ++freq[items[i]];
                if (i + 1 < ends[e])
                    ++pairs.at(PairMap::key(items[i], items[i + 1]));
            }
            sampled += ends[e] - begin;
        }
        if (sampled == 0)
            break;
        const double scale = static_cast<double>(items.size()) / static_cast<double>(sampled);
        const double n = static_cast<double>(sampled);
        struct Phrase {
            std::uint32_t a, b;
            double density;
        };
        std::vector<Phrase> phrases;
        pairs.for_each([&](std::uint64_t key, std::uint32_t count) {
            const auto a = static_cast<std::uint32_t>(key >> 32);
            const auto b = static_cast<std::uint32_t>(key);
            const std::size_t len = bytes[a].size() + bytes[b].size();
            const double c = count;
            if (c * scale < kMinPhraseCount || len > kMaxPhrase)
                return;
            // Two codes become one.
            const double saving =
                scale * c * (std::log2(n / freq[a]) + std::log2(n / freq[b]) - std::log2(n / c)) -
                8.0 * static_cast<double>(len + 2);
            if (saving > 0)
                phrases.push_back({a, b, saving / static_cast<double>(len + 2)});
        });
        std::sort(phrases.begin(), phrases.end(), [](const Phrase& x, const Phrase& y) {
            return x.density != y.density ? x.density > y.density
                                          : PairMap::key(x.a, x.b) < PairMap::key(y.a, y.b);
        });

        PairMap merge;
        for (const Phrase& ph : phrases) {
            if (!alive[ph.a] || !alive[ph.b])
                continue;
            const std::size_t len = bytes[ph.a].size() + bytes[ph.b].size();
            auto full = [&] { return liveBytes + len > byteBudget || liveTokens >= tokenBudget; };
            // Make room by letting the weakest words that no phrase is made
            // of go.
            while (full() && evict > 0 && density[words[evict - 1]] < ph.density) {
                const std::uint32_t w = words[--evict];
                if (!alive[w] || pinned[w])
                    continue;
                alive[w] = 0;
                unitToken[wordUnit[w]] = UnitMap::kAbsent;
                liveBytes -= bytes[w].size();
                --liveTokens;
            }
            if (full())
                continue;
            const std::uint32_t id = add_token(bytes[ph.a] + bytes[ph.b], ph.density);
            pinned[ph.a] = pinned[ph.b] = 1;
            merge.add_join(ph.a, ph.b, id);
            liveBytes += len;
            ++liveTokens;
        }
        if (merge.empty())
            break;
        // Until the last round the stream is brought up to date in one
        // pass: words that went are spelt out and only this round's pairs
        // joined. The last cut is made afresh.
        collect_live();
        std::vector<std::vector<std::uint32_t>> spell(bytes.size());
        for (std::size_t w = evict; w < words.size(); ++w)
            if (!alive[words[w]] && spell[words[w]].empty())
                spell_out(units[wordUnit[words[w]]], spell[words[w]]);
        std::vector<std::vector<std::uint32_t>> parts(threads);
        std::vector<std::vector<std::size_t>> partEnds(threads);
        parallel_chunks(ends.size(), threads, [&](unsigned c, std::size_t from, std::size_t to) {
            std::vector<std::uint32_t>& next = parts[c];
            std::size_t i = from == 0 ? 0 : ends[from - 1];
            for (std::size_t e = from; e < to; ++e) {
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
                for (; i < ends[e]; ++i) {
                    if (alive[items[i]])
                        push(items[i]);
                    else
                        for (std::uint32_t x : spell[items[i]])
                            push(x);
                }
                partEnds[c].push_back(next.size());
            }
        });
        join_parts(parts, partEnds);
        merges.push_back(std::move(merge));
    }

    if (!merges.empty())
        tokenize();

    // Number the tokens that are used (and the single bytes) from 0.
    std::vector<std::uint32_t> freq(bytes.size(), 0);
    for (std::uint32_t id : items)
        ++freq[id];
    std::vector<std::uint32_t> renumber(bytes.size(), UnitMap::kAbsent);
    TokenizedTexts out;
    for (std::size_t id = 0; id < bytes.size(); ++id) {
        if (id < 256 || freq[id] > 0) {
            renumber[id] = static_cast<std::uint32_t>(out.tokens.size());
            out.tokens.push_back(std::move(bytes[id]));
        }
    }
    for (std::uint32_t& id : items)
        id = renumber[id];
    out.items = std::move(items);
    out.entryEnds = std::move(ends);
    return out;
}

}  // namespace quillon
