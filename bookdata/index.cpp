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
#include "bookdata/index.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "bookdata/bytes.h"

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

void Index::report(int code, std::string problem) {
    lastError_ = code;
    lastProblem_ = std::move(problem);
    if (callback_)
        callback_(code);
}

bool Index::corrupt(const char* what) {
    currentEntry_ = entryCount_;
    damaged_ = true;
    report(kIndexCorruptPage, "index page " + std::to_string(currentPage_) + ": " + what);
    return false;
}

Status Index::load(std::uint32_t sectionOffset) {
    ByteSource& src = *source_;
    const std::uint64_t fileSize = src.size();
    sectionOffset_ = sectionOffset;
    auto bad = [](std::string what) { return Status::error("index: " + what, kIndexBadFormat); };
    auto truncated = [&](const char* what) {
        return bad(std::string(what) + " runs past the file");
    };

    std::vector<std::uint8_t> buf;
    if (!read_at(src, sectionOffset, kFixedHeader, buf))
        return truncated("section header");
    Bytes head(buf);
    std::uint16_t magic = 0;
    read_u16le(head, 0, magic);
    if (magic != kIndexMagicV1 && magic != kIndexMagicV2) {
        magic = swap16(magic);
        if (magic != kIndexMagicV1 && magic != kIndexMagicV2)
            return bad("bad magic " + hex16(swap16(magic)));
        swapped_ = true;
    }
    version_ = magic == kIndexMagicV2 ? 2 : 1;
    std::uint16_t first = 0, count = 0, size = 0, maxKey = 0, tokenPool = 0, keyPool = 0;
    read_u16(head, 2, swapped_, first);
    read_u16(head, 4, swapped_, count);
    read_u16(head, 6, swapped_, size);
    read_u16(head, 8, swapped_, maxKey);
    read_u16(head, 10, swapped_, tokenPool);
    read_u16(head, 12, swapped_, keyPool);
    // The reader keeps page count, page size and first page as signed 16-bit
    // values, so anything above 32767 is outside the format.
    firstPage_ = static_cast<std::int16_t>(first);
    pageCount_ = static_cast<std::int16_t>(count);
    pageSize_ = static_cast<std::int16_t>(size);
    maxKeyLength_ = maxKey;
    if (pageCount_ < 1)
        return bad("page count " + std::to_string(pageCount_) + " is not positive");
    if (pageSize_ < 2)
        return bad("page size " + std::to_string(pageSize_) + " is too small");
    if (firstPage_ < 1)
        return bad("first page " + std::to_string(firstPage_) + " is not positive");
    if (maxKeyLength_ < 1)
        return bad("maximum key length is 0");

    const std::size_t n = static_cast<std::size_t>(pageCount_);
    const std::size_t tablesSize = tokenPool + 2 + 3 * n + keyPool;
    if (!read_at(src, std::uint64_t{sectionOffset} + kFixedHeader, tablesSize, buf))
        return truncated("index tables");
    Bytes tables(buf);

    // Key tokens: 256 NUL-terminated strings.
    tokens_.assign(256, std::string());
    std::size_t pos = 0;
    for (int t = 0; t < 256; ++t) {
        std::size_t end = pos;
        while (end < tokenPool && tables[end] != 0)
            ++end;
        if (end >= tokenPool)
            return bad("key-token pool holds " + std::to_string(t) + " of 256 strings");
        tokens_[t].assign(reinterpret_cast<const char*>(tables.data()) + pos, end - pos);
        pos = end + 1;
    }
    pos = tokenPool;
    std::uint16_t g = 0;
    read_u16(tables, pos, swapped_, g);
    entriesPerPage_ = static_cast<std::int16_t>(g);
    pos += 2;
    deviations_.resize(n);
    cumulative_.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::uint16_t d = 0;
        read_u16(tables, pos + 2 * k, swapped_, d);
        deviations_[k] = static_cast<std::int16_t>(d);
        cumulative_[k] = entriesPerPage_ * static_cast<std::int32_t>(k) + deviations_[k];
    }
    pos += 2 * n;
    startOffsets_.assign(tables.begin() + static_cast<std::ptrdiff_t>(pos),
                         tables.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;

    // Page first keys: N strings, each ended by a line feed. A NUL inside one
    // ends the key there, as it would in the reader's key buffer.
    pageFirstKeys_.assign(n, std::string());
    const std::size_t keyPoolEnd = pos + keyPool;
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t end = pos;
        while (end < keyPoolEnd && tables[end] != '\n')
            ++end;
        if (end >= keyPoolEnd)
            return bad("page-key pool holds " + std::to_string(k) + " of " + std::to_string(n) +
                       " keys");
        std::string key(reinterpret_cast<const char*>(tables.data()) + pos, end - pos);
        key.resize(key.find('\0') == std::string::npos ? key.size() : key.find('\0'));
        if (key.size() >= static_cast<std::size_t>(maxKeyLength_))
            return bad("first key of page " + std::to_string(k) + " is not shorter than M");
        // Equal neighbours are left alone: only a descent would mislead the
        // binary search over the pages.
        if (k > 0 && key < pageFirstKeys_[k - 1])
            return bad("first key of page " + std::to_string(k) + " is out of order");
        pageFirstKeys_[k] = std::move(key);
        pos = end + 1;
    }
    std::uint64_t headerEnd = kFixedHeader + tablesSize;

    if (version_ == 2) {
        if (!read_at(src, sectionOffset + headerEnd, kV2Counts, buf))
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
        if (!read_at(src, sectionOffset + headerEnd, v2Size, buf))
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
                return bad("expansion " + std::to_string(e) + " is not NUL-terminated");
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
                return bad("character " + hex16(static_cast<unsigned>(ch)) +
                           " names a missing expansion");
        for (std::size_t s = c.s1; s < c.s2 && s - c.s1 < q; ++s)
            if (c.secondaryMap[s - c.s1] >= k)
                return bad("secondary weight " + std::to_string(s) + " names a missing expansion");
    }

    // Page counts: every page holds at least one key (its first key) and its
    // nibble area leaves room for the first token.
    for (std::size_t k = 0; k < n; ++k) {
        std::int32_t keys = cumulative_[k] - (k == 0 ? 0 : cumulative_[k - 1]);
        if (keys < 1 || keys > 32767 || (keys + 1) / 2 + 1 > pageSize_)
            return bad("page " + std::to_string(k) + " holds " + std::to_string(keys) + " keys");
    }
    const std::uint64_t pageArea = std::uint64_t(firstPage_) * std::uint64_t(pageSize_);
    if (headerEnd > pageArea)
        return bad("header area is larger than " + std::to_string(firstPage_) + " pages");
    const std::uint64_t end =
        sectionOffset + (std::uint64_t(firstPage_) + n) * std::uint64_t(pageSize_);
    if (end > fileSize || end > 0xFFFFFFFFu)
        return bad("pages run past the file");

    page_.assign(static_cast<std::size_t>(pageSize_), 0);
    return Status::ok();
}

bool Index::page_goto(int k) {
    if (k < 0 || k >= pageCount_)
        return false;
    if (k != currentPage_) {
        // Read into the spare buffer so that a failed read leaves the
        // current page as it was.
        spare_.resize(static_cast<std::size_t>(pageSize_));
        const std::uint64_t at =
            sectionOffset_ + (std::uint64_t(firstPage_) + std::uint64_t(k)) * pageSize_;
        if (!source_->read(at, spare_)) {
            damaged_ = true;
            report(kIndexBadFormat, "index page " + std::to_string(k) + ": read error");
            return false;
        }
        page_.swap(spare_);
        currentPage_ = k;
        entryCount_ = static_cast<int>(entries_through(k) - first_entry_of(k));
    }
    currentKey_ = pageFirstKeys_[k];
    cursor_ = static_cast<std::size_t>(entryCount_ + 1) / 2;
    token_ = &tokens_[page_[cursor_]];
    currentEntry_ = -1;
    if (token_->empty())
        return corrupt("empty key token");
    if (startOffsets_[k] > token_->size())
        return corrupt("start offset beyond its key token");
    tokenReader_ = startOffsets_[k];
    return page_step();
}

bool Index::page_step() {
    if (currentPage_ < 0)
        return false;
    if (currentEntry_ + 1 >= entryCount_) {
        currentEntry_ = entryCount_;
        return false;
    }
    ++currentEntry_;
    std::uint8_t nibbles = page_[static_cast<std::size_t>(currentEntry_) / 2];
    std::size_t keep = (currentEntry_ % 2 == 0) ? nibbles >> 4 : nibbles & 0x0F;
    if (keep > currentKey_.size())
        return corrupt("prefix longer than the key before it");
    const std::size_t limit = static_cast<std::size_t>(maxKeyLength_) - 1;
    std::size_t room = keep < limit ? limit - keep : 0;
    // The new bytes gather apart from the key before it, so that the order
    // check compares them with its tail instead of copying the whole key:
    // stepping is what every scan of the index spends its time on. Key
    // tokens are a few bytes long; a local buffer takes them, and the member
    // buffer only the rest of a long key.
    char fresh[64];
    std::size_t n = 0;
    std::size_t cap = std::min(sizeof fresh, room);  // what the buffer may take now
    freshBytes_.clear();
    const char* at = token_->data() + std::min(tokenReader_, token_->size());
    const char* end = token_->data() + token_->size();
    for (;;) {
        if (at == end) {
            if (++cursor_ >= page_.size()) {
                tokenReader_ = token_->size();
                return corrupt("key runs past the page");
            }
            token_ = &tokens_[page_[cursor_]];
            at = token_->data();
            end = at + token_->size();
            if (at == end) {
                tokenReader_ = 0;
                return corrupt("empty key token");
            }
            continue;
        }
        const char c = *at++;
        if (c == '\n')
            break;
        if (n == cap) {
            if (cap == sizeof fresh) {
                freshBytes_.append(fresh, n);
                room -= n;
                n = 0;
                cap = std::min(sizeof fresh, room);
            }
            if (n == cap) {
                tokenReader_ = static_cast<std::size_t>(at - token_->data());
                return corrupt("key of M bytes or more");
            }
        }
        fresh[n++] = c;
    }
    tokenReader_ = static_cast<std::size_t>(at - token_->data());
    std::string_view added(fresh, n);
    if (!freshBytes_.empty()) {
        freshBytes_.append(fresh, n);
        added = freshBytes_;
    }
    // Every lookup relies on the order, so a key out of it makes the page
    // corrupt: a page's first key is its page first key, and each key lies
    // above the key before it (which shares its first `keep` bytes) and
    // below the next page's first key.
    const bool above = bytes_less(std::string_view(currentKey_).substr(keep), added);
    currentKey_.resize(keep);
    currentKey_.append(added);
    if (currentEntry_ == 0 ? currentKey_ != pageFirstKeys_[static_cast<std::size_t>(currentPage_)]
                           : !above)
        return corrupt("key out of order");
    if (currentPage_ + 1 < pageCount_ &&
        !bytes_less(currentKey_, pageFirstKeys_[static_cast<std::size_t>(currentPage_) + 1]))
        return corrupt("key out of order");
    return true;
}

std::unique_ptr<Index> index_open(std::unique_ptr<ByteSource> source, std::uint32_t sectionOffset,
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
        status = Status::error("index: out of memory", kIndexNoMemory);
    }
    if (why)
        *why = status;
    if (onError)
        onError(status.code());
    return nullptr;
}

std::unique_ptr<Index> index_open(const std::string& path, std::uint32_t sectionOffset,
                                  IndexErrorCallback onError, Status* why) {
    auto source = open_file_source(path);
    if (!source) {
        Status status = Status::error("cannot open " + path, kIndexCannotOpen);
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
