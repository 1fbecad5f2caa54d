#include "bookdata/text_vocabulary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace quillon {
namespace {

// Longest unit that can become a token; longer words are spelt out.
constexpr std::size_t kMaxUnit = 48;
// Longest piece looked for when a unit that is no token is spelt out.
constexpr std::size_t kMaxPiece = 12;
// Rough cost in bits of a byte spelt out in smaller tokens; what a word
// token saves is measured against it.
constexpr double kSpeltBitsPerByte = 5.0;

bool is_word_byte(std::uint8_t b) {
    if (b >= 0x80)
        return b != 0xB1 && b != 0xB2;  // the blue stretch marks are markup
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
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

    UnitMap() : slots_(1u << 16) {}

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
        const std::uint64_t h = hash(key);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (!s.key)
                return kAbsent;
            if (s.hash == h && s.len == key.size() && std::memcmp(s.key, key.data(), s.len) == 0)
                return s.value;
        }
    }

    template <typename F>
    void for_each(F&& f) {
        for (Slot& s : slots_)
            if (s.key)
                f(std::string_view(s.key, s.len), s.value);
    }

  private:
    struct Slot {
        const char* key = nullptr;
        std::uint32_t len = 0;
        std::uint32_t value = 0;
        std::uint64_t hash = 0;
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
        for (; i < key.size(); ++i)
            h = (h ^ static_cast<std::uint8_t>(key[i])) * 0x100000001B3ull;
        h ^= h >> 29;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 32;
        return h;
    }

    Slot& probe(std::string_view key, std::uint64_t h) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (!s.key ||
                (s.hash == h && s.len == key.size() && std::memcmp(s.key, key.data(), s.len) == 0))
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

}  // namespace

TokenizedTexts tokenize_texts(const std::vector<std::string>& texts, std::size_t tokenBudget,
                              std::size_t byteBudget) {
    TokenizedTexts out;
    out.tokens.reserve(256);
    for (int b = 0; b < 256; ++b)
        out.tokens.emplace_back(1, static_cast<char>(b));

    UnitMap units;
    std::uint64_t total = 0;
    for (const std::string& text : texts)
        for_each_unit(text, [&](std::string_view u) {
            ++units.at(u);
            ++total;
        });

    struct Candidate {
        std::string_view bytes;
        double density;
    };
    std::vector<Candidate> candidates;
    units.for_each([&](std::string_view u, std::uint32_t& count) {
        if (u.size() >= 2 && count >= 2) {
            const double tokenBits = std::log2(static_cast<double>(total) / count);
            const double saving = count * (u.size() * kSpeltBitsPerByte - tokenBits) -
                                  8.0 * static_cast<double>(u.size() + 2);
            if (saving > 0)
                candidates.push_back({u, saving / static_cast<double>(u.size() + 2)});
        }
        count = UnitMap::kAbsent;
    });
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.density != b.density ? a.density > b.density : a.bytes < b.bytes;
    });
    std::size_t bytes = 256;
    for (const Candidate& c : candidates) {
        if (out.tokens.size() >= tokenBudget)
            break;
        if (bytes + c.bytes.size() > byteBudget)
            continue;
        units.at(c.bytes) = static_cast<std::uint32_t>(out.tokens.size());
        out.tokens.emplace_back(c.bytes);
        bytes += c.bytes.size();
    }

    out.entryEnds.reserve(texts.size());
    for (const std::string& text : texts) {
        for_each_unit(text, [&](std::string_view u) {
            std::uint32_t id = units.find(u);
            if (id != UnitMap::kAbsent) {
                out.items.push_back(id);
                return;
            }
            // Spell the unit out with the longest tokens that fit.
            for (std::size_t i = 0; i < u.size();) {
                std::size_t len = std::min(kMaxPiece, u.size() - i);
                for (; len >= 2; --len) {
                    id = units.find(u.substr(i, len));
                    if (id != UnitMap::kAbsent)
                        break;
                }
                if (len < 2) {
                    id = static_cast<std::uint8_t>(u[i]);
                    len = 1;
                }
                out.items.push_back(id);
                i += len;
            }
        });
        out.entryEnds.push_back(out.items.size());
    }
    return out;
}

}  // namespace quillon
