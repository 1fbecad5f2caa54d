#pragma once
// The entry reader: positions itself at an entry of a book's text section
// and hands over the entry's text records (token numbers) one by one.
//
// Reading entry n:
//     int32_t rec = text_seek_entry(reader, n);
//     while (rec >= 0) {
//         std::span<const std::uint8_t> bytes = reader.record_bytes(rec);
//         ...
//         rec = text_next_record(reader);
//     }
// A negative value ends the entry: -4 when it has ended normally (also the
// first value of an entry with no text), -1 on failure and on every call
// after the end.
//
// The reader holds one block and one block-index group record in memory.
// Reaching an entry reads at most one group record and the block the entry
// begins in; reading the next entry in order continues where the previous
// one ended and reads nothing again. Everything structural is checked at
// open; a block or group record that decodes badly later marks the reader
// damaged, and every read after that returns -1. Decoding badly means: a
// symbol that is neither the separator nor below the token count (so every
// token number handed out indexes the token table), or group elements that
// never pass the entry, lead past the last block, or lead to a block that
// starts after the entry. A failed read of the source gives -1 for that
// call only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bookdata/byte_source.h"
#include "bookdata/huffman.h"
#include "bookdata/status.h"

namespace quillon {

inline constexpr std::uint32_t kTextContainerMagic = 0x76232828;
inline constexpr std::uint32_t kBlockIndexMagic = 0x00112233;
// Values of the records: a token number (>= 0), or one of these.
inline constexpr std::int32_t kRecordEnd = -4;
inline constexpr std::int32_t kRecordNone = -1;

struct TokenSpan {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
};

// The section's token table: token t is chars[ends[t] .. ends[t + 1]). The
// characters are the section's own bytes in place when the source keeps an
// image of them.
struct TokenTable {
    std::vector<std::uint16_t> ends;  // count() + 1 values, the first 0
    std::span<const std::uint8_t> chars;

    std::size_t count() const { return ends.empty() ? 0 : ends.size() - 1; }
};

// Start and length of token t's bytes; {0, 0} for a number outside the
// table (the reader never hands such a number out).
TokenSpan token_bytes(const TokenTable& table, std::int32_t t);

class EntryReader {
  public:
    // Number of entries the container holds.
    std::int32_t entry_count() const { return entryCount_; }
    bool has_separator() const { return separator_ >= 0; }
    const TokenTable& tokens() const { return tokens_; }
    // The bytes of token `t`; empty for a number outside the table. Valid as
    // long as the reader.
    std::span<const std::uint8_t> record_bytes(std::int32_t t) const;

    std::int32_t seek_entry(std::int32_t n);
    std::int32_t next_record();
    std::int32_t current_record() const { return lastRecord_; }

    // Set once a block or group record turned out to be damaged.
    bool damaged() const { return damaged_; }
    // What has been read from the source since opening (tests check the
    // reading constraints with these).
    std::uint64_t block_reads() const { return blockReads_; }
    std::uint64_t group_reads() const { return groupReads_; }

  private:
    friend Result<std::unique_ptr<EntryReader>> text_open(std::shared_ptr<ByteSource> source,
                                                          std::uint64_t textOffset, bool swapped);
    EntryReader() = default;

    struct Located {
        std::int64_t block = 0;
        std::int64_t start = 0;  // the block's start number
    };
    // 1 found, 0 the group record could not be read, -1 it is damaged.
    int find_block(std::int32_t n, Located& out);
    bool load_block(std::int64_t block);
    // One symbol of the current block; false at its padding or end.
    bool decode_symbol(std::uint32_t& symbol);
    void build_fast_table();
    // Next symbol of the stream: a token number, kRecordEnd for a separator
    // (or the end of the data with a separator symbol), kRecordNone on
    // failure or the end of the data without one.
    std::int32_t read_symbol();
    std::int32_t fail();
    std::int32_t checked(std::int32_t record);

    std::shared_ptr<ByteSource> source_;
    TokenTable tokens_;
    std::vector<std::uint8_t> ownedChars_;  // the token characters when not in place
    CodeTable code_;
    // Codes of up to kFastBits bits by their first kFastBits bits: the
    // symbol in the high bits, the length in the low 6 (0: a longer code).
    static constexpr int kFastBits = 12;
    std::vector<std::uint32_t> fast_;

    // Container header, with the data offset made absolute.
    std::uint64_t dataStart_ = 0;
    std::uint64_t blockIndexStart_ = 0;
    std::int32_t entryCount_ = 0;
    std::uint32_t blockCount_ = 0;
    std::uint32_t blockSize_ = 0;
    std::int32_t separator_ = -1;

    // Block index record 0 and the current group.
    std::uint32_t indexEntryCount_ = 0;
    std::uint32_t recordSize_ = 0;
    std::uint32_t groupSize_ = 0;
    std::uint32_t elementWidth_ = 0;
    std::int64_t currentGroup_ = -1;
    std::vector<std::uint8_t> ownedGroup_;
    std::span<const std::uint8_t> groupRecord_;

    // The current block (in place, or read into ownedBlock_) and the
    // position in the stream.
    std::vector<std::uint8_t> ownedBlock_;
    std::span<const std::uint8_t> block_;
    std::int64_t currentBlock_ = -1;
    std::uint64_t bitPos_ = 0;
    bool atEnd_ = false;         // the stream's end has been reached
    std::int64_t entry_ = -1;    // entry whose text the position is in
    bool atEntryStart_ = false;  // nothing of `entry_` read after its start
    std::int32_t lastRecord_ = kRecordNone;

    bool damaged_ = false;
    std::uint64_t blockReads_ = 0;
    std::uint64_t groupReads_ = 0;
};

// Opens the text section at `textOffset` of a book. `swapped` is the book's
// byte-order flag: the section's leading fields and token table are then
// big-endian. The container itself is always big-endian. Fails (code -2)
// when anything structural does not hold; the message names it.
Result<std::unique_ptr<EntryReader>> text_open(std::shared_ptr<ByteSource> source,
                                               std::uint64_t textOffset, bool swapped);
// As above for a book file; code -3 when it cannot be opened.
Result<std::unique_ptr<EntryReader>> text_open(const std::string& path, std::uint64_t textOffset,
                                               bool swapped);
inline void text_close(std::unique_ptr<EntryReader>& reader) {
    reader.reset();
}

inline std::int32_t text_seek_entry(EntryReader& reader, std::int32_t n) {
    return reader.seek_entry(n);
}
inline std::int32_t text_next_record(EntryReader& reader) {
    return reader.next_record();
}
inline std::int32_t text_current_record(const EntryReader& reader) {
    return reader.current_record();
}

}  // namespace quillon
