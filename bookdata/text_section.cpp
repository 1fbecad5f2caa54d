#include "bookdata/text_section.h"

#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bookdata/bytes.h"
#include "bookdata/mapped_source.h"

namespace quillon {
namespace {

// Reads `count` token ends of 16 bits (big-endian when `swapped`) from `e`
// into `ends`; false when one lies below the end before it (the first
// below 0) or above `limit`. Eight at a time where the processor allows.
bool read_token_ends(const std::uint8_t* e, std::size_t count, bool swapped, std::uint32_t limit,
                     std::uint16_t* ends) {
    std::size_t t = 0;
    bool wrong = false;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi16(static_cast<short>(limit));
    __m128i before = zero;  // the end before the eight, in the lowest lane
    __m128i bad = zero;
    for (; t + 8 <= count; t += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + 2 * t));
        if (swapped)
            v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        // Unsigned a - b saturates to 0 unless a > b.
        bad = _mm_or_si128(bad, _mm_subs_epu16(_mm_or_si128(_mm_slli_si128(v, 2), before), v));
        bad = _mm_or_si128(bad, _mm_subs_epu16(v, top));
        before = _mm_srli_si128(v, 14);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ends + t), v);
    }
    wrong = _mm_movemask_epi8(_mm_cmpeq_epi8(bad, zero)) != 0xFFFF;
#endif
    std::uint32_t last = t == 0 ? 0 : ends[t - 1];
    const int high = swapped ? 0 : 1;
    for (; t < count; ++t) {
        const std::uint32_t end = (std::uint32_t{e[2 * t + high]} << 8) | e[2 * t + 1 - high];
        wrong = wrong || end < last || end > limit;
        ends[t] = static_cast<std::uint16_t>(end);
        last = end;
    }
    return !wrong;
}

// Bounds on what a container may ask the reader to hold in memory. Real
// books use blocks of a few kilobytes and group records of a few dozen
// bytes; larger values only come from damaged files.
constexpr std::uint32_t kMaxBlockSize = 1u << 24;
constexpr std::uint32_t kMaxRecordSize = 1u << 20;

Status broken(const std::string& what) {
    return Status::error("text section: " + what);
}

bool read_at(ByteSource& source, std::uint64_t offset, std::size_t count,
             std::vector<std::uint8_t>& out) {
    out.resize(count);
    return source.read(offset, out);
}

// The bytes in place when the source keeps them, else read into `owned`.
bool bytes_at(ByteSource& source, std::uint64_t offset, std::size_t count,
              std::vector<std::uint8_t>& owned, std::span<const std::uint8_t>& out) {
    if (auto inPlace = source.view(offset, count)) {
        out = *inPlace;
        return true;
    }
    if (!read_at(source, offset, count, owned))
        return false;
    out = owned;
    return true;
}

bool fits(std::uint64_t offset, std::uint64_t count, std::uint64_t size) {
    return offset <= size && count <= size - offset;
}

}  // namespace

TokenSpan token_bytes(const TokenTable& table, std::int32_t t) {
    if (t < 0 || static_cast<std::size_t>(t) >= table.count())
        return {};
    auto i = static_cast<std::size_t>(t);
    return TokenSpan{table.ends[i], static_cast<std::uint32_t>(table.ends[i + 1] - table.ends[i])};
}

std::span<const std::uint8_t> EntryReader::record_bytes(std::int32_t t) const {
    TokenSpan s = token_bytes(tokens_, t);
    return std::span<const std::uint8_t>(tokens_.chars).subspan(s.start, s.length);
}

Result<std::unique_ptr<EntryReader>> text_open(const std::string& path, std::uint64_t textOffset,
                                               bool swapped) {
    std::unique_ptr<ByteSource> source = open_mapped_source(path);
    if (!source)
        return Status::error("cannot open " + path, StatusCode::CannotOpen);
    return text_open(std::shared_ptr<ByteSource>(std::move(source)), textOffset, swapped);
}

Result<std::unique_ptr<EntryReader>> text_open(std::shared_ptr<ByteSource> source,
                                               std::uint64_t textOffset, bool swapped) {
    const std::uint64_t fileSize = source->size();
    std::unique_ptr<EntryReader> r(new EntryReader());
    std::vector<std::uint8_t> buf;

    // Leading fields and token table.
    if (!fits(textOffset, 8, fileSize) || !read_at(*source, textOffset, 8, buf))
        return broken("header runs past the file");
    std::uint32_t containerOffset = 0;
    std::uint16_t tokenBytes = 0, tokenCount = 0;
    if (swapped)
        read_u32be(buf, 0, containerOffset);
    else
        read_u32le(buf, 0, containerOffset);
    read_u16(buf, 4, swapped, tokenBytes);
    read_u16(buf, 6, swapped, tokenCount);
    const std::uint64_t endsAt = textOffset + 8;
    const std::uint64_t charsAt = endsAt + 2u * tokenCount;
    if (!fits(endsAt, 2u * tokenCount + std::uint64_t{tokenBytes}, fileSize))
        return broken("token table runs past the file");
    std::span<const std::uint8_t> endBytes;
    if (!bytes_at(*source, endsAt, 2u * tokenCount, buf, endBytes))
        return broken("token table cannot be read");
    TokenTable& tokens = r->tokens_;
    tokens.ends.resize(tokenCount + 1u);
    {
        // The whole table lies inside `endBytes`; only a table found wrong
        // is searched for the first wrong end.
        std::uint16_t* ends = tokens.ends.data();
        const bool wrong =
            !read_token_ends(endBytes.data(), tokenCount, swapped, tokenBytes, ends + 1);
        for (std::size_t t = 0; wrong && t < tokenCount; ++t)
            if (ends[t + 1] < ends[t] || ends[t + 1] > tokenBytes)
                return broken("token " + std::to_string(t) + " ends at " +
                              std::to_string(ends[t + 1]) + ", outside the token characters");
    }
    if (!bytes_at(*source, charsAt, tokenBytes, r->ownedChars_, tokens.chars))
        return broken("token characters cannot be read");
    // Bytes in place that vanished meanwhile read as zeros.
    if (!source->intact())
        return broken("token table cannot be read");

    // Container header.
    const std::uint64_t start = textOffset + containerOffset;
    if (!fits(start, 32, fileSize) || !read_at(*source, start, 32, buf))
        return broken("container header runs past the file");
    std::uint32_t h[8] = {};
    for (int i = 0; i < 8; ++i)
        read_u32be(buf, 4 * static_cast<std::size_t>(i), h[i]);
    if (h[0] != kTextContainerMagic)
        return broken("container magic is wrong");
    const std::uint32_t dataOffset = h[1], codeOffset = h[2], indexOffset = h[3];
    if (h[4] > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return broken("entry count " + std::to_string(h[4]) + " is out of range");
    r->entryCount_ = static_cast<std::int32_t>(h[4]);
    r->blockCount_ = h[5];
    r->blockSize_ = h[6];
    r->separator_ = static_cast<std::int32_t>(h[7]);
    if (r->blockSize_ == 0 || r->blockSize_ > kMaxBlockSize)
        return broken("block size " + std::to_string(r->blockSize_) + " is out of range");
    r->dataStart_ = start + dataOffset;
    if (!fits(r->dataStart_, std::uint64_t{r->blockCount_} * r->blockSize_, fileSize))
        return broken(std::to_string(r->blockCount_) + " blocks run past the file");
    if (r->entryCount_ > 0 && r->blockCount_ == 0)
        return broken("entries but no blocks");

    // Code table.
    const std::uint64_t codeAt = start + codeOffset;
    if (!fits(codeAt, 4, fileSize) || !read_at(*source, codeAt, 4, buf))
        return broken("code table runs past the file");
    std::uint32_t maxLength = 0;
    read_u32be(buf, 0, maxLength);
    if (maxLength == 0 || maxLength > static_cast<std::uint32_t>(kMaxCodeLengthRead))
        return broken("code length " + std::to_string(maxLength) + " is out of range");
    if (!fits(codeAt + 4, 4u * maxLength, fileSize) ||
        !read_at(*source, codeAt + 4, 4u * maxLength, buf))
        return broken("code table runs past the file");
    std::vector<std::uint32_t> counts(maxLength);
    for (std::size_t i = 0; i < maxLength; ++i)
        read_u32be(buf, 4 * i, counts[i]);
    Result<CodeTable> code = CodeTable::from_counts(counts);
    if (!code)
        return broken(code.status().message());
    r->code_ = std::move(code.value());
    if (r->separator_ >= 0 && r->entryCount_ > 0 &&
        static_cast<std::uint64_t>(r->separator_) >= r->code_.symbol_count())
        return broken("separator symbol " + std::to_string(r->separator_) + " has no code");

    // Block index record 0.
    r->blockIndexStart_ = start + indexOffset;
    if (!fits(r->blockIndexStart_, 24, fileSize) || !read_at(*source, r->blockIndexStart_, 24, buf))
        return broken("block index runs past the file");
    std::uint32_t magic = 0, unused = 0;
    read_u32be(buf, 0, magic);
    read_u32be(buf, 4, r->indexEntryCount_);
    read_u32be(buf, 8, unused);
    read_u32be(buf, 12, r->recordSize_);
    read_u32be(buf, 16, r->groupSize_);
    read_u32be(buf, 20, r->elementWidth_);
    if (magic != kBlockIndexMagic)
        return broken("block index magic is wrong");
    if (r->elementWidth_ != 1 && r->elementWidth_ != 2)
        return broken("element width " + std::to_string(r->elementWidth_) + " is not 1 or 2");
    if (r->groupSize_ == 0)
        return broken("group size is 0");
    // Record 0 needs 24 bytes; a group record its first block and at least
    // two elements.
    if (r->recordSize_ < 24 || r->recordSize_ < 4 + 2 * r->elementWidth_ ||
        r->recordSize_ > kMaxRecordSize)
        return broken("record size " + std::to_string(r->recordSize_) + " is out of range");
    if (r->indexEntryCount_ < static_cast<std::uint32_t>(r->entryCount_))
        return broken("block index covers fewer entries than the container holds");
    const std::uint64_t groups =
        (std::uint64_t{r->indexEntryCount_} + r->groupSize_ - 1) / r->groupSize_;
    if (!fits(r->blockIndexStart_, (groups + 1) * r->recordSize_, fileSize))
        return broken("block index groups run past the file");

    r->source_ = std::move(source);
    r->build_fast_table();
    return r;
}

void EntryReader::build_fast_table() {
    fast_.assign(std::size_t{1} << kFastBits, 0);
    const int longest = std::min(code_.max_length(), kFastBits);
    for (int length = 1; length <= longest; ++length) {
        const CodeLevel& level = code_.level(length);
        const int spread = kFastBits - length;
        for (std::uint64_t c = level.first; c < level.limit; ++c) {
            // Codes of up to kFastBits bits number fewer than 2^kFastBits
            // symbols, so every one packs.
            const std::uint64_t symbol = level.base + (c - level.first);
            const auto entry = static_cast<std::uint32_t>((symbol << 6) | std::uint64_t(length));
            const std::size_t from = static_cast<std::size_t>(c << spread);
            std::fill_n(fast_.begin() + static_cast<std::ptrdiff_t>(from), std::size_t{1} << spread,
                        entry);
        }
    }
}

std::int32_t EntryReader::fail() {
    damaged_ = true;
    lastRecord_ = kRecordNone;
    return kRecordNone;
}

int EntryReader::find_block(std::int32_t n, Located& out) {
    if (static_cast<std::uint32_t>(n) >= indexEntryCount_)
        return -1;
    const std::int64_t g = n / static_cast<std::int64_t>(groupSize_);
    if (g != currentGroup_) {
        currentGroup_ = -1;
        ++groupReads_;
        if (!bytes_at(*source_, blockIndexStart_ + static_cast<std::uint64_t>(g + 1) * recordSize_,
                      recordSize_, ownedGroup_, groupRecord_))
            return 0;
        currentGroup_ = g;
    }
    Bytes rec(groupRecord_);
    auto element = [&](std::size_t k) -> std::int64_t {
        if (elementWidth_ == 1)
            return rec[4 + k];
        std::uint16_t v = 0;
        read_u16be(rec, 4 + 2 * k, v);
        return static_cast<std::int16_t>(v);
    };
    std::uint32_t first = 0;
    read_u32be(rec, 0, first);
    const std::size_t elements = (recordSize_ - 4) / elementWidth_;
    const std::int64_t groupStart = g * static_cast<std::int64_t>(groupSize_);
    std::int64_t s = groupStart;
    for (std::size_t k = 1; k < elements; ++k) {
        const std::int64_t e = element(k);
        s += e;
        if (s > n) {
            out.block = std::int64_t{first} + static_cast<std::int64_t>(k) - 1;
            out.start = k == 1 ? groupStart - element(0) : s - e;
            // The block must exist, and counting from its start must come to
            // entry n rather than begin after it.
            if (out.block >= blockCount_ || out.start > n)
                return -1;
            return 1;
        }
    }
    return -1;
}

bool EntryReader::load_block(std::int64_t block) {
    ++blockReads_;
    currentBlock_ = -1;
    if (!bytes_at(*source_, dataStart_ + static_cast<std::uint64_t>(block) * blockSize_, blockSize_,
                  ownedBlock_, block_))
        return false;
    currentBlock_ = block;
    bitPos_ = 0;
    atEnd_ = false;
    return true;
}

bool EntryReader::decode_symbol(std::uint32_t& symbol) {
    const std::uint64_t bits = std::uint64_t{blockSize_} * 8;
    if (bitPos_ >= bits)
        return false;
    // The next 32 bits, with 1s past the block's end. Codes shorter than
    // their left-justified level limits lie below it, so the first level
    // whose limit the window is below gives the code's length: the same
    // code the bit-by-bit walk over the levels finds.
    const std::size_t at = static_cast<std::size_t>(bitPos_ >> 3);
    std::uint64_t w = 0;
    if (at + 8 <= block_.size()) {
        std::memcpy(&w, block_.data() + at, 8);
        if constexpr (std::endian::native == std::endian::little)
            w = __builtin_bswap64(w);
        w >>= 24;  // the five bytes from `at`
    } else if (at + 5 <= block_.size()) {
        for (std::size_t k = 0; k < 5; ++k)
            w = (w << 8) | block_[at + k];
    } else {
        for (std::size_t k = 0; k < 5; ++k)
            w = (w << 8) | (at + k < block_.size() ? block_[at + k] : 0xFFu);
    }
    const std::uint64_t window = (w >> (8 - (bitPos_ & 7))) & 0xFFFFFFFFu;
    // Most codes are short: their first bits name them in the table.
    if (const std::uint32_t fast = fast_[window >> (kMaxCodeLengthRead - kFastBits)]; fast != 0) {
        const std::uint32_t length = fast & 63;
        if (bitPos_ + length > bits)
            return false;
        symbol = fast >> 6;
        bitPos_ += length;
        return true;
    }
    const int maxLength = code_.max_length();
    for (int length = kFastBits + 1; length <= maxLength; ++length) {
        const CodeLevel& level = code_.level(length);
        if (window < level.windowLimit) {
            // A code that would run past the block's end is padding.
            if (bitPos_ + static_cast<std::uint64_t>(length) > bits)
                return false;
            const std::uint64_t code = window >> (kMaxCodeLengthRead - length);
            symbol = static_cast<std::uint32_t>(level.base + (code - level.first));
            bitPos_ += static_cast<std::uint64_t>(length);
            return true;
        }
    }
    return false;
}

std::int32_t EntryReader::read_symbol() {
    std::uint32_t symbol = 0;
    if (!atEnd_ && !decode_symbol(symbol)) {
        if (currentBlock_ + 1 >= static_cast<std::int64_t>(blockCount_)) {
            atEnd_ = true;
        } else {
            // Either failure leaves the position nowhere in particular, so
            // the next seek starts over from the block index instead of
            // reading on from here (which would give another answer).
            if (!load_block(currentBlock_ + 1) || !decode_symbol(symbol)) {
                currentBlock_ = -1;
                entry_ = -1;
                atEntryStart_ = false;
                return kRecordNone;
            }
        }
    }
    if (atEnd_) {
        // Past the last code the last entry has ended, as if a separator
        // symbol came; without one there is nothing more.
        if (separator_ < 0)
            return kRecordNone;
        ++entry_;
        atEntryStart_ = true;
        return kRecordEnd;
    }
    if (separator_ >= 0 && symbol == static_cast<std::uint32_t>(separator_)) {
        ++entry_;
        atEntryStart_ = true;
        return kRecordEnd;
    }
    // A symbol with no token behind it: the code table and the token table
    // do not belong together, or the block is damaged.
    if (symbol >= tokens_.count())
        return fail();
    atEntryStart_ = false;
    if (separator_ < 0)
        ++entry_;
    return static_cast<std::int32_t>(symbol);
}

std::int32_t EntryReader::seek_entry(std::int32_t n) {
    if (damaged_ || n < 0 || n >= entryCount_) {
        lastRecord_ = kRecordNone;
        return kRecordNone;
    }
    // Without a separator symbol `entry_` is the number of the last symbol
    // read; with one, the entry the position is in.
    const bool sequential = separator_ >= 0 ? (entry_ == n && atEntryStart_ && currentBlock_ >= 0)
                                            : (entry_ == n - 1 && currentBlock_ >= 0);
    if (!sequential) {
        Located at;
        int found = find_block(n, at);
        if (found < 0)
            return fail();
        if (found == 0) {
            lastRecord_ = kRecordNone;
            return kRecordNone;
        }
        if (at.block != currentBlock_ || entry_ >= n) {
            // The block is in memory when it is the current one: start it
            // over without reading it again.
            if (at.block != currentBlock_ && !load_block(at.block)) {
                lastRecord_ = kRecordNone;
                return kRecordNone;
            }
            bitPos_ = 0;
            atEnd_ = false;
            entry_ = at.start - 1;
            atEntryStart_ = false;
        }
        const std::int64_t target = separator_ >= 0 ? n : n - 1;
        while (entry_ < target) {
            if (atEnd_ && separator_ >= 0) {
                entry_ = n;
                atEntryStart_ = true;
                break;
            }
            std::int32_t r = read_symbol();
            if (r == kRecordNone) {
                lastRecord_ = kRecordNone;
                return kRecordNone;
            }
        }
    }
    lastRecord_ = read_symbol();
    return checked(lastRecord_);
}

// Bytes in place that vanished (the file shrank) read as zeros: what was
// decoded from them is a read error for this call, and the next seek starts
// over from the block index.
std::int32_t EntryReader::checked(std::int32_t record) {
    if (source_->intact())
        return record;
    currentBlock_ = -1;
    currentGroup_ = -1;
    entry_ = -1;
    atEntryStart_ = false;
    lastRecord_ = kRecordNone;
    return kRecordNone;
}

std::int32_t EntryReader::next_record() {
    if (damaged_ || lastRecord_ < 0) {
        lastRecord_ = kRecordNone;
        return kRecordNone;
    }
    // Without a separator symbol an entry is exactly one symbol.
    lastRecord_ = separator_ >= 0 ? read_symbol() : kRecordEnd;
    return checked(lastRecord_);
}

}  // namespace quillon
