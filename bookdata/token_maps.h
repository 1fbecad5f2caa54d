#pragma once
// Hash maps and a trie for the text vocabulary: counting units
// (byte strings) and pairs of token ids over texts of tens of megabytes.
// The text section writer's own, but for UnitMap, which importers also use
// to find the entry of a headword.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::text_vocab {

// Map from byte strings to a 32-bit value, numbering its keys densely in
// the order they were first added. The open-addressing slots hold only a
// key's hash and number, so that the table stays small; the keys (copied
// one after another into the map's own bytes, where lookups compare them
// without reaching back into the texts) and values lie in arrays by number.
class UnitMap {
  public:
    static constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;

    explicit UnitMap(std::size_t expected = 1u << 10) {
        std::size_t size = 1u << 10;
        while (size < 2 * expected)
            size *= 2;
        slots_.resize(size);
    }

    // The value of `key`, added as 0 when absent.
    std::uint32_t& at(std::string_view key) { return at(key, hash(key)); }
    // The same, for a key whose hash() is known.
    std::uint32_t& at(std::string_view key, std::uint32_t h) {
        Slot& s = probe(key, h);
        if (s.number != 0)
            return values_[s.number - 1];
        keys_.push_back(
            {static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(key.size())});
        bytes_.append(key);
        values_.push_back(0);
        s = {h, static_cast<std::uint32_t>(keys_.size())};
        if (2 * keys_.size() > slots_.size())
            grow();
        return values_.back();
    }

    // The value of `key`, or kAbsent.
    std::uint32_t find(std::string_view key) const {
        const std::uint32_t n = number(key);
        return n == kAbsent ? kAbsent : values_[n];
    }
    // The number of `key` (from 0, in the order keys were added), or kAbsent.
    std::uint32_t number(std::string_view key) const {
        const Slot& s = const_cast<UnitMap*>(this)->probe(key, hash(key));
        return s.number == 0 ? kAbsent : s.number - 1;
    }

    // One map of maps that share no key, numbering the keys of each after
    // those of the maps before it. The maps are emptied.
    static UnitMap joined(std::vector<UnitMap>& maps) {
        std::size_t keys = 0, bytes = 0;
        for (const UnitMap& m : maps) {
            keys += m.size();
            bytes += m.bytes_.size();
        }
        UnitMap out(keys);
        out.keys_.reserve(keys);
        out.values_.reserve(keys);
        out.bytes_.reserve(bytes);
        const std::size_t mask = out.slots_.size() - 1;
        for (UnitMap& m : maps) {
            const auto base = static_cast<std::uint32_t>(out.keys_.size());
            const auto at = static_cast<std::uint32_t>(out.bytes_.size());
            for (const Key& k : m.keys_)
                out.keys_.push_back({at + k.offset, k.length});
            out.bytes_.append(m.bytes_);
            out.values_.insert(out.values_.end(), m.values_.begin(), m.values_.end());
            for (const Slot& s : m.slots_) {
                if (s.number == 0)
                    continue;
                std::size_t i = s.hash & mask;
                while (out.slots_[i].number != 0)
                    i = (i + 1) & mask;
                out.slots_[i] = {s.hash, base + s.number};
            }
            m = UnitMap();
        }
        return out;
    }

    std::size_t size() const { return keys_.size(); }
    // Key n, valid until the next key is added.
    std::string_view key(std::size_t n) const {
        return std::string_view(bytes_).substr(keys_[n].offset, keys_[n].length);
    }
    std::uint32_t value(std::size_t n) const { return values_[n]; }

    static std::uint32_t hash(std::string_view key) {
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
        return static_cast<std::uint32_t>(h);
    }

  private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t number = 0;  // the key's number + 1; 0: empty
    };

    Slot& probe(std::string_view key, std::uint32_t h) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.number == 0)
                return s;
            if (s.hash == h) {
                const Key k = keys_[s.number - 1];
                if (k.length == key.size() &&
                    std::memcmp(bytes_.data() + k.offset, key.data(), key.size()) == 0)
                    return s;
            }
        }
    }

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.number == 0)
                continue;
            std::size_t i = s.hash & mask;
            while (slots_[i].number != 0)
                i = (i + 1) & mask;
            slots_[i] = s;
        }
    }

    struct Key {
        std::uint32_t offset, length;
    };

    std::vector<Slot> slots_;
    std::vector<Key> keys_;
    std::string bytes_;
    std::vector<std::uint32_t> values_;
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

// The tokens as a trie over their bytes, for cutting text into the tokens
// that match at each position. Node 0 is the root and node 1 + b its child
// by byte b; the edges of those 256 nodes are a table, deeper ones a hash
// of the node and the byte. A step along an edge gives the node reached and
// the cost of the token that ends there (set_costs), packed in one word, so
// that a walk reads one word per byte.
class TokenTrie {
  public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // A step's cost when no token ends at its node, and the highest cost.
    static constexpr std::uint32_t kNoCost = 0x7FFF;

    explicit TokenTrie(std::size_t bytes) : token_(257, kNone), second_(256 * 256, kNone) {
        std::size_t size = 1024;
        while (size < 2 * bytes)
            size *= 2;
        slots_.assign(size, Slot{});
        for (std::uint32_t b = 0; b < 256; ++b)
            root_[b] = pack(1 + b, kNoCost);
    }

    void add(std::string_view bytes, std::uint32_t token) {
        std::uint32_t node = 0;
        for (char c : bytes) {
            const std::uint32_t step = this->step(node, static_cast<std::uint8_t>(c));
            std::uint32_t next = step == kNone ? kNone : node_of(step);
            if (next == kNone) {
                next = static_cast<std::uint32_t>(token_.size());
                token_.push_back(kNone);
                link(node, static_cast<std::uint8_t>(c), next);
            }
            node = next;
        }
        token_[node] = token;
    }

    // Sets each step's cost to cost[token] of the token at its node, at
    // most kNoCost - 1.
    void set_costs(const std::vector<std::uint32_t>& cost) {
        auto cost_of = [&](std::uint32_t step) {
            const std::uint32_t t = token_[node_of(step)];
            return pack(node_of(step), t == kNone ? kNoCost : std::min(cost[t], kNoCost - 1));
        };
        for (std::uint32_t& s : root_)
            s = cost_of(s);
        for (std::uint32_t& s : second_)
            if (s != kNone)
                s = cost_of(s);
        for (Slot& s : slots_)
            if (s.key != kNone)
                s.step = cost_of(s.step);
    }

    // The step from `node` by byte `b`, or kNone.
    std::uint32_t step(std::uint32_t node, std::uint8_t b) const {
        if (node == 0)
            return root_[b];
        if (node <= 256)
            return second_[((node - 1) << 8) | b];
        const std::uint32_t key = (node << 8) | b;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = (key * 0x9E3779B1u) >> 8 & mask;; i = (i + 1) & mask) {
            if (slots_[i].key == key)
                return slots_[i].step;
            if (slots_[i].key == kNone)
                return kNone;
        }
    }
    static std::uint32_t node_of(std::uint32_t step) { return step >> 15; }
    static std::uint32_t cost_of(std::uint32_t step) { return step & kNoCost; }

    // The token that ends at `node`, or kNone.
    std::uint32_t token(std::uint32_t node) const { return token_[node]; }

  private:
    struct Slot {
        std::uint32_t key = kNone;
        std::uint32_t step = kNone;
    };

    // Nodes number at most 257 + 65,535 bytes of tokens, within 17 bits.
    static std::uint32_t pack(std::uint32_t node, std::uint32_t cost) {
        return (node << 15) | cost;
    }

    void link(std::uint32_t node, std::uint8_t b, std::uint32_t next) {
        if (node <= 256) {
            second_[((node - 1) << 8) | b] = pack(next, kNoCost);
            return;
        }
        if (2 * ++edges_ > slots_.size())
            grow();
        insert((node << 8) | b, pack(next, kNoCost));
    }
    void insert(std::uint32_t key, std::uint32_t step) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = (key * 0x9E3779B1u) >> 8 & mask;
        while (slots_[i].key != kNone)
            i = (i + 1) & mask;
        slots_[i] = {key, step};
    }
    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.key != kNone)
                insert(s.key, s.step);
    }

    std::vector<std::uint32_t> token_;
    std::array<std::uint32_t, 256> root_;
    std::vector<std::uint32_t> second_;  // steps from nodes 1 to 256
    std::vector<Slot> slots_;
    std::size_t edges_ = 0;
};

}  // namespace quillon::text_vocab
