// Decoding an index page into its keys. The page is untrusted: every key is
// checked as it is decoded (see index.cpp for the guards), and a page that
// goes wrong is decoded as far as it is sound, with what is wrong with the
// first key that is not.
//
// Two decoders give the same keys. The fast one expands the page's token
// stream into one run of key tails first and then cuts it at the line
// feeds, sixteen bytes at a time; it gives up on anything unusual (a fault, a
// key near M bytes, tokens longer than 32 bytes), and the exact one, which
// follows the stream key by key, then decodes the page again and says what
// is wrong.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bookdata/index.h"

namespace quillon {
namespace {

// a < b, bytes compared unsigned. Neighbouring keys differ within their
// first few bytes, where this loop ends sooner than a call to memcmp.
bool bytes_less(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    return a.size() < b.size();
}

constexpr std::size_t kMaxDecodedPage = std::size_t{16} << 20;
constexpr std::size_t kSlack = 32;

#if defined(__SSE2__)
// Sixteen bytes at a time where the processor has the instructions for it.
unsigned bytes_equal(const char* p, char c) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
}

// The length of the key tail at `tail`, up to its line feed or a NUL.
std::size_t tail_length(const char* tail) {
    for (std::size_t length = 0;; length += 16)
        if (const unsigned stop = bytes_equal(tail + length, '\n') | bytes_equal(tail + length, 0))
            return length + static_cast<std::size_t>(std::countr_zero(stop));
}

// Where the first key separator of tail[0..length) lies; length when none.
std::size_t separator_in(const char* tail, std::size_t length) {
    for (std::size_t at = 0; at < length; at += 16)
        if (const unsigned sep = bytes_equal(tail + at, kKeySeparator))
            return std::min(length, at + static_cast<std::size_t>(std::countr_zero(sep)));
    return length;
}
#else
std::size_t tail_length(const char* tail) {
    std::size_t length = 0;
    while (tail[length] != '\n' && tail[length] != 0)
        ++length;
    return length;
}

std::size_t separator_in(const char* tail, std::size_t length) {
    const void* at = std::memchr(tail, kKeySeparator, length);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - tail) : length;
}
#endif

}  // namespace

// Appends the tokens [from, to) to `tails`, which holds `n` bytes, copying
// `Width` bytes a token; gives the new length.
template <std::size_t Width>
std::size_t Index::expand_tokens(const std::uint8_t* from, const std::uint8_t* to, std::size_t n,
                                 char* tails) const {
    const char* tokens = tokenChars_.data();
    const std::uint32_t* fastTokens = fastTokens_.data();
    for (const std::uint8_t* t = from; t < to; ++t) {
        const std::uint32_t token = fastTokens[*t];
        std::memcpy(tails + n, tokens + (token & 0xFFFF), Width);
        n += token >> 16;
    }
    return n;
}

namespace {}  // namespace

void Index::decode_page(int k, Bytes page, DecodedPage& out) {
    if (!(!exactPageDecoding_ && decode_page_fast(k, page, out)) &&
        !decode_page_exact(k, page, out))
        return;
    // The keys ascend, so only the last can reach the next page's first key;
    // when it does, the first that does is where the page goes wrong.
    const int count = out.valid;
    if (k + 1 < pageCount_ && count > 0) {
        const std::string_view next = page_first_key(k + 1);
        if (!bytes_less(out.key(count - 1), next)) {
            int lo = 0, hi = count - 1;
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                if (bytes_less(out.key(mid), next))
                    lo = mid + 1;
                else
                    hi = mid;
            }
            out.valid = lo;
            out.fault = "key out of order";
        }
    }
}

// The keys of a sound page; false, with `out` unspecified, when the page
// holds anything the exact decoder should look at.
bool Index::decode_page_fast(int k, Bytes page, DecodedPage& out) {
    if (fastTokenWidth_ == 0)
        return false;
    const int count = static_cast<int>(entries_through(k) - first_entry_of(k));
    const auto wanted = static_cast<std::size_t>(count);
    const std::size_t maxKey = static_cast<std::size_t>(maxKeyLength_) - 1;
    const std::string_view firstKey = page_first_key(k);
    const std::uint8_t* bytes = page.data();
    const std::size_t pageSize = page.size();

    // 1. Every token of the page from its start offset, back to back. An
    // empty token stands as a NUL, which no key holds, so that a key that
    // reaches one (or the NUL after the last token) is left to the exact
    // decoder; tokens after the last key are expanded too and never read.
    const std::size_t cursor = static_cast<std::size_t>(count + 1) / 2;
    if (cursor >= pageSize)
        return false;
    const std::uint32_t first = fastTokens_[bytes[cursor]];
    const std::size_t start = tables_[startOffsetsAt_ + static_cast<std::size_t>(k)];
    if (tokenInfo_[bytes[cursor]] == 0 || start > (first >> 16))
        return false;
    if (const std::size_t want =
            (pageSize - cursor) * static_cast<std::size_t>(fastTokenWidth_) + kSlack;
        tails_.size() < want)
        tails_.resize(want);
    char* tails = tails_.data();
    std::memcpy(tails, tokenChars_.data() + (first & 0xFFFF) + start, kFastTokenMax);
    const std::size_t n =
        fastTokenWidth_ == 16
            ? expand_tokens<16>(bytes + cursor + 1, bytes + pageSize, (first >> 16) - start, tails)
            : expand_tokens<32>(bytes + cursor + 1, bytes + pageSize, (first >> 16) - start, tails);
    std::memset(tails + n, 0, 8);

    // 2. Each key: its kept prefix of the key before, then its tail up to
    // the next line feed; the first is the page first key, and each lies
    // above the one before.
    if (const std::size_t want = n + 16 * wanted + kSlack; scratch_.size() < want)
        scratch_.resize(want);
    char* const buffer = scratch_.data();
    out.starts.assign(wanted + 1, 0);
    out.primary.assign(wanted, 0);
    std::uint32_t* starts = out.starts.data();
    std::uint16_t* primaries = out.primary.data();
    const char* tail = tails;

    std::size_t keep = bytes[0] >> 4;
    std::size_t length = tail_length(tail);
    std::size_t prevLength = keep + length;
    if (keep > firstKey.size() || tail[length] != '\n' || prevLength != firstKey.size())
        return false;
    std::memcpy(buffer, firstKey.data(), keep);
    std::memcpy(buffer + keep, tail, length);
    if (std::string_view(buffer, prevLength) != firstKey || prevLength > maxKey)
        return false;
    std::size_t prevPrimary = primary_part(firstKey).size();
    const char* prev = buffer;
    char* key = buffer + prevLength;
    tail += length + 1;
    starts[1] = static_cast<std::uint32_t>(prevLength);
    primaries[0] = static_cast<std::uint16_t>(prevPrimary);

    for (std::size_t i = 1; i < wanted; ++i) {
        keep = (bytes[i / 2] >> ((~i & 1) * 4)) & 0x0F;
        length = tail_length(tail);
        if (keep > prevLength || tail[length] != '\n' || length == 0 || keep + length > maxKey)
            return false;
        // Above the key before, from the first byte where they may differ.
        if (keep < prevLength) {
            const auto a = static_cast<std::uint8_t>(prev[keep]);
            const auto b = static_cast<std::uint8_t>(tail[0]);
            if (a >= b && (a > b || !bytes_less(std::string_view(prev + keep, prevLength - keep),
                                                std::string_view(tail, length))))
                return false;
        }
        const std::size_t primary =
            prevPrimary < keep ? prevPrimary : keep + separator_in(tail, length);
        std::memmove(key, prev, 16);  // keep is at most 15
        for (std::size_t at = 0; at < length; at += 16)
            std::memcpy(key + keep + at, tail + at, 16);
        prev = key;
        prevLength = keep + length;
        prevPrimary = primary;
        key += prevLength;
        tail += length + 1;
        starts[i + 1] = static_cast<std::uint32_t>(key - buffer);
        primaries[i] = static_cast<std::uint16_t>(primary);
    }
    out.chars.assign(buffer, static_cast<std::size_t>(key - buffer));
    out.valid = count;
    out.fault = nullptr;
    return true;
}

// Decodes every key of page k as page_step would one at a time, stopping at
// the first fault with the same verdict; false when it met one. Keys are put
// together in scratch_ with fixed-size copies that may run past what they
// need (the token characters and scratch_ carry slack for that), then
// copied out once.
bool Index::decode_page_exact(int k, Bytes page, DecodedPage& out) {
    const int count = static_cast<int>(entries_through(k) - first_entry_of(k));
    const std::size_t maxKey = static_cast<std::size_t>(maxKeyLength_) - 1;
    const std::string_view firstKey = page_first_key(k);
    out.starts.assign(static_cast<std::size_t>(count) + 1, 0);
    out.primary.assign(static_cast<std::size_t>(count), 0);
    out.valid = 0;
    out.fault = nullptr;
    // Room for the usual page (keys of a dozen bytes) and one key of the
    // longest kind; a page of longer keys grows it as it goes.
    if (const std::size_t want = static_cast<std::size_t>(count) * 16 + maxKey + kSlack;
        scratch_.size() < want)
        scratch_.resize(want);
    std::size_t used = 0;  // bytes of scratch_ taken by keys
    auto finish = [&](int valid, const char* what) {
        out.valid = valid;
        out.fault = what;
        out.chars.assign(scratch_.data(), used);
        return what == nullptr;
    };
    // Key bytes are written through char pointers, which may alias any
    // member: the loop works on local copies of everything it reads.
    const char* tokens = tokenChars_.data();
    const std::uint32_t* tokenStart = tokenStart_.data();
    const std::uint32_t* tokenInfo = tokenInfo_.data();
    const std::uint32_t* nextLineFeed = nextLineFeed_.data();
    const std::uint32_t* nextSeparator = nextSeparator_.data();
    const std::uint8_t* bytes = page.data();
    const std::size_t pageSize = page.size();
    std::uint32_t* starts = out.starts.data() + 1;  // starts[i] is where key i + 1 begins
    std::uint16_t* primaries = out.primary.data();
    char* buffer = scratch_.data();
    std::size_t bufferSize = scratch_.size();
    std::size_t cursor = static_cast<std::size_t>(count + 1) / 2;
    std::size_t at = tokenStart_[page[cursor]];
    std::size_t end = tokenStart_[page[cursor] + 1u] - 1;
    if (at == end)
        return finish(0, "empty key token");
    const std::uint8_t start = tables_[startOffsetsAt_ + static_cast<std::size_t>(k)];
    if (start > end - at)
        return finish(0, "start offset beyond its key token");
    at += start;

    std::size_t prevFrom = 0;  // the key before in scratch_ (for key 0: the page first key)
    std::size_t prevLength = firstKey.size();
    std::size_t prevPrimary = primary_part(firstKey).size();
    for (int i = 0; i < count; ++i) {
        if (used > kMaxDecodedPage)
            return finish(i, "keys of more than 16 MiB");
        const std::uint8_t nibbles = bytes[static_cast<std::size_t>(i) / 2];
        const std::size_t keep = (i % 2 == 0) ? nibbles >> 4 : nibbles & 0x0F;
        if (keep > prevLength)
            return finish(i, "prefix longer than the key before it");
        const std::size_t limit = std::max(keep, maxKey);  // the longest the key may get
        if (used + limit + kSlack > bufferSize) {
            scratch_.resize(std::max(bufferSize * 2, used + limit + kSlack));
            buffer = scratch_.data();
            bufferSize = scratch_.size();
        }
        char* key = buffer + used;
        const char* prev = i == 0 ? firstKey.data() : buffer + prevFrom;
        if (i == 0)
            std::memcpy(key, prev, keep);
        else
            std::memmove(key, prev, 16);  // keep is at most 15
        std::size_t length = keep;
        std::size_t primary = prevPrimary < keep ? prevPrimary : std::string_view::npos;
        // Token characters onto the key, eight bytes at a time where they fit.
        auto append = [&](std::size_t from, std::size_t run) {
            if (run <= 8)
                std::memcpy(key + length, tokens + from, 8);
            else
                std::memcpy(key + length, tokens + from, run);
            length += run;
        };
        for (;;) {
            if (at == end) {
                if (++cursor >= pageSize)
                    return finish(i, "key runs past the page");
                const std::uint8_t t = bytes[cursor];
                const std::uint32_t info = tokenInfo[t];
                const std::size_t run = info & kTokenLength;
                at = tokenStart[t];
                if (run == 0)
                    return finish(i, "empty key token");
                if (!(info & kTokenHasLineFeed)) {
                    // Most tokens lie wholly inside one key: copied whole.
                    if (run > limit - length)
                        return finish(i, "key of M bytes or more");
                    if ((info & kTokenHasSeparator) && primary == std::string_view::npos)
                        primary = length + (nextSeparator[at] - at);
                    append(at, run);
                    end = at;
                    continue;
                }
                end = at + run;
            }
            const std::size_t stop = nextLineFeed[at];
            const std::size_t run = stop - at;
            if (run > limit - length)
                return finish(i, "key of M bytes or more");
            if (primary == std::string_view::npos && nextSeparator[at] < stop)
                primary = length + (nextSeparator[at] - at);
            append(at, run);
            if (stop < end) {
                at = stop + 1;  // past the line feed
                break;
            }
            at = stop;
        }
        if (primary == std::string_view::npos)
            primary = length;
        // Every lookup relies on the order: a page's first key is its page
        // first key, and each key lies above the key before it (with which
        // it shares its first `keep` bytes).
        if (i == 0) {
            if (std::string_view(key, length) != firstKey)
                return finish(0, "key out of order");
        } else if (!bytes_less(std::string_view(prev + keep, prevLength - keep),
                               std::string_view(key + keep, length - keep))) {
            return finish(i, "key out of order");
        }
        prevFrom = used;
        prevLength = length;
        prevPrimary = primary;
        used += length;
        starts[i] = static_cast<std::uint32_t>(used);
        primaries[i] = static_cast<std::uint16_t>(primary);
    }
    return finish(count, nullptr);
}

}  // namespace quillon
