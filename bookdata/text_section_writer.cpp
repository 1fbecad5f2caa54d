// Writes a book's text section.
//
// Section (little-endian; big-endian with the other byte order):
//   0      u32        X, offset of the text container from the section start
//   4      u16        Z, bytes of token characters
//   6      u16        n, number of tokens
//   8      n x u16    end of each token within the token characters
//   8+2n   Z bytes    token characters
// Text container at X (always big-endian), offsets from its start:
//   0      u32 x 8    magic 0x76232828, data offset, code table offset,
//                     block index offset, entry count, block count,
//                     block size, separator symbol (-1: one symbol per entry)
//   32     u32 L, L x u32 counts of codes of length 1..L   (code table)
//   ...    R-byte records: record 0 = magic 0x00112233, entry count, 0, R,
//          G, W; record g+1 = first block B0 (u32), elements e[0], e[1], ...
//          (W = 1: u8; W = 2: signed big-endian u16), unused elements 0
//   ...    blocks of block-size bytes: whole codes, MSB first, padded with 1s
//
// Symbols are numbered in code order, and a symbol other than the separator
// is the token of that number. With a separator the separator's own number
// holds an empty token that is never used. A block takes at most as many
// entry starts (separators, or symbols without a separator) as an element
// can count, so every element is in range; none is ever negative.

#include "bookdata/text_section_writer.h"

#include <algorithm>
#include <numeric>

#include "bookdata/byte_writer.h"
#include "bookdata/huffman.h"
#include "bookdata/parallel_for.h"
#include "bookdata/text_vocabulary.h"

namespace quillon {
namespace {

constexpr std::size_t kTableLimit = 65535;
constexpr std::uint32_t kMaxBlockSize = 1u << 24;

Status limit_error(const std::string& what) {
    return Status::error("text section: " + what);
}

// Appends codes to fixed-size blocks, padding each block with 1 bits.
class BlockWriter {
  public:
    BlockWriter(std::vector<std::uint8_t>& out, std::uint32_t blockSize)
        : out_(out), blockBits_(std::uint64_t{blockSize} * 8), blockSize_(blockSize) {}

    std::uint64_t blocks() const { return blocks_; }
    // Bits free in the current block; 0 when there is no open block.
    std::uint64_t room() const { return open_ ? blockBits_ - used_ : 0; }

    void new_block() {
        finish();
        ++blocks_;
        used_ = 0;
        open_ = true;
    }

    // REQUIRES: room() >= c.length. Whole codes gather in `acc_` and leave
    // it four bytes at a time; a code is at most 24 bits, so fewer than 32
    // bits wait and `acc_` never holds more than 56.
    void put(CodeWord c) {
        acc_ = (acc_ << c.length) | c.bits;
        accBits_ += c.length;
        used_ += static_cast<std::uint64_t>(c.length);
        if (accBits_ >= 32) {
            accBits_ -= 32;
            const auto v = static_cast<std::uint32_t>(acc_ >> accBits_);
            const std::uint8_t b[4] = {
                static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
            out_.insert(out_.end(), b, b + 4);
        }
    }

    void finish() {
        if (!open_)
            return;
        while (accBits_ >= 8) {
            accBits_ -= 8;
            out_.push_back(static_cast<std::uint8_t>(acc_ >> accBits_));
        }
        if (accBits_ > 0) {
            out_.push_back(
                static_cast<std::uint8_t>((acc_ << (8 - accBits_)) | (0xFFu >> accBits_)));
            accBits_ = 0;
        }
        out_.insert(out_.end(), blockSize_ - (used_ + 7) / 8, 0xFF);
        open_ = false;
    }

  private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t blockBits_;
    std::uint32_t blockSize_;
    std::uint64_t blocks_ = 0;
    std::uint64_t used_ = 0;
    bool open_ = false;
    std::uint64_t acc_ = 0;
    int accBits_ = 0;
};

// Lets the texts go. They were made on many threads, and each thread's
// heap takes its own back faster than one thread could free them all.
void release_texts(std::vector<std::string>& texts) {
    constexpr std::size_t kRun = 4096;
    parallel_for((texts.size() + kRun - 1) / kRun, worker_threads(texts.size() / (4 * kRun), 16),
                 [&](std::size_t run) {
                     for (std::size_t i = run * kRun; i < std::min(texts.size(), (run + 1) * kRun);
                          ++i)
                         std::string().swap(texts[i]);
                 });
    std::vector<std::string>().swap(texts);
}

// One token per distinct entry text, for a container without a separator.
Result<TokenizedTexts> whole_text_tokens(const std::vector<std::string>& texts) {
    TokenizedTexts out;
    for (int b = 0; b < 256; ++b)
        out.tokens.emplace_back(1, static_cast<char>(b));
    std::vector<std::uint32_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return texts[a] < texts[b]; });
    std::vector<std::uint32_t> id(texts.size());
    std::size_t bytes = 256;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::string& t = texts[order[i]];
        if (t.size() == 1) {
            id[order[i]] = static_cast<std::uint8_t>(t[0]);
        } else if (i > 0 && texts[order[i - 1]] == t) {
            id[order[i]] = id[order[i - 1]];
        } else {
            id[order[i]] = static_cast<std::uint32_t>(out.tokens.size());
            out.tokens.push_back(t);
            bytes += t.size();
        }
    }
    if (out.tokens.size() > kTableLimit || bytes > kTableLimit)
        return limit_error("without a separator symbol every entry text is one token; these " +
                           std::to_string(out.tokens.size()) + " tokens of " +
                           std::to_string(bytes) + " bytes exceed 65,535");
    out.items.assign(id.begin(), id.end());
    out.entryEnds.resize(texts.size());
    std::iota(out.entryEnds.begin(), out.entryEnds.end(), std::size_t{1});
    return out;
}

}  // namespace

Result<std::vector<std::uint8_t>> write_text_section(std::vector<std::string> entryTexts,
                                                     const TextWriterOptions& options) {
    const bool withSeparator = options.separatorSymbol;
    const std::uint32_t blockSize = options.blockSize;
    const std::uint32_t groupSize = options.groupSize;
    const int width = options.elementWidth;
    if (blockSize == 0 || blockSize > kMaxBlockSize)
        return limit_error("block size " + std::to_string(blockSize) + " is outside 1 to " +
                           std::to_string(kMaxBlockSize));
    if (groupSize == 0)
        return limit_error("group size must be at least 1");
    if (width != 1 && width != 2)
        return limit_error("element width must be 1 or 2");
    if (entryTexts.size() > 0x7FFFFFFFu)
        return limit_error("too many entries");

    // Tokens, with the separator as one more item after them.
    TokenizedTexts tt;
    if (withSeparator) {
        tt = tokenize_texts(entryTexts, kTableLimit - 1, kTableLimit);
    } else {
        Result<TokenizedTexts> whole = whole_text_tokens(entryTexts);
        if (!whole)
            return whole.status();
        tt = std::move(whole.value());
    }
    // From here on only the tokens are written.
    const std::size_t entryCount = entryTexts.size();
    release_texts(entryTexts);
    if (options.textsReleased)
        options.textsReleased();
    const std::size_t tokenItems = tt.tokens.size();
    const std::size_t items = tokenItems + (withSeparator ? 1 : 0);
    std::vector<std::uint64_t> freq(items, 0);
    for (std::uint32_t id : tt.items)
        ++freq[id];
    if (withSeparator)
        freq[tokenItems] = entryCount;

    // Code lengths, then symbol numbers in code order: shorter codes first,
    // items without a code last.
    std::vector<int> itemLength = entryCount == 0 ? std::vector<int>(items, 0)
                                                  : build_code_lengths(freq, kMaxCodeLengthWritten);
    std::vector<std::uint32_t> order(items);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int la = itemLength[a] == 0 ? 1000 : itemLength[a];
        const int lb = itemLength[b] == 0 ? 1000 : itemLength[b];
        return la < lb;
    });
    std::vector<std::uint32_t> symbolOf(items);
    std::vector<int> symbolLength(items);
    for (std::uint32_t s = 0; s < items; ++s) {
        symbolOf[order[s]] = s;
        symbolLength[s] = itemLength[order[s]];
    }
    std::vector<CodeWord> codes = assign_canonical_codes(symbolLength);
    std::vector<std::uint32_t> counts = counts_of_lengths(symbolLength);
    if (counts.empty())
        counts.push_back(0);  // a code table needs a length even with no codes
    const int maxLength = static_cast<int>(counts.size());
    if (std::uint64_t{blockSize} * 8 < static_cast<std::uint64_t>(maxLength))
        return limit_error("block size " + std::to_string(blockSize) +
                           " is too small for a code of " + std::to_string(maxLength) + " bits");
    const std::int32_t separator =
        withSeparator ? static_cast<std::int32_t>(symbolOf[tokenItems]) : -1;

    // The token table in symbol order.
    ByteWriter section;
    std::vector<std::uint8_t> chars;
    std::vector<std::uint16_t> ends;
    for (std::uint32_t s = 0; s < items; ++s) {
        if (order[s] < tokenItems) {
            const std::string& t = tt.tokens[order[s]];
            chars.insert(chars.end(), t.begin(), t.end());
        }
        if (chars.size() > kTableLimit)
            return limit_error("token characters exceed 65,535 bytes");
        ends.push_back(static_cast<std::uint16_t>(chars.size()));
    }
    if (ends.size() > kTableLimit)
        return limit_error("more than 65,535 tokens");

    // Blocks: each entry starts where its separator (or its one symbol) is
    // written; a block takes at most `maxStarts` of them.
    const std::uint64_t maxStarts = width == 1 ? 0xFF : 0x7FFF;
    // The code of each item, and room for the bits they take (and each
    // block's padding), reserved ahead.
    std::vector<CodeWord> itemCode(items);
    std::uint64_t bits = 0;
    for (std::uint32_t it = 0; it < items; ++it) {
        itemCode[it] = codes[symbolOf[it]];
        bits += freq[it] * static_cast<std::uint64_t>(itemCode[it].length);
    }
    std::vector<std::uint8_t> data;
    const std::uint64_t bytes = bits / 8 + 1;
    data.reserve(bytes + (bytes / blockSize + 1) * std::min<std::uint64_t>(blockSize, 64));
    std::vector<std::uint64_t> blockStart;  // starts before each block
    BlockWriter blocks(data, blockSize);
    std::uint64_t starts = 0, startsInBlock = 0;
    auto put = [&](const CodeWord c, bool isStart) {
        if (blocks.room() < static_cast<std::uint64_t>(c.length) ||
            (isStart && startsInBlock == maxStarts)) {
            blocks.new_block();
            blockStart.push_back(starts);
            startsInBlock = 0;
        }
        blocks.put(c);
        if (isStart) {
            ++starts;
            ++startsInBlock;
        }
    };
    std::size_t item = 0;
    for (std::size_t e = 0; e < entryCount; ++e) {
        if (withSeparator)
            put(itemCode[tokenItems], true);
        for (bool first = true; item < tt.entryEnds[e]; ++item, first = false)
            put(itemCode[tt.items[item]], !withSeparator && first);
    }
    blocks.finish();
    const std::uint64_t blockCount = blocks.blocks();
    if (blockCount > 0xFFFFFFFFu)
        return limit_error("more blocks than a container can count");

    // Block index: group g's record starts at the last block whose start is
    // at most g*G and runs on to the block after the one holding entry
    // g*G + G - 1 (a block past the last counts all entries as started).
    const std::uint64_t entries = entryCount;
    const std::uint64_t groups = (entries + groupSize - 1) / groupSize;
    auto start_of = [&](std::uint64_t b) { return b < blockCount ? blockStart[b] : entries; };
    auto block_of = [&](std::uint64_t n) {
        return static_cast<std::uint64_t>(
                   std::upper_bound(blockStart.begin(), blockStart.end(), n) - blockStart.begin()) -
               1;
    };
    std::vector<std::vector<std::int64_t>> groupElements(groups);
    std::vector<std::uint32_t> groupFirst(groups);
    std::size_t maxElements = 2;
    for (std::uint64_t g = 0; g < groups; ++g) {
        const std::uint64_t first = g * groupSize;
        const std::uint64_t last = std::min(first + groupSize, entries) - 1;
        const std::uint64_t b0 = block_of(first), bLast = block_of(last);
        std::vector<std::int64_t>& el = groupElements[g];
        el.push_back(static_cast<std::int64_t>(first - start_of(b0)));
        std::uint64_t prev = first;
        for (std::uint64_t b = b0 + 1; b <= bLast + 1; ++b) {
            el.push_back(static_cast<std::int64_t>(start_of(b) - prev));
            prev = start_of(b);
        }
        groupFirst[g] = static_cast<std::uint32_t>(b0);
        maxElements = std::max(maxElements, el.size());
    }
    const std::uint64_t recordSize =
        std::max<std::uint64_t>(24, 4 + static_cast<std::uint64_t>(width) * maxElements);
    if (recordSize > (1u << 20))
        return limit_error("a block-index group spans too many blocks; use a smaller group size");

    // The leading fields and token table, then the container in the same
    // buffer, so that the coded data is copied once.
    const bool swap = options.otherByteOrder;
    auto u16 = [&](std::uint16_t v) { swap ? section.u16be(v) : section.u16le(v); };
    const std::uint32_t containerOffset =
        static_cast<std::uint32_t>(8 + 2 * ends.size() + chars.size());
    const std::uint64_t codeAt = 32;
    const std::uint64_t indexAt = codeAt + 4 + 4 * counts.size();
    const std::uint64_t dataAt = indexAt + (groups + 1) * recordSize;
    if (dataAt + data.size() > 0xFFFFFFFFu)
        return limit_error("the text container exceeds 4 GB");
    section.bytes().reserve(containerOffset + dataAt + data.size());
    if (swap)
        section.u32be(containerOffset);
    else
        section.u32le(containerOffset);
    u16(static_cast<std::uint16_t>(chars.size()));
    u16(static_cast<std::uint16_t>(ends.size()));
    for (std::uint16_t e : ends)
        u16(e);
    section.raw(chars);

    ByteWriter& c = section;
    c.u32be(0x76232828);
    c.u32be(static_cast<std::uint32_t>(dataAt));
    c.u32be(static_cast<std::uint32_t>(codeAt));
    c.u32be(static_cast<std::uint32_t>(indexAt));
    c.u32be(static_cast<std::uint32_t>(entries));
    c.u32be(static_cast<std::uint32_t>(blockCount));
    c.u32be(blockSize);
    c.u32be(static_cast<std::uint32_t>(separator));
    c.u32be(static_cast<std::uint32_t>(maxLength));
    for (std::uint32_t n : counts)
        c.u32be(n);
    // Sizes from the container's start.
    auto pad_to = [&](std::uint64_t size) { c.bytes().resize(containerOffset + size, 0); };
    c.u32be(0x00112233);
    c.u32be(static_cast<std::uint32_t>(entries));
    c.u32be(0);
    c.u32be(static_cast<std::uint32_t>(recordSize));
    c.u32be(groupSize);
    c.u32be(static_cast<std::uint32_t>(width));
    pad_to(indexAt + recordSize);
    for (std::uint64_t g = 0; g < groups; ++g) {
        c.u32be(groupFirst[g]);
        for (std::int64_t e : groupElements[g]) {
            if (width == 1)
                c.u8(static_cast<std::uint8_t>(e));
            else
                c.u16be(static_cast<std::uint16_t>(e));
        }
        pad_to(indexAt + (g + 2) * recordSize);
    }
    c.raw(data);
    return std::move(section.bytes());
}

}  // namespace quillon
