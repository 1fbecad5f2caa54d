// Opening an index section and decoding its pages. The section is untrusted:
// everything the page decoder and the lookups rely on is checked here, once,
// so that later failures are limited to page data (reported as -100) and to
// read errors (-2).
//
// Guards for data outside the format, decided here:
// - A key that would reach M bytes (no room for its NUL in the reader's key
//   buffer) makes its page corrupt (-100), as does a prefix nibble longer
//   than the key before it.
// - An empty key token named by page data makes the page corrupt (-100): a
//   writer never emits one, and reading on would take its terminator for a
//   key character.
// - A start offset beyond the string of the page's first token, and a token
//   stream that runs past the page, make the page corrupt (-100).
// - A corrupt page leaves no current headword (the current entry equals the
//   page's entry count), so index_position reports -4 and stepping moves on
//   to the next page, as it does at the end of any page.
// - A page that cannot be read leaves the page held before it current.
// - A key out of order makes its page corrupt (-100): a first key other than
//   the page first key, a key not above the one before it, or one not below
//   the next page's first key.
// - A page whose keys, each counted with its line feed, come to more than
//   16 MiB is corrupt (-100) from the key that passes the limit: no writer
//   comes near it, and it bounds what one decoded page may hold.
//
// A page is decoded whole on its first visit (index_page.cpp): its keys up
// to the first fault, and the fault, which stepping reports when it reaches
// that key, so that what every caller sees is what decoding key by key would
// give.
#include "bookdata/index.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "bookdata/bytes.h"
#include "bookdata/mapped_source.h"

namespace quillon {
namespace {

constexpr std::size_t kFixedHeader = 14;  // magic to page-key pool size
constexpr std::size_t kV2Counts = 7;      // S1, S2, U, V, Q, L, K

// Reads `count` bytes at `offset` of the source into `out`.
bool read_at(ByteSource& src, std::uint64_t offset, std::size_t count,
             std::vector<std::uint8_t>& out) {
    out.resize(count);
    return src.read(offset, out);
}

std::string hex16(unsigned v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "0x";
    for (int shift = 12; shift >= 0; shift -= 4)
        s.push_back(digits[(v >> shift) & 0xF]);
    return s;
}

}  // namespace

Index::~Index() = default;

void Index::report(StatusCode code, std::string problem) {
    lastError_ = code;
    lastProblem_ = std::move(problem);
    if (callback_)
        callback_(code);
}

bool Index::corrupt(const char* what) {
    currentEntry_ = entryCount_;
    damaged_ = true;
    report(StatusCode::CorruptPage, "index page " + std::to_string(currentPage_) + ": " + what);
    return false;
}

namespace {

Status bad_format(const std::string& what) {
    return Status::error("index: " + what, StatusCode::BadFormat);
}

Status truncated(const char* what) {
    return bad_format(std::string(what) + " runs past the file");
}

}  // namespace

// Opening checks everything the page decoders and the lookups rely on, in
// the order the section holds it.
Status Index::load(std::uint32_t sectionOffset) {
    sectionOffset_ = sectionOffset;
    std::size_t tokenPool = 0, keyPool = 0;
    if (Status s = load_header(tokenPool, keyPool); !s)
        return s;
    const std::size_t n = static_cast<std::size_t>(pageCount_);
    const std::size_t tablesSize = tokenPool + 2 + 3 * n + keyPool;
    const std::uint64_t tablesAt = std::uint64_t{sectionOffset} + kFixedHeader;
    if (auto inPlace = source_->view(tablesAt, tablesSize)) {
        tables_ = *inPlace;
    } else {
        if (!read_at(*source_, tablesAt, tablesSize, ownedTables_))
            return truncated("index tables");
        tables_ = ownedTables_;
    }
    if (Status s = load_key_tokens(tokenPool); !s)
        return s;
    load_page_counts(tokenPool);
    if (Status s = load_page_first_keys(tokenPool + 2 + 3 * n, keyPool); !s)
        return s;
    std::uint64_t headerEnd = kFixedHeader + tablesSize;
    if (version_ == 2) {
        if (Status s = load_collation(headerEnd); !s)
            return s;
    }
    if (Status s = check_page_area(headerEnd); !s)
        return s;
    decoded_.resize(n);
    newer_.assign(n, -1);
    older_.assign(n, -1);
    return Status::ok();
}

// The fixed header: magic (which also gives the byte order) and the page
// geometry; the sizes of the two pools go to the caller.
Status Index::load_header(std::size_t& tokenPool, std::size_t& keyPool) {
    std::vector<std::uint8_t> buf;
    if (!read_at(*source_, sectionOffset_, kFixedHeader, buf))
        return truncated("section header");
    Bytes head(buf);
    std::uint16_t magic = 0;
    read_u16le(head, 0, magic);
    if (magic != kIndexMagicV1 && magic != kIndexMagicV2) {
        magic = swap16(magic);
        if (magic != kIndexMagicV1 && magic != kIndexMagicV2)
            return bad_format("bad magic " + hex16(swap16(magic)));
        swapped_ = true;
    }
    version_ = magic == kIndexMagicV2 ? 2 : 1;
    std::uint16_t first = 0, count = 0, size = 0, maxKey = 0, tokens = 0, keys = 0;
    read_u16(head, 2, swapped_, first);
    read_u16(head, 4, swapped_, count);
    read_u16(head, 6, swapped_, size);
    read_u16(head, 8, swapped_, maxKey);
    read_u16(head, 10, swapped_, tokens);
    read_u16(head, 12, swapped_, keys);
    tokenPool = tokens;
    keyPool = keys;
    // The reader keeps page count, page size and first page as signed 16-bit
    // values, so anything above 32767 is outside the format.
    firstPage_ = static_cast<std::int16_t>(first);
    pageCount_ = static_cast<std::int16_t>(count);
    pageSize_ = static_cast<std::int16_t>(size);
    maxKeyLength_ = maxKey;
    if (pageCount_ < 1)
        return bad_format("page count " + std::to_string(pageCount_) + " is not positive");
    if (pageSize_ < 2)
        return bad_format("page size " + std::to_string(pageSize_) + " is too small");
    if (firstPage_ < 1)
        return bad_format("first page " + std::to_string(firstPage_) + " is not positive");
    if (maxKeyLength_ < 1)
        return bad_format("maximum key length is 0");
    return Status::ok();
}

// Key tokens: 256 NUL-terminated strings at the start of the tables, kept
// back to back with what the page decoders look up for each: its length,
// whether it holds a line feed or a separator, and for each character where
// the next line feed and separator of its token lie.
Status Index::load_key_tokens(std::size_t tokenPool) {
    const Bytes tables = tables_;
    std::size_t pos = 0;
    tokenStart_.assign(257, 0);
    for (int t = 0; t < 256; ++t) {
        const void* nul = std::memchr(tables.data() + pos, 0, tokenPool - pos);
        if (!nul)
            return bad_format("key-token pool holds " + std::to_string(t) + " of 256 strings");
        pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - tables.data()) + 1;
        tokenStart_[static_cast<std::size_t>(t) + 1] = static_cast<std::uint32_t>(pos);
    }
    // Slack after the last token lets the decoders copy whole words at a time.
    tokenChars_.assign(reinterpret_cast<const char*>(tables.data()), pos);
    tokenChars_.append(kFastTokenMax, '\0');
    std::size_t longestToken = 0;
    for (int t = 0; t < 256; ++t) {
        const std::string_view token = key_token(t);
        // tokenStart_[t + 1] - 1 is the NUL that ends token t.
        fastTokens_[static_cast<std::size_t>(t)] =
            token.empty() ? (tokenStart_[static_cast<std::size_t>(t) + 1] - 1) | 1u << 16
                          : tokenStart_[static_cast<std::size_t>(t)] |
                                static_cast<std::uint32_t>(token.size()) << 16;
        longestToken = std::max(longestToken, token.size());
        tokenInfo_[static_cast<std::size_t>(t)] =
            static_cast<std::uint32_t>(token.size()) |
            (token.find('\n') != std::string_view::npos ? kTokenHasLineFeed : 0) |
            (token.find(kKeySeparator) != std::string_view::npos ? kTokenHasSeparator : 0);
    }
    fastTokenWidth_ = longestToken <= 16 ? 16 : longestToken <= kFastTokenMax ? 32 : 0;
    nextLineFeed_.assign(pos, 0);
    nextSeparator_.assign(pos, 0);
    for (std::size_t i = pos, lf = pos, sep = pos; i-- > 0;) {
        if (tokenChars_[i] == '\0')
            lf = sep = i;
        else if (tokenChars_[i] == '\n')
            lf = i;
        else if (tokenChars_[i] == kKeySeparator)
            sep = i;
        nextLineFeed_[i] = static_cast<std::uint32_t>(lf);
        nextSeparator_[i] = static_cast<std::uint32_t>(sep);
    }
    return Status::ok();
}

// G and the deviations after the token pool give E(k), the keys in pages
// 0..k; the start offsets follow (checked when a page is decoded).
void Index::load_page_counts(std::size_t at) {
    const std::size_t n = static_cast<std::size_t>(pageCount_);
    std::uint16_t g = 0;
    read_u16(tables_, at, swapped_, g);
    entriesPerPage_ = static_cast<std::int16_t>(g);
    at += 2;
    cumulative_.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::uint16_t d = 0;
        read_u16(tables_, at + 2 * k, swapped_, d);
        cumulative_[k] =
            entriesPerPage_ * static_cast<std::int32_t>(k) + static_cast<std::int16_t>(d);
    }
    startOffsetsAt_ = at + 2 * n;
}

// Page first keys: N strings from `at`, each ended by a line feed, shorter
// than M and not descending. A NUL inside one ends the key there, as it
// would in the reader's key buffer.
Status Index::load_page_first_keys(std::size_t at, std::size_t keyPool) {
    const Bytes tables = tables_;
    const std::size_t n = static_cast<std::size_t>(pageCount_);
    firstKeyAt_.resize(n);
    firstKeyLength_.resize(n);
    const std::size_t keyPoolEnd = at + keyPool;
    for (std::size_t k = 0; k < n; ++k) {
        const auto* lf = static_cast<const std::uint8_t*>(
            std::memchr(tables.data() + at, '\n', keyPoolEnd - at));
        if (!lf)
            return bad_format("page-key pool holds " + std::to_string(k) + " of " +
                              std::to_string(n) + " keys");
        const std::size_t end = static_cast<std::size_t>(lf - tables.data());
        const void* nul = std::memchr(tables.data() + at, 0, end - at);
        const std::size_t length =
            nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - tables.data()) -
                      at
                : end - at;
        if (length >= static_cast<std::size_t>(maxKeyLength_))
            return bad_format("first key of page " + std::to_string(k) + " is not shorter than M");
        firstKeyAt_[k] = static_cast<std::uint32_t>(at);
        firstKeyLength_[k] = static_cast<std::uint16_t>(length);
        // Equal neighbours are left alone: only a descent would mislead the
        // binary search over the pages.
        if (k > 0 && page_first_key(static_cast<int>(k)) < page_first_key(static_cast<int>(k) - 1))
            return bad_format("first key of page " + std::to_string(k) + " is out of order");
        at = end + 1;
    }
    return Status::ok();
}

// Version 2's collation tables after the page-key pool, their sizes first;
// every expansion they name must exist. Moves `headerEnd` past them.
Status Index::load_collation(std::uint64_t& headerEnd) {
    std::vector<std::uint8_t> buf;
    if (!read_at(*source_, sectionOffset_ + headerEnd, kV2Counts, buf))
        return truncated("collation table sizes");
    CollationTables& c = collation_;
    c.s1 = buf[0];
    c.s2 = buf[1];
    c.u = buf[2];
    c.v = buf[3];
    const std::size_t q = buf[4];
    c.l = buf[5];
    const std::size_t k = buf[6];
    headerEnd += kV2Counts;
    const std::size_t record = std::size_t{c.l} + 2;
    const std::size_t v2Size = 512 + k * record + std::size_t{c.u} * c.v + q;
    if (!read_at(*source_, sectionOffset_ + headerEnd, v2Size, buf))
        return truncated("collation tables");
    headerEnd += v2Size;
    std::copy(buf.begin(), buf.begin() + 512, c.weightPairs.begin());
    std::size_t at = 512;
    c.expansions.assign(k, {});
    for (std::size_t e = 0; e < k; ++e, at += record) {
        std::size_t len = 0;
        while (len < c.l && buf[at + len] != 0)
            ++len;
        if (len >= c.l)
            return bad_format("expansion " + std::to_string(e) + " is not NUL-terminated");
        c.expansions[e].primary.assign(reinterpret_cast<const char*>(&buf[at]), len);
        c.expansions[e].secondary = buf[at + c.l];
        c.expansions[e].character = buf[at + c.l + 1];
    }
    c.charTable.assign(buf.begin() + static_cast<std::ptrdiff_t>(at),
                       buf.begin() + static_cast<std::ptrdiff_t>(at + std::size_t{c.u} * c.v));
    at += std::size_t{c.u} * c.v;
    c.secondaryMap.assign(buf.begin() + static_cast<std::ptrdiff_t>(at), buf.end());
    for (int ch = 0; ch < 256; ++ch)
        if (c.weightPairs[2 * ch] == 0xFF && c.weightPairs[2 * ch + 1] >= k)
            return bad_format("character " + hex16(static_cast<unsigned>(ch)) +
                              " names a missing expansion");
    for (std::size_t s = c.s1; s < c.s2 && s - c.s1 < q; ++s)
        if (c.secondaryMap[s - c.s1] >= k)
            return bad_format("secondary weight " + std::to_string(s) +
                              " names a missing expansion");
    return Status::ok();
}

// Every page holds at least one key (its first key) and its nibble area
// leaves room for the first token; the header fits in front of the pages,
// and the pages fit in the file.
Status Index::check_page_area(std::uint64_t headerEnd) const {
    const std::size_t n = static_cast<std::size_t>(pageCount_);
    for (std::size_t k = 0; k < n; ++k) {
        std::int32_t keys = cumulative_[k] - (k == 0 ? 0 : cumulative_[k - 1]);
        if (keys < 1 || keys > 32767 || (keys + 1) / 2 + 1 > pageSize_)
            return bad_format("page " + std::to_string(k) + " holds " + std::to_string(keys) +
                              " keys");
    }
    const std::uint64_t pageArea = std::uint64_t(firstPage_) * std::uint64_t(pageSize_);
    if (headerEnd > pageArea)
        return bad_format("header area is larger than " + std::to_string(firstPage_) + " pages");
    const std::uint64_t end =
        sectionOffset_ + (std::uint64_t(firstPage_) + n) * std::uint64_t(pageSize_);
    if (end > source_->size() || end > 0xFFFFFFFFu)
        return bad_format("pages run past the file");
    return Status::ok();
}

std::string_view Index::page_first_key(int k) const {
    const auto i = static_cast<std::size_t>(k);
    return std::string_view(reinterpret_cast<const char*>(tables_.data()) + firstKeyAt_[i],
                            firstKeyLength_[i]);
}

void Index::cache_unlink(int k) {
    const auto i = static_cast<std::size_t>(k);
    if (newer_[i] >= 0)
        older_[static_cast<std::size_t>(newer_[i])] = older_[i];
    else if (cacheHead_ == k)
        cacheHead_ = older_[i];
    if (older_[i] >= 0)
        newer_[static_cast<std::size_t>(older_[i])] = newer_[i];
    else if (cacheTail_ == k)
        cacheTail_ = newer_[i];
    newer_[i] = older_[i] = -1;
}

void Index::cache_touch(int k) {
    if (cacheHead_ == k)
        return;
    cache_unlink(k);
    const auto i = static_cast<std::size_t>(k);
    older_[i] = cacheHead_;
    if (cacheHead_ >= 0)
        newer_[static_cast<std::size_t>(cacheHead_)] = k;
    cacheHead_ = k;
    if (cacheTail_ < 0)
        cacheTail_ = k;
}

// Drops the least recently used pages other than `keep` until the cache
// is within its limit.
void Index::cache_trim(int keep) {
    while (cacheBytes_ > cacheLimit_ && cacheTail_ >= 0) {
        int victim = cacheTail_;
        if (victim == keep) {
            victim = newer_[static_cast<std::size_t>(victim)];
            if (victim < 0)
                return;
        }
        auto& slot = decoded_[static_cast<std::size_t>(victim)];
        if (slot.get() == page_)
            page_ = nullptr;
        cacheBytes_ -= slot->heap_bytes();
        slot.reset();
        --cachedPages_;
        cache_unlink(victim);
    }
}

void Index::set_page_cache_limit(std::size_t bytes) {
    cacheLimit_ = bytes;
    cache_trim(currentPage_);
}

Index::DecodedPage* Index::decoded_page(int k) {
    auto& slot = decoded_[static_cast<std::size_t>(k)];
    if (slot) {
        cache_touch(k);
        return slot.get();
    }
    const std::uint64_t at =
        sectionOffset_ + (std::uint64_t(firstPage_) + std::uint64_t(k)) * pageSize_;
    const auto size = static_cast<std::size_t>(pageSize_);
    Bytes bytes;
    if (auto inPlace = source_->view(at, size)) {
        bytes = *inPlace;
    } else {
        spare_.resize(size);
        if (!source_->read(at, spare_))
            return nullptr;
        bytes = spare_;
    }
    auto page = std::make_unique<DecodedPage>();
    decode_page(k, bytes, *page);
    // Bytes in place that vanished meanwhile (the file shrank) read as
    // zeros: what they gave is a read error, not a damaged page.
    if (!source_->intact())
        return nullptr;
    cacheBytes_ += page->heap_bytes();
    ++cachedPages_;
    slot = std::move(page);
    cache_touch(k);
    cache_trim(k);
    return slot.get();
}

bool Index::page_goto(int k) {
    if (k < 0 || k >= pageCount_)
        return false;
    if (k != currentPage_ || !page_) {
        // A failed read leaves the current page as it was.
        DecodedPage* page = decoded_page(k);
        if (!page) {
            damaged_ = true;
            report(StatusCode::BadFormat, "index page " + std::to_string(k) + ": read error");
            return false;
        }
        page_ = page;
        currentPage_ = k;
        entryCount_ = static_cast<int>(entries_through(k) - first_entry_of(k));
    } else {
        cache_touch(k);
    }
    currentEntry_ = -1;
    return page_step();
}

bool Index::page_step_slow() {
    if (currentPage_ < 0 || !page_)
        return false;
    if (currentEntry_ + 1 >= entryCount_) {
        currentEntry_ = entryCount_;
        return false;
    }
    ++currentEntry_;
    if (currentEntry_ >= page_->valid)
        return corrupt(page_->fault);
    currentKey_ = page_->key(currentEntry_);
    return true;
}

std::unique_ptr<Index> index_open(std::shared_ptr<ByteSource> source, std::uint32_t sectionOffset,
                                  IndexErrorCallback onError, Status* why) {
    Status status;
    try {
        auto index = std::make_unique<Index>(Index::OpenKey{});
        index->source_ = std::move(source);
        status = index->load(sectionOffset);
        if (status) {
            index->callback_ = std::move(onError);
            return index;
        }
    } catch (const std::bad_alloc&) {
        status = Status::error("index: out of memory", StatusCode::NoMemory);
    }
    if (why)
        *why = status;
    if (onError)
        onError(status.code());
    return nullptr;
}

std::unique_ptr<Index> index_open(const std::string& path, std::uint32_t sectionOffset,
                                  IndexErrorCallback onError, Status* why) {
    std::shared_ptr<ByteSource> source = open_mapped_source(path);
    if (!source) {
        Status status = Status::error("cannot open " + path, StatusCode::CannotOpen);
        if (why)
            *why = status;
        if (onError)
            onError(status.code());
        return nullptr;
    }
    return index_open(std::move(source), sectionOffset, std::move(onError), why);
}

int index_close(std::unique_ptr<Index>& index) {
    if (!index)
        return 0;
    index.reset();
    return 1;
}

}  // namespace quillon
