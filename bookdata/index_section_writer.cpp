// Writes the index section. Byte layout (offsets from the section start;
// 16-bit fields little-endian, or all byte-swapped for the other byte order):
//
//   0        u16   magic 0x0FFA (version 1) or 0x0FFB (version 2)
//   2        u16   first page: page-size units from the section start to page 0
//   4        u16   page count N (at most 32767)
//   6        u16   page size P (at most 32767)
//   8        u16   M: every key with its NUL fits in M bytes
//   10       u16   key-token pool size A
//   12       u16   page-key pool size B
//   14       A     256 NUL-terminated key tokens
//   14+A     u16   nominal keys per page G
//   16+A     2N    deviations d[k] = keys in pages 0..k - G*k (signed)
//   16+A+2N  N     start offsets (always 0: pages begin at a token's start)
//   16+A+3N  B     page first keys, each ended by a line feed
//   version 2:     S1 S2 U V Q L K (bytes), 256 weight pairs, K expansion
//                  records of L+2 bytes, U*V character table, Q secondary map
//   then the header is padded with zeros to `first page` * P bytes and the N
//   pages follow, P bytes each:
//     (n+1)/2 bytes of prefix nibbles (high nibble first), one per key: the
//     bytes the key shares with the key before it, at most 15 (for a page's
//     first key, with the page first key itself);
//     key-token numbers whose strings, concatenated, give each key's new bytes
//     followed by a line feed; zero padding after them.
//
// Key tokens are chosen from the data: every byte that occurs in the keys,
// plus the line feed, is a token of its own, so every key is encodable; the
// remaining slots take the substrings (up to 8 bytes, line feeds included,
// so that a token may end one key and begin the next) that save most bytes.
#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

#include "bookdata/byte_writer.h"
#include "bookdata/index_section_writer.h"

namespace quillon {
namespace {

constexpr std::size_t kMaxTokenLength = 8;
constexpr std::size_t kSampleLimit = 64 * 1024;
constexpr std::size_t kSampleChunk = 4096;
constexpr std::uint16_t kMinimumM = 64;
// Packing pages evenly: how far the keys may run ahead of the nominal
// count, and how many times the count is lowered.
constexpr std::int64_t kEvenSlack = 16384;
constexpr int kEvenAttempts = 24;

std::size_t common_prefix(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// Greedy longest-match tiling of text with the key tokens.
class Tokens {
  public:
    explicit Tokens(std::vector<std::string> strings) : strings_(std::move(strings)) {
        for (std::size_t t = 0; t < strings_.size(); ++t)
            if (!strings_[t].empty())
                byFirst_[static_cast<std::uint8_t>(strings_[t][0])].push_back(
                    static_cast<std::uint8_t>(t));
        for (auto& list : byFirst_)
            std::stable_sort(list.begin(), list.end(), [&](std::uint8_t a, std::uint8_t b) {
                return strings_[a].size() > strings_[b].size();
            });
    }
    const std::vector<std::string>& strings() const { return strings_; }

    // The token to use at `pos` of `text`: the longest that matches there.
    std::uint8_t at(std::string_view text, std::size_t pos) const {
        for (std::uint8_t t : byFirst_[static_cast<std::uint8_t>(text[pos])])
            if (text.compare(pos, strings_[t].size(), strings_[t]) == 0)
                return t;
        return 0;  // not reached: every byte that occurs has its own token
    }
    std::size_t length(std::uint8_t t) const { return strings_[t].size(); }

  private:
    std::vector<std::string> strings_;
    std::array<std::vector<std::uint8_t>, 256> byFirst_;
};

// The byte stream of key segments (new bytes and a line feed per key) as
// the pages will hold it, ignoring page breaks.
std::string segment_stream(const std::vector<std::string>& keys) {
    std::string s;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::size_t keep = std::min<std::size_t>(
            15, i == 0 ? keys[i].size() : common_prefix(keys[i - 1], keys[i]));
        s.append(keys[i], keep);
        s.push_back('\n');
    }
    return s;
}

std::vector<std::string> choose_tokens(const std::vector<std::string>& keys) {
    std::array<bool, 256> seen{};
    seen['\n'] = true;
    for (const auto& k : keys)
        for (char c : k)
            seen[static_cast<std::uint8_t>(c)] = true;
    std::vector<std::string> tokens;
    for (int b = 1; b < 256; ++b)
        if (seen[b])
            tokens.emplace_back(1, static_cast<char>(b));
    const std::size_t singles = tokens.size();

    std::string stream = segment_stream(keys);
    std::string sample;
    if (stream.size() <= kSampleLimit) {
        sample = stream;
    } else {
        std::size_t chunks = kSampleLimit / kSampleChunk;
        std::size_t stride = stream.size() / chunks;
        for (std::size_t c = 0; c < chunks; ++c)
            sample.append(stream, c * stride, kSampleChunk);
    }
    std::unordered_map<std::string_view, std::uint32_t> counts;
    std::string_view view(sample);
    for (std::size_t i = 0; i < view.size(); ++i)
        for (std::size_t len = 2; len <= kMaxTokenLength && i + len <= view.size(); ++len)
            ++counts[view.substr(i, len)];
    std::vector<std::pair<std::uint64_t, std::string_view>> ranked;
    ranked.reserve(counts.size());
    for (const auto& [text, count] : counts)
        if (count > 1)
            ranked.emplace_back(std::uint64_t{count} * (text.size() - 1), text);
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });

    // Take the best candidates, then replace those the tiling never uses
    // (shadowed by longer ones) with the next best, a few times over.
    std::size_t next = 0;
    auto fill = [&] {
        while (tokens.size() < 256 && next < ranked.size())
            tokens.emplace_back(ranked[next++].second);
    };
    fill();
    for (int round = 0; round < 3 && next < ranked.size(); ++round) {
        Tokens tiler(tokens);
        std::vector<std::uint32_t> used(tokens.size(), 0);
        for (std::size_t i = 0; i < view.size();) {
            std::uint8_t t = tiler.at(view, i);
            ++used[t];
            i += tiler.length(t);
        }
        std::vector<std::string> kept(tokens.begin(), tokens.begin() + singles);
        for (std::size_t t = singles; t < tokens.size(); ++t)
            if (used[t] > 0)
                kept.push_back(tokens[t]);
        if (kept.size() == tokens.size())
            break;
        tokens = std::move(kept);
        fill();
    }
    tokens.resize(256);  // unused slots are empty strings, never named by a page
    return tokens;
}

struct Page {
    std::size_t firstKey = 0;  // index into the keys
    std::vector<std::uint8_t> nibbles;
    std::vector<std::uint8_t> tokenIds;
};

Status check_collation(const CollationTables& c) {
    auto bad = [](std::string what) { return Status::error("collation tables: " + what); };
    if (c.expansions.size() > 255 || c.secondaryMap.size() > 255)
        return bad("more than 255 expansions or secondary map entries");
    if (c.charTable.size() != std::size_t{c.u} * c.v)
        return bad("character table is not U x V bytes");
    for (int ch = 0; ch < 256; ++ch) {
        std::uint8_t a = c.weightPairs[2 * ch], b = c.weightPairs[2 * ch + 1];
        bool ok = a == 0xFF ? b < c.expansions.size() : (a == 0xFE || a <= 0xDF) && b <= 0xDF;
        if (!ok)
            return bad("weights of character " + std::to_string(ch) +
                       " are above 0xDF or name a missing expansion");
    }
    for (const auto& e : c.expansions) {
        if (e.primary.empty() || e.primary.size() >= c.l || e.secondary > 0xDF)
            return bad("an expansion is empty, longer than L - 1 or weighs above 0xDF");
        for (char w : e.primary)
            if (w == 0 || static_cast<std::uint8_t>(w) > 0xDF)
                return bad("an expansion weight is 0 or above 0xDF");
    }
    return Status::ok();
}

}  // namespace

Result<std::vector<std::uint8_t>> write_index_section(const std::vector<std::string>& keys,
                                                      const IndexWriterOptions& options) {
    auto bad = [](std::string what) { return Status::error("index: " + what); };
    if (keys.empty())
        return bad("no headwords");
    if (options.version != 1 && options.version != 2)
        return bad("version must be 1 or 2");
    if (options.version == 2) {
        if (!options.collation)
            return bad("version 2 needs collation tables");
        if (Status s = check_collation(*options.collation); !s)
            return s;
    }
    const std::size_t pageSize = options.pageSize;
    if (pageSize < 2 || pageSize > 32767)
        return bad("page size " + std::to_string(pageSize) + " is outside 2..32767");

    std::size_t longest = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].find_first_of(std::string_view("\n\0", 2)) != std::string::npos)
            return bad("key " + std::to_string(i) + " holds a line feed or NUL");
        if (i > 0 && !(keys[i - 1] < keys[i]))
            return bad("keys " + std::to_string(i - 1) + " and " + std::to_string(i) +
                       " are not in ascending order");
        longest = std::max(longest, keys[i].size());
    }
    if (longest + 1 > 0xFFFF)
        return bad("a key of " + std::to_string(longest) + " bytes is too long");
    // Lookups refuse words of M bytes or more, so M keeps some room above the
    // longest key for typed words whose punctuation folds away.
    const std::size_t m =
        options.maxKeyLength ? options.maxKeyLength : std::max<std::size_t>(longest + 1, kMinimumM);
    if (longest + 1 > m)
        return bad("a key of " + std::to_string(longest) +
                   " bytes does not fit M = " + std::to_string(m));

    Tokens tokens(choose_tokens(keys));

    // Pack pages greedily, tiling each page's segment stream as keys join it.
    // A token whose start lies within kMaxTokenLength of the old end may
    // change when more bytes follow, so only those are tiled again.
    // With `nominal` keys per page, no page takes so many keys that the
    // keys before its end exceed nominal per page by more than kEvenSlack:
    // dense stretches then leave room instead of running far ahead.
    std::vector<Page> pages;
    auto pack = [&](std::int64_t nominal) -> Status {
        pages.clear();
        std::size_t i = 0;
        while (i < keys.size()) {
            Page page;
            page.firstKey = i;
            const std::int64_t most =
                nominal == 0 ? std::numeric_limits<std::int64_t>::max()
                             : std::max<std::int64_t>(
                                   1, nominal * static_cast<std::int64_t>(pages.size() + 1) +
                                          kEvenSlack - static_cast<std::int64_t>(i));
            std::string stream;
            std::vector<std::size_t> starts;
            std::size_t n = 0;
            for (; i < keys.size() && static_cast<std::int64_t>(n) < most; ++i) {
                const std::string& key = keys[i];
                std::size_t keep = std::min<std::size_t>(
                    15, n == 0 ? key.size() : common_prefix(keys[i - 1], key));
                const std::size_t oldEnd = stream.size();
                const std::size_t oldTokens = page.tokenIds.size();
                std::size_t cut = oldTokens;
                while (cut > 0 && starts[cut - 1] + kMaxTokenLength > oldEnd)
                    --cut;
                std::vector<std::uint8_t> tail(page.tokenIds.begin() + static_cast<long>(cut),
                                               page.tokenIds.end());
                std::vector<std::size_t> tailStarts(starts.begin() + static_cast<long>(cut),
                                                    starts.end());
                stream.append(key, keep);
                stream.push_back('\n');
                page.tokenIds.resize(cut);
                starts.resize(cut);
                std::size_t pos =
                    cut == 0 ? 0 : starts[cut - 1] + tokens.length(page.tokenIds.back());
                while (pos < stream.size()) {
                    std::uint8_t t = tokens.at(stream, pos);
                    starts.push_back(pos);
                    page.tokenIds.push_back(t);
                    pos += tokens.length(t);
                }
                if ((n + 2) / 2 + page.tokenIds.size() > pageSize) {
                    if (n == 0)
                        return bad("key " + std::to_string(i) + " does not fit a page of " +
                                   std::to_string(pageSize) + " bytes");
                    stream.resize(oldEnd);
                    page.tokenIds.resize(cut);
                    starts.resize(cut);
                    page.tokenIds.insert(page.tokenIds.end(), tail.begin(), tail.end());
                    starts.insert(starts.end(), tailStarts.begin(), tailStarts.end());
                    break;
                }
                if (n % 2 == 0)
                    page.nibbles.push_back(static_cast<std::uint8_t>(keep << 4));
                else
                    page.nibbles.back() |= static_cast<std::uint8_t>(keep);
                ++n;
            }
            pages.push_back(std::move(page));
            if (pages.size() > 32767)
                return bad("more than 32767 pages of " + std::to_string(pageSize) +
                           " bytes; use a larger page size");
        }
        return Status::ok();
    };
    if (Status st = pack(0); !st)
        return st;

    const std::int64_t total = static_cast<std::int64_t>(keys.size());
    // The nominal count for the pages as packed: the mean, or where pages
    // hold their keys so unevenly that deviations from the mean outgrow 16
    // bits, the count that keeps the largest deviation smallest (the
    // largest is convex in G). Returns that largest deviation.
    std::int64_t g = 0;
    auto choose_g = [&]() -> std::int64_t {
        const std::size_t count = pages.size();
        std::vector<std::int64_t> sums(count);
        std::int64_t sum = 0;
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t end = k + 1 < count ? pages[k + 1].firstKey : keys.size();
            sum += static_cast<std::int64_t>(end - pages[k].firstKey);
            sums[k] = sum;
        }
        auto worst = [&](std::int64_t gg) {
            std::int64_t most = 0;
            for (std::size_t k = 0; k < count; ++k) {
                std::int64_t d = sums[k] - gg * static_cast<std::int64_t>(k);
                most = std::max(most, d < 0 ? -d - 1 : d);  // -32768 fits, +32768 not
            }
            return most;
        };
        if (options.entriesPerPage) {
            g = options.entriesPerPage;
            return worst(g);
        }
        g = (total + static_cast<std::int64_t>(count) / 2) / static_cast<std::int64_t>(count);
        if (worst(g) > 32767) {
            std::int64_t lo = 0, hi = 32767;
            while (hi - lo > 2) {
                std::int64_t m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
                if (worst(m1) <= worst(m2))
                    hi = m2;
                else
                    lo = m1;
            }
            for (std::int64_t c = lo; c <= hi; ++c)
                if (worst(c) < worst(g))
                    g = c;
        }
        return worst(g);
    };
    // Still too uneven: pack again keeping every page near a nominal count,
    // lowered until the stretches of long keys keep up with it.
    if (choose_g() > 32767 && !options.entriesPerPage) {
        std::int64_t nominal = (total + static_cast<std::int64_t>(pages.size()) - 1) /
                               static_cast<std::int64_t>(pages.size());
        for (int attempt = 0; attempt < kEvenAttempts && nominal >= 1; ++attempt) {
            if (Status st = pack(nominal); !st)
                return st;
            if (pages.size() > 32767 || choose_g() <= 32767)
                break;
            nominal = nominal * 7 / 8;
        }
    }
    const std::size_t pageCount = pages.size();
    if (g > 32767)
        return bad("entries per page " + std::to_string(g) + " is above 32767");
    std::vector<std::int16_t> deviations;
    std::int64_t sofar = 0;
    for (std::size_t k = 0; k < pageCount; ++k) {
        std::size_t end = k + 1 < pageCount ? pages[k + 1].firstKey : keys.size();
        std::int64_t inPage = static_cast<std::int64_t>(end - pages[k].firstKey);
        if (inPage > 32767)
            return bad("page " + std::to_string(k) + " holds more than 32767 keys");
        sofar += inPage;
        std::int64_t d = sofar - g * static_cast<std::int64_t>(k);
        if (d < -32768 || d > 32767)
            return bad("page " + std::to_string(k) + " deviates by " + std::to_string(d) +
                       " keys from " + std::to_string(g) + " per page (signed 16-bit)");
        deviations.push_back(static_cast<std::int16_t>(d));
    }

    std::size_t tokenPool = 0;
    for (const auto& t : tokens.strings())
        tokenPool += t.size() + 1;
    std::size_t keyPool = 0;
    for (const auto& p : pages)
        keyPool += keys[p.firstKey].size() + 1;
    if (keyPool > 0xFFFF)
        return bad("page first keys take " + std::to_string(keyPool) +
                   " bytes, more than 65535; use a larger page size");

    ByteWriter w;
    auto u16 = [&](std::uint16_t v) { options.otherByteOrder ? w.u16be(v) : w.u16le(v); };
    u16(options.version == 2 ? 0x0FFB : 0x0FFA);
    u16(0);  // first page, filled in below
    u16(static_cast<std::uint16_t>(pageCount));
    u16(static_cast<std::uint16_t>(pageSize));
    u16(static_cast<std::uint16_t>(m));
    u16(static_cast<std::uint16_t>(tokenPool));
    u16(static_cast<std::uint16_t>(keyPool));
    for (const auto& t : tokens.strings()) {
        w.raw(t);
        w.u8(0);
    }
    u16(static_cast<std::uint16_t>(g));
    for (std::int16_t d : deviations)
        u16(static_cast<std::uint16_t>(d));
    for (std::size_t k = 0; k < pageCount; ++k)
        w.u8(0);
    for (const auto& p : pages) {
        w.raw(keys[p.firstKey]);
        w.u8('\n');
    }
    if (options.version == 2) {
        const CollationTables& c = *options.collation;
        for (std::uint8_t b :
             {c.s1, c.s2, c.u, c.v, static_cast<std::uint8_t>(c.secondaryMap.size()), c.l,
              static_cast<std::uint8_t>(c.expansions.size())})
            w.u8(b);
        for (std::uint8_t b : c.weightPairs)
            w.u8(b);
        for (const auto& e : c.expansions) {
            w.fixed(e.primary, c.l);
            w.u8(e.secondary);
            w.u8(e.character);
        }
        w.raw(c.charTable);
        w.raw(c.secondaryMap);
    }
    const std::size_t firstPage = (w.size() + pageSize - 1) / pageSize;
    if (firstPage > 32767)
        return bad("the header needs " + std::to_string(firstPage) +
                   " pages, more than 32767; use a larger page size");
    if ((firstPage + pageCount) * pageSize > 0xFFFFFFFFu)
        return bad("the section is larger than 4 GiB");
    std::vector<std::uint8_t>& out = w.bytes();
    const std::uint16_t fp = static_cast<std::uint16_t>(firstPage);
    out[2] = static_cast<std::uint8_t>(options.otherByteOrder ? fp >> 8 : fp);
    out[3] = static_cast<std::uint8_t>(options.otherByteOrder ? fp : fp >> 8);
    out.resize(firstPage * pageSize, 0);
    for (const auto& p : pages) {
        std::size_t start = out.size();
        w.raw(p.nibbles);
        w.raw(p.tokenIds);
        out.resize(start + pageSize, 0);
    }
    return std::move(out);
}

}  // namespace quillon
