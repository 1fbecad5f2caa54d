/*
 * Exercises the text section from both the reading and the writing side. Image lays out a
 * five-entry section by hand, so the reader is checked against known bits independently of the
 * writer; later tests send texts through write_text_section and text_open and compare. The damage
 * tests cut, flip or starve a small written section and ask that reading ends in an orderly way.
 * An EntryReader keeps a position, so text_next_record depends on the seek before it, and damage
 * once found stays reported. The last test checks Huffman code lengths on their own.
 */
#include "bookdata/text_section.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "bookdata/byte_writer.h"
#include "bookdata/huffman.h"
#include "bookdata/text_section_writer.h"
#include "bookdata/text_vocabulary.h"

namespace quillon {
namespace {

// Bytes before the section in the test "files", so offsets are exercised.
constexpr std::size_t kLead = 5;

// The filler is non-zero, so a reader that forgets to add the section's offset meets 0xEE bytes
// instead of plausible zeros.
std::shared_ptr<ByteSource> file_with(const std::vector<std::uint8_t>& section) {
    std::vector<std::uint8_t> file(kLead, 0xEE);
    file.insert(file.end(), section.begin(), section.end());
    return std::make_shared<MemorySource>(std::move(file));
}

// Reads entry n through the reader: its text and the values that end it.
struct Read {
    std::string text;
    std::vector<std::int32_t> tail;  // the negative values after the records
};

// Seeks entry n and joins its records until a negative value comes. That value and the result of
// one further step go into tail, so a sound entry leaves {kRecordEnd, kRecordNone}. The guard ends
// the loop if a faulty reader never stops.
Read read_entry(EntryReader& r, std::int32_t n) {
    Read out;
    std::int32_t rec = text_seek_entry(r, n);
    for (int guard = 0; rec >= 0 && guard < 100000; ++guard) {
        EXPECT_LT(static_cast<std::size_t>(rec), r.tokens().count());
        auto bytes = r.record_bytes(rec);
        out.text.append(bytes.begin(), bytes.end());
        rec = text_next_record(r);
    }
    out.tail.push_back(rec);
    // Asking for the current record must repeat the ending value without moving on.
    EXPECT_EQ(text_current_record(r), rec);
    out.tail.push_back(text_next_record(r));
    return out;
}

// --- Hand-made container --------------------------------------------------
//
// Code (L = 3): symbol 0 = 0, symbol 1 = 10, symbol 2 = 110; 111 unused.
// Tokens: 0 "x", 1 "yy", 2 unused (the separator's number). Blocks of one
// byte:
//   block 0  110 0 10 11         S x yy | pad       entry 0 = x yy
//   block 1  110 110 0 1         S S x | pad        entry 1 empty, 2 = x..
//   block 2  10 110 10 1         yy S yy | pad      .. yy; entry 3 = yy..
//   block 3  0 0 110 111         x x S | pad        .. x x; entry 4's S last
//   block 4  10 0 11111          yy x | pad         entry 4 = yy x
// Start numbers: 0, 1, 3, 4, 5.
const std::vector<std::uint8_t> kBlocks = {0xCB, 0xD9, 0xB5, 0x37, 0x9F};
const std::vector<std::string> kEntries = {"xyy", "", "xyy", "yyxx", "yyx"};

// Describes a section field by field. The defaults make the sound container drawn above; a test
// changes the fields it cares about and bytes() lays the result out without checking it, which is
// how broken sections are made.
struct Image {
    bool swapped = false;
    std::uint32_t magic = kTextContainerMagic;
    std::uint32_t indexMagic = kBlockIndexMagic;
    // Running end offsets into chars: token 0 is [0, 1) "x", token 1 is [1, 3) "yy" and token 2 is
    // [3, 3), empty.
    std::vector<std::uint16_t> ends = {1, 3, 3};
    std::string chars = "xyy";
    std::uint16_t z = 3;
    // Number of codes of each length, starting at length 1: one code each of 1, 2 and 3 bits.
    std::vector<std::uint32_t> counts = {1, 1, 1};
    std::uint32_t entries = 5;
    // The entry count is stored both in the container header and in the block index; separate
    // fields let a test make them disagree.
    std::uint32_t indexEntries = 5;
    std::uint32_t blockCount = 5;
    std::uint32_t blockSize = 1;
    // The symbol that starts an entry, or -1 when there is none and each symbol is an entry of its
    // own.
    std::int32_t separator = 2;
    std::vector<std::uint8_t> blocks = kBlocks;
    std::uint32_t recordSize = 24;
    // With groups of 2, the records describe entries 0-1, 2-3 and 4. In a record whose first entry
    // is g, the first block has start number g - e[0], the next g + e[1], and later elements add
    // on. The second record has g = 2, first block 1 and elements 1, 1, 1: block 1 starts at 2 - 1
    // = 1, block 2 at 2 + 1 = 3 and block 3 at 3 + 1 = 4.
    std::uint32_t groupSize = 2;
    std::uint32_t width = 2;
    // first block and elements of each group record
    std::vector<std::pair<std::uint32_t, std::vector<int>>> groups = {
        {0, {0, 1, 2}}, {1, {1, 1, 1}}, {3, {0, 1}}};
    std::size_t extraGroups = 0;  // records missing from the end

    // Builds the container first and the token table second, because the table is put in front but
    // does not depend on the container. Only the token table follows swapped; the container is
    // big-endian either way.
    std::vector<std::uint8_t> bytes() const {
        ByteWriter c;
        // The header before the code table is eight 32-bit fields, 32 bytes.
        const std::uint32_t codeAt = 32;
        const std::uint32_t indexAt = codeAt + 4 + 4 * static_cast<std::uint32_t>(counts.size());
        // The index header takes one record-sized slot ahead of the group records, hence the + 1.
        // By default the index is at 32 + 4 + 12 = 48 and the blocks at 48 + 24 * 4 = 144. Extra
        // groups are subtracted here as well as in the loop below, so the blocks directly follow
        // the records that are written.
        const std::uint32_t dataAt =
            indexAt + recordSize * static_cast<std::uint32_t>(groups.size() + 1 - extraGroups);
        for (std::uint32_t v : {magic, dataAt, codeAt, indexAt, entries, blockCount, blockSize,
                                static_cast<std::uint32_t>(separator)})
            c.u32be(v);
        c.u32be(static_cast<std::uint32_t>(counts.size()));
        for (std::uint32_t n : counts)
            c.u32be(n);
        for (std::uint32_t v : {indexMagic, indexEntries, 0u, recordSize, groupSize, width})
            c.u32be(v);
        // The six header fields fill 24 bytes, exactly one default record; a larger record size
        // would be padded with zeros.
        c.bytes().resize(indexAt + recordSize, 0);
        for (std::size_t g = 0; g + extraGroups < groups.size(); ++g) {
            c.u32be(groups[g].first);
            for (int e : groups[g].second)
                width == 1 ? c.u8(static_cast<std::uint8_t>(e))
                           : c.u16be(static_cast<std::uint16_t>(e));
            // Pads the record to its full size, so record g begins at indexAt + recordSize * (g +
            // 1) however many elements it has.
            c.bytes().resize(indexAt + recordSize * (g + 2), 0);
        }
        c.raw(blocks);

        ByteWriter s;
        // Length of the token table including this field: 4 bytes for it, 2 for Z, 2 for the token
        // count, then the ends and the characters. The default is 8 + 6 + 3 = 17, which is where
        // the container begins.
        const auto x = static_cast<std::uint32_t>(8 + 2 * ends.size() + chars.size());
        swapped ? s.u32be(x) : s.u32le(x);
        auto u16 = [&](std::uint16_t v) { swapped ? s.u16be(v) : s.u16le(v); };
        u16(z);
        u16(static_cast<std::uint16_t>(ends.size()));
        for (std::uint16_t e : ends)
            u16(e);
        s.raw(chars);
        s.raw(c.bytes());
        return s.bytes();
    }
};

// Opens an image that is expected to be sound. A refusal is recorded as a failure and gives null,
// so callers assert the pointer before using it.
std::unique_ptr<EntryReader> open_image(const Image& im) {
    auto r = text_open(file_with(im.bytes()), kLead, im.swapped);
    EXPECT_TRUE(r.is_ok()) << r.status().message();
    return r ? std::move(r.value()) : nullptr;
}

TEST(TextSectionImage, ReadsEveryEntryInAnyOrder) {
    for (bool swapped : {false, true}) {
        Image im;
        im.swapped = swapped;
        auto r = open_image(im);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->entry_count(), 5);
        // Goes forwards, backwards and to the same entry twice, so a seek may not rely on where
        // the last one stopped.
        for (std::int32_t n : {4, 0, 2, 1, 3, 3, 0, 4}) {
            Read got = read_entry(*r, n);
            EXPECT_EQ(got.text, kEntries[static_cast<std::size_t>(n)]) << n;
            EXPECT_EQ(got.tail, (std::vector<std::int32_t>{kRecordEnd, kRecordNone})) << n;
        }
        EXPECT_FALSE(r->damaged());
    }
}

TEST(TextSectionImage, CornersOfTheStream) {
    Image im;
    auto r = open_image(im);
    ASSERT_TRUE(r);
    // An entry with no tokens: -4 at once, then -1.
    EXPECT_EQ(text_seek_entry(*r, 1), kRecordEnd);
    EXPECT_EQ(text_next_record(*r), kRecordNone);
    // Entry 4's separator is the last code of block 3: its first token is
    // the first symbol of block 4.
    const auto before = r->block_reads();
    // The reader stood near the start of the stream, so it has to load block 3 for the separator
    // and block 4 for the token.
    EXPECT_EQ(text_seek_entry(*r, 4), 1);  // "yy"
    EXPECT_EQ(r->block_reads() - before, 2u);
    EXPECT_EQ(text_next_record(*r), 0);
    // The last entry ends at the end of the last block.
    EXPECT_EQ(text_next_record(*r), kRecordEnd);
    EXPECT_EQ(text_next_record(*r), kRecordNone);
    // Out of range.
    EXPECT_EQ(text_seek_entry(*r, 5), kRecordNone);
    // Numbers outside the book are a caller's question with no answer, not damage: the flag
    // checked below stays clear.
    EXPECT_EQ(text_seek_entry(*r, -1), kRecordNone);
    EXPECT_EQ(text_current_record(*r), kRecordNone);
    EXPECT_FALSE(r->damaged());
}

TEST(TextSectionImage, ReadingOnContinuesWithoutRereading) {
    Image im;
    auto r = open_image(im);
    ASSERT_TRUE(r);
    for (std::int32_t n = 0; n < 5; ++n)
        EXPECT_EQ(read_entry(*r, n).text, kEntries[static_cast<std::size_t>(n)]);
    // There are five blocks, so none was loaded twice although four of the five entries'
    // boundaries fall inside a block.
    EXPECT_EQ(r->block_reads(), 5u);
    EXPECT_EQ(r->group_reads(), 1u);  // only the first seek looks a group up
}

TEST(TextSectionImage, NegativeElementOfWidthTwo) {
    // Group size 3: group 1 (entries 3 and 4) starts at block 3, whose start
    // number 4 lies beyond 3; e[0] = 0xFFFF is -1. Entry 4 is found through
    // it; entry 3 is not in the blocks the record describes.
    Image im;
    im.groupSize = 3;
    // For the second record g = 3: block 3 starts at 3 + 1 = 4 and block 4 at 3 + 2 = 5, which
    // places entry 4 in block 3. Entry 3 begins in block 2, before the first block this record
    // names.
    im.groups = {{0, {0, 1, 2, 1}}, {3, {0xFFFF, 2}}};
    auto r = open_image(im);
    ASSERT_TRUE(r);
    EXPECT_EQ(read_entry(*r, 2).text, "xyy");
    EXPECT_EQ(read_entry(*r, 4).text, "yyx");
    EXPECT_EQ(text_seek_entry(*r, 3), kRecordNone);
    EXPECT_TRUE(r->damaged());
    EXPECT_EQ(text_seek_entry(*r, 0), kRecordNone);  // damage is sticky
}

TEST(TextSectionImage, ElementWidthOne) {
    Image im;
    // The default elements are all 2 or less, so they fit in one byte unchanged; only the spacing
    // inside the records differs.
    im.width = 1;
    auto r = open_image(im);
    ASSERT_TRUE(r);
    for (std::int32_t n : {3, 1, 4, 0, 2})
        EXPECT_EQ(read_entry(*r, n).text, kEntries[static_cast<std::size_t>(n)]);
}

TEST(TextSectionImage, WithoutSeparatorEntryKIsTheKthSymbol) {
    // Symbols 0 "x", 1 "yy", 2 "" (tokens 0..2); blocks as above read as
    // plain symbols: 2 0 1 | 2 2 0 | 1 2 1 | 0 0 2 | 1 0.
    Image im;
    im.separator = -1;
    // The blocks hold 3 + 3 + 3 + 3 + 2 = 14 symbols, and each is now an entry.
    im.entries = im.indexEntries = 14;
    im.groupSize = 4;
    // The blocks start at entries 0, 3, 6, 9 and 12. The second record has g = 4 and first block
    // 1, so e[0] = 4 - 3 = 1, e[1] = 6 - 4 = 2 and e[2] = 9 - 6 = 3.
    im.groups = {{0, {0, 3, 3}}, {1, {1, 2, 3}}, {2, {2, 1, 3}}, {4, {0, 2}}};
    const std::vector<std::string> want = {"", "x",  "yy", "",  "", "x",  "yy",
                                           "", "yy", "x",  "x", "", "yy", "x"};
    auto r = open_image(im);
    ASSERT_TRUE(r);
    // A run in order is followed by a repeat and jumps back, covering both reading on and seeking
    // afresh.
    for (std::int32_t n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13, 7, 2, 12, 0}) {
        Read got = read_entry(*r, n);
        EXPECT_EQ(got.text, want[static_cast<std::size_t>(n)]) << n;
        // One record, then -4, then -1; never the following entries' symbols.
        EXPECT_EQ(got.tail, (std::vector<std::int32_t>{kRecordEnd, kRecordNone})) << n;
    }
    EXPECT_EQ(text_seek_entry(*r, 14), kRecordNone);
}

TEST(TextSectionImage, SymbolBeyondTheTokenTableIsDamage) {
    // Only two tokens: symbol 2 is no token when there is no separator.
    Image im;
    im.separator = -1;
    im.entries = im.indexEntries = 14;
    im.groupSize = 4;
    im.groups = {{0, {0, 3, 3}}, {1, {1, 2, 3}}, {2, {2, 1, 3}}, {4, {0, 2}}};
    // Dropping the last end leaves tokens 0 and 1, while the code still has three symbols. Opening
    // succeeds; the mismatch only shows when symbol 2 is read.
    im.ends = {1, 3};
    auto r = open_image(im);
    ASSERT_TRUE(r);
    // Entries 12 and 13 are symbols 1 and 0, which have tokens. Entry 0 is symbol 2, and after it
    // even entry 12, which worked before, is refused.
    EXPECT_EQ(text_seek_entry(*r, 12), 1);
    EXPECT_EQ(text_seek_entry(*r, 13), 0);
    EXPECT_EQ(text_seek_entry(*r, 0), kRecordNone);
    EXPECT_TRUE(r->damaged());
    EXPECT_EQ(text_seek_entry(*r, 12), kRecordNone);
}

struct Broken {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*mutate)(Image&);
};

TEST(TextSectionImage, OpenRefusesBrokenStructure) {
    // The limits being crossed come from the default image: Z is 3, the code has symbols 0 to 2,
    // there are five one-byte blocks, and both entry counts are 5.
    const Broken cases[] = {
        {"container magic", [](Image& im) { im.magic = 0x76232829; }},
        {"block index magic", [](Image& im) { im.indexMagic = 0x00112234; }},
        {"token end descends",
         [](Image& im) {
             im.ends = {2, 1, 3};
         }},
        {"token end past Z",
         [](Image& im) {
             im.ends = {1, 3, 4};
         }},
        {"Z past the file", [](Image& im) { im.z = 60000; }},
        {"code length 0", [](Image& im) { im.counts = {}; }},
        {"code length 33", [](Image& im) { im.counts.assign(33, 0); }},
        {"over-full code",
         [](Image& im) {
             // One code of 1 bit, two of 2 and one of 3 would take 1/2 + 2/4 + 1/8 of the code
             // space, more than the whole.
             im.counts = {1, 2, 1};
         }},
        {"three codes of length 1", [](Image& im) { im.counts = {3}; }},
        {"separator without code", [](Image& im) { im.separator = 3; }},
        {"block size 0", [](Image& im) { im.blockSize = 0; }},
        {"blocks past the file", [](Image& im) { im.blockCount = 6; }},
        {"huge block size", [](Image& im) { im.blockSize = 0x40000000; }},
        {"element width 3", [](Image& im) { im.width = 3; }},
        {"group size 0", [](Image& im) { im.groupSize = 0; }},
        {"record size 20", [](Image& im) { im.recordSize = 20; }},
        {"group records past the file",
         [](Image& im) {
             // The index still announces 5 entries in groups of 2, so it needs three records and
             // only two are there. Removing the blocks and setting the header's entry count to 0
             // keeps those checks from refusing the section for another reason.
             im.extraGroups = 1;
             im.blocks.clear();
             im.blockCount = 0;
             im.entries = 0;
         }},
        {"index covers fewer entries", [](Image& im) { im.indexEntries = 4; }},
        {"entry count not a 32-bit entry number", [](Image& im) { im.entries = 0x80000000u; }},
    };
    for (const Broken& c : cases) {
        // A fresh image per case, so one mutation can't carry over into the next.
        Image im;
        c.mutate(im);
        auto r = text_open(file_with(im.bytes()), kLead, false);
        EXPECT_FALSE(r.is_ok()) << c.name;
        if (!r) {
            EXPECT_EQ(r.status().code(), StatusCode::BadFormat) << c.name;
        }
    }
    // A file that can't be opened is told apart from one with bad contents.
    EXPECT_EQ(text_open(std::string("/nonexistent/book.vlx"), 0, false).status().code(),
              StatusCode::CannotOpen);
}

// Token tables long enough to be read eight ends at a time, with the one
// wrong end anywhere among them, in either byte order: open names it.
TEST(TextSectionImage, OpenNamesTheFirstWrongTokenEnd) {
    // 16 ends make two full runs of eight; 21 leave five over, so a wrong end can also fall in the
    // remainder.
    for (auto [swapped, count] : {std::pair{false, 16}, {true, 16}, {false, 21}, {true, 21}}) {
        Image sound;
        sound.swapped = swapped;
        // The added ends all equal Z, which makes empty tokens and needs no more characters.
        sound.ends.resize(static_cast<std::size_t>(count), 3);
        ASSERT_NE(open_image(sound), nullptr) << swapped;
        // Starts at 2 because there the end before is already 3, so that 2 is a descent and 4 is
        // past Z.
        for (std::size_t at = 2; at < sound.ends.size(); ++at) {
            for (std::uint16_t wrong : {2, 4}) {
                // Below the end before it; or past Z from there on, which
                // descends nowhere.
                Image im = sound;
                im.ends[at] = wrong;
                // With a single 4 the next end, 3, would descend as well. Filling the rest with 4
                // leaves only the fault of passing Z, first met at this token.
                if (wrong == 4)
                    std::fill(im.ends.begin() + static_cast<std::ptrdiff_t>(at), im.ends.end(), 4);
                auto r = text_open(file_with(im.bytes()), kLead, swapped);
                ASSERT_FALSE(r.is_ok()) << count << " " << at << " " << wrong;
                EXPECT_NE(r.status().message().find("token " + std::to_string(at) + " ends at " +
                                                    std::to_string(wrong)),
                          std::string::npos)
                    << r.status().message();
            }
        }
    }
}

TEST(TextSectionImage, DamagedGroupRecordFailsSoftly) {
    // In the first case the starts run 0, 1, 1 and never get beyond entry 1. The second names
    // block 9 of five. In the third e[0] is -1, so block 0 would start at entry 1, after the entry
    // 0 it is meant to hold.
    const std::vector<
        std::pair<const char*, std::vector<std::pair<std::uint32_t, std::vector<int>>>>>
        cases = {
            {"elements never pass the entry", {{0, {0, 1, 0}}, {1, {1, 1, 1}}, {3, {0, 1}}}},
            {"first block past the end", {{0, {0, 1, 2}}, {9, {1, 1, 1}}, {3, {0, 1}}}},
            {"start beyond the entry", {{0, {0xFFFF, 1, 2}}, {1, {1, 1, 1}}, {3, {0, 1}}}},
        };
    for (const auto& [name, groups] : cases) {
        Image im;
        im.groups = groups;
        auto r = open_image(im);
        ASSERT_TRUE(r);
        std::int32_t got = kRecordEnd;
        // Entries 0 to 3 belong to the first two groups, where the three cases put their damage.
        // Earlier entries may still be found, so the loop goes on until one is refused.
        for (std::int32_t n = 0; n < 4 && got != kRecordNone; ++n)
            got = text_seek_entry(*r, n);
        EXPECT_EQ(got, kRecordNone) << name;
        EXPECT_TRUE(r->damaged()) << name;
    }
}

// --- Writer and reader together ---------------------------------------------

std::vector<std::string> random_texts(std::mt19937& rng, std::size_t count, bool fewDistinct) {
    // The strings are split after a hex escape where the following digit would otherwise be read
    // as part of it.
    static const char* words[] = {"the ",
                                  "house",
                                  " of ",
                                  "\x1b:",
                                  "\x1b;",
                                  "\x02"
                                  "1",
                                  "{",
                                  "}",
                                  "a",
                                  "\xb1",
                                  "\xb2",
                                  "word ",
                                  ", ",
                                  ". ",
                                  "\x1b"};
    // With no separator symbol an entry text is one token, so the texts must repeat. The pool has
    // 40 strings of 0 to 6 equal characters; six of them are empty, which leaves 35 different
    // texts.
    std::vector<std::string> pool;
    if (fewDistinct)
        for (int i = 0; i < 40; ++i)
            pool.push_back(
                std::string(static_cast<std::size_t>(i % 7), static_cast<char>('a' + i)));
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) {
        if (fewDistinct) {
            out.push_back(pool[rng() % pool.size()]);
            continue;
        }
        std::string t;
        // About a quarter of the texts are empty. The others have up to 11 parts, or in one case
        // out of ten up to 199, so that some reach over several small blocks.
        const std::size_t parts = rng() % 4 == 0 ? 0 : rng() % (rng() % 10 == 0 ? 200 : 12);
        for (std::size_t p = 0; p < parts; ++p) {
            // Any byte value may come up here, including zero, so the texts are not limited to
            // printable characters.
            if (rng() % 5 == 0)
                t.push_back(static_cast<char>(rng() % 256));
            else
                t += words[rng() % std::size(words)];
        }
        out.push_back(std::move(t));
    }
    return out;
}

// Writes the texts, opens the result and reads it twice: in order, then by 200 random seeks.
// Besides the contents it checks the reader's counters, so a seek that finds the right entry by
// scanning would still fail.
void check_round_trip(const std::vector<std::string>& texts, const TextWriterOptions& o,
                      std::mt19937& rng) {
    // Puts the options into each failure message, since callers run this over many combinations.
    SCOPED_TRACE(::testing::Message() << "block " << o.blockSize << " group " << o.groupSize
                                      << " width " << o.elementWidth << " sep " << o.separatorSymbol
                                      << " swapped " << o.otherByteOrder);
    auto section = write_text_section(texts, o);
    ASSERT_TRUE(section.is_ok()) << section.status().message();
    auto opened = text_open(file_with(section.value()), kLead, o.otherByteOrder);
    ASSERT_TRUE(opened.is_ok()) << opened.status().message();
    EntryReader& r = *opened.value();
    ASSERT_EQ(r.entry_count(), static_cast<std::int32_t>(texts.size()));
    const std::vector<std::int32_t> endTail = {kRecordEnd, kRecordNone};
    // In order: every block is read once, and one group record at most.
    for (std::size_t n = 0; n < texts.size(); ++n) {
        Read got = read_entry(r, static_cast<std::int32_t>(n));
        ASSERT_EQ(got.text, texts[n]) << n;
        ASSERT_EQ(got.tail, endTail) << n;
    }
    EXPECT_LE(r.group_reads(), 1u);
    // In random order: a seek reads at most one group record and two blocks
    // (the entry's block, and the next when its separator ends a block).
    for (int i = 0; i < 200 && !texts.empty(); ++i) {
        const auto n = static_cast<std::int32_t>(rng() % texts.size());
        // The counters run on for the life of the reader, so the cost of one seek is a difference.
        const auto groupsBefore = r.group_reads(), blocksBefore = r.block_reads();
        const std::int32_t first = text_seek_entry(r, n);
        EXPECT_LE(r.group_reads() - groupsBefore, 1u);
        EXPECT_LE(r.block_reads() - blocksBefore, 2u);
        std::string text;
        for (std::int32_t rec = first; rec >= 0; rec = text_next_record(r)) {
            auto b = r.record_bytes(rec);
            text.append(b.begin(), b.end());
        }
        ASSERT_EQ(text, texts[static_cast<std::size_t>(n)]) << n;
    }
    EXPECT_FALSE(r.damaged());
}

TEST(TextSectionRoundTrip, GridOfShapes) {
    std::mt19937 rng(7);
    const auto texts = random_texts(rng, 300, false);
    const auto few = random_texts(rng, 300, true);
    // Blocks of a few bytes make entries cross boundaries constantly, while one of 4096 holds many
    // entries; groups of 1 give each entry its own record.
    for (std::uint32_t blockSize : {3u, 4u, 7u, 16u, 100u, 4096u})
        for (std::uint32_t groupSize : {1u, 2u, 5u, 64u})
            for (int width : {1, 2})
                for (bool sep : {true, false}) {
                    TextWriterOptions o;
                    o.blockSize = blockSize;
                    o.groupSize = groupSize;
                    o.elementWidth = width;
                    o.separatorSymbol = sep;
                    // Both byte orders occur without doubling the grid: 3 + 2 is odd and uses the
                    // other order, 4 + 2 is even and does not.
                    o.otherByteOrder = (blockSize + groupSize) % 2 == 1;
                    check_round_trip(sep ? texts : few, o, rng);
                }
}

TEST(TextSectionRoundTrip, SmallAndOddBooks) {
    std::mt19937 rng(3);
    TextWriterOptions o;
    o.blockSize = 8;
    o.groupSize = 3;
    for (bool sep : {true, false}) {
        o.separatorSymbol = sep;
        // With no entries at all the section must still be written and opened; the random seeks
        // are skipped because there is nothing to choose from.
        check_round_trip({}, o, rng);
        check_round_trip({""}, o, rng);
        check_round_trip({"", "", ""}, o, rng);
        check_round_trip({"a"}, o, rng);
        check_round_trip({std::string(1, '\0'), "\x1b", "\xff"}, o, rng);
    }
    // Many empty entries in one block: width 1 caps a block at 255 starts.
    o.separatorSymbol = true;
    o.blockSize = 4096;
    o.groupSize = 1000;
    o.elementWidth = 1;
    check_round_trip(std::vector<std::string>(3000, ""), o, rng);
    o.elementWidth = 2;
    // More entries than 16 bits can count. Elements are relative to a group's first entry, so two
    // bytes are still enough for them.
    check_round_trip(std::vector<std::string>(70000, ""), o, rng);
}

// Entry 5 is about 150,000 bytes long and the blocks have 64. The limit of two block reads per
// seek still applies, so entries after it must be reached without walking through it.
TEST(TextSectionRoundTrip, LongEntriesSpanManyBlocks) {
    std::mt19937 rng(11);
    std::vector<std::string> texts = random_texts(rng, 20, false);
    std::string big;
    for (int i = 0; i < 20000; ++i)
        big += "word" + std::to_string(i % 300) + " ";
    texts[5] = big;
    texts[6] = big.substr(0, 7777);
    TextWriterOptions o;
    o.blockSize = 64;
    o.groupSize = 4;
    check_round_trip(texts, o, rng);
}

TEST(TextSectionWriter, ChecksItsLimits) {
    TextWriterOptions o;
    o.blockSize = 0;
    EXPECT_FALSE(write_text_section({"a"}, o).is_ok());
    // Resetting the options leaves one bad value at a time, so a refusal has one cause.
    o = {};
    o.groupSize = 0;
    EXPECT_FALSE(write_text_section({"a"}, o).is_ok());
    o = {};
    o.elementWidth = 3;
    EXPECT_FALSE(write_text_section({"a"}, o).is_ok());
    // One token per entry text: 70,000 distinct texts cannot be numbered.
    o = {};
    o.separatorSymbol = false;
    std::vector<std::string> texts;
    for (int i = 0; i < 70000; ++i)
        texts.push_back(std::to_string(i));
    auto r = write_text_section(texts, o);
    ASSERT_FALSE(r.is_ok());
    EXPECT_NE(r.status().message().find("65,535"), std::string::npos);
    // A block too small for the longest code.
    o = {};
    o.blockSize = 1;
    std::vector<std::string> many;
    // The texts begin with all 256 byte values, so at least 256 different tokens are in use, and
    // the separator makes 257 symbols. Codes of 8 bits or less can't tell that many apart, so some
    // code is too long for a one-byte block.
    for (int i = 0; i < 2000; ++i)
        many.push_back(std::string(1, static_cast<char>(i % 256)) + std::to_string(i));
    EXPECT_FALSE(write_text_section(many, o).is_ok());
}

TEST(TextSectionWriter, TokenTableStaysWithinItsLimits) {
    // Far more distinct words than 65,535 token bytes can hold.
    std::vector<std::string> texts;
    // The 40,000 numbered words alone add up to 388,890 bytes. Each occurs twice in its text, so
    // repetition within the book gives a reason to want it as a token.
    for (int i = 0; i < 40000; ++i)
        texts.push_back("entry" + std::to_string(i) + " entry" + std::to_string(i) +
                        " common words");
    TextWriterOptions o;
    auto section = write_text_section(texts, o);
    ASSERT_TRUE(section.is_ok());
    auto r = text_open(file_with(section.value()), kLead, false);
    ASSERT_TRUE(r.is_ok());
    EXPECT_LE(r.value()->tokens().chars.size(), 65535u);
    EXPECT_LE(r.value()->tokens().count(), 65535u);
    // Every single byte is a token.
    std::set<std::string> tokens;
    for (std::size_t t = 0; t < r.value()->tokens().count(); ++t) {
        auto b = r.value()->record_bytes(static_cast<std::int32_t>(t));
        tokens.insert(std::string(b.begin(), b.end()));
    }
    // Single bytes are what any text can fall back on when its words found no room in the table.
    for (int b = 0; b < 256; ++b)
        EXPECT_TRUE(tokens.count(std::string(1, static_cast<char>(b)))) << b;
    // The last entry must still read back whole, however its words were split.
    EXPECT_EQ(read_entry(*r.value(), 39999).text, texts[39999]);
}

// Dictionary-like text: words of a small vocabulary, a few of them very
// common, with a recurring line ending.
std::vector<std::string> wordy_texts(std::size_t count) {
    std::mt19937 rng(9);
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 3000; ++i) {
        std::string w;
        // Words have 2 to 9 letters.
        for (int n = 2 + static_cast<int>(rng() % 8); n > 0; --n)
            w.push_back(static_cast<char>('a' + rng() % 26));
        vocabulary.push_back(w);
    }
    std::vector<std::string> texts;
    for (std::size_t e = 0; e < count; ++e) {
        std::string t = "\x1b:";
        for (int n = 5 + static_cast<int>(rng() % 40); n > 0; --n) {
            const std::size_t r = rng() % 1000;
            // Half of the draws come from the first 20 words, the rest from the whole vocabulary,
            // so r = 45 gives word 5 each time while r = 500 and above draws again.
            t += vocabulary[r < 500 ? r % 20 : rng() % vocabulary.size()];
            t += rng() % 10 == 0 ? ", " : " ";
        }
        t += "\n   [1913 Webster]";
        texts.push_back(std::move(t));
    }
    return texts;
}

TEST(TextVocabulary, SameTokensWithAnyNumberOfThreads) {
    const auto texts = wordy_texts(3000);
    // The single-threaded result is the reference. Comparing items and entryEnds as well as tokens
    // means that the split of each text, not just the vocabulary, may not depend on how work was
    // shared out.
    const TokenizedTexts one = tokenize_texts(texts, 65534, 65535, 1);
    for (unsigned threads : {2u, 5u}) {
        const TokenizedTexts many = tokenize_texts(texts, 65534, 65535, threads);
        EXPECT_EQ(many.tokens, one.tokens) << threads;
        EXPECT_EQ(many.items, one.items) << threads;
        EXPECT_EQ(many.entryEnds, one.entryEnds) << threads;
    }
    // Words, and the recurring line ending as one phrase, are tokens.
    EXPECT_NE(std::find(one.tokens.begin(), one.tokens.end(), "\n   [1913 Webster]"),
              one.tokens.end());
}

TEST(TextSectionWriter, CompressesDictionaryText) {
    const auto texts = wordy_texts(3000);
    std::size_t in = 0;
    for (const auto& t : texts)
        in += t.size();
    auto section = write_text_section(texts, TextWriterOptions{});
    ASSERT_TRUE(section.is_ok());
    // Spelt out byte by byte the text would take over half its size; as
    // words it takes about a fifth, with the token table on top.
    EXPECT_LT(static_cast<double>(section->size()), 0.3 * static_cast<double>(in));
}

// --- Damaged sections ---------------------------------------------------------

std::vector<std::uint8_t> small_section(bool sep) {
    std::vector<std::string> texts = {
        "\x1b:alpha beta", "", "gamma, delta.", "beta beta alpha", "\x1b;x", "epsilon", "alpha"};
    TextWriterOptions o;
    // Seven short texts in blocks of 6 bytes and groups of 2 give several blocks and a last group
    // with a single entry, yet stay small enough to damage at each position.
    o.blockSize = 6;
    o.groupSize = 2;
    o.separatorSymbol = sep;
    return write_text_section(texts, o).value();
}

// Opens and reads every entry; must end without crashing or looping.
void read_all_softly(std::shared_ptr<ByteSource> src) {
    // A refusal to open is a valid outcome for damaged input.
    auto r = text_open(std::move(src), kLead, false);
    if (!r)
        return;
    EntryReader& reader = *r.value();
    // Runs one step past either end, so out-of-range numbers are tried on a damaged section too.
    for (std::int32_t n = -1; n <= reader.entry_count(); ++n) {
        std::int32_t rec = text_seek_entry(reader, n);
        int steps = 0;
        for (; rec >= 0; rec = text_next_record(reader)) {
            ASSERT_LT(static_cast<std::size_t>(rec), reader.tokens().count());
            // Counts afresh for each entry; damage that makes the records go round in circles
            // fails here instead of hanging the test.
            ASSERT_LT(++steps, 100000);
        }
        EXPECT_TRUE(rec == kRecordEnd || rec == kRecordNone);
    }
}

TEST(TextSectionDamage, EveryTruncationFailsSoftly) {
    for (bool sep : {true, false}) {
        const auto section = small_section(sep);
        // Stops one short of the full length, because the uncut section is sound and would open.
        for (std::size_t len = 0; len < section.size(); ++len) {
            std::vector<std::uint8_t> cut(section.begin(), section.begin() + len);
            auto r = text_open(file_with(cut), kLead, false);
            EXPECT_FALSE(r.is_ok()) << len;  // the blocks end the section
        }
    }
}

TEST(TextSectionDamage, EveryBitFlipFailsSoftly) {
    for (bool sep : {true, false}) {
        const auto section = small_section(sep);
        for (std::size_t bit = 0; bit < section.size() * 8; ++bit) {
            auto flipped = section;
            flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            // The text is not compared: a flip in the blocks or characters may leave a readable
            // section with different words.
            read_all_softly(file_with(flipped));
        }
    }
}

TEST(TextSectionDamage, ReadFailuresGiveMinusOne) {
    const auto section = small_section(true);
    const std::uint64_t total = section.size() + kLead;
    // The budget runs from 0 to beyond the length of the whole file, in steps of 3 to keep the
    // number of runs down.
    for (std::uint64_t budget = 0; budget < total + 64; budget += 3) {
        std::vector<std::uint8_t> file(kLead, 0xEE);
        file.insert(file.end(), section.begin(), section.end());
        read_all_softly(
            std::make_shared<FailingSource>(std::make_unique<MemorySource>(file), budget));
    }
}

// --- Huffman code ---------------------------------------------------------------

TEST(Huffman, LeavesTheAllOnesWordFreeAndKeepsTheLengthLimit) {
    // The small cases are a lone symbol, two equal ones and a list with an unused symbol, which
    // must get no code.
    std::vector<std::vector<std::uint64_t>> cases = {{5}, {1, 1}, {3, 0, 7, 1}};
    // Fibonacci frequencies give the most lopsided Huffman tree: 60 symbols would need codes of up
    // to 59 bits without a limit.
    std::vector<std::uint64_t> fib = {1, 1};
    while (fib.size() < 60)
        fib.push_back(fib[fib.size() - 1] + fib[fib.size() - 2]);
    cases.push_back(fib);
    std::mt19937 rng(5);
    std::vector<std::uint64_t> random(5000);
    for (auto& f : random)
        f = rng() % 1000 == 0 ? 1000000 : rng() % 50;
    cases.push_back(random);
    for (const auto& freqs : cases) {
        std::vector<int> lengths = build_code_lengths(freqs, kMaxCodeLengthWritten);
        double kraft = 0;
        int longest = 0;
        for (std::size_t s = 0; s < freqs.size(); ++s) {
            EXPECT_EQ(lengths[s] > 0, freqs[s] > 0);
            if (lengths[s] > 0)
                kraft += std::ldexp(1.0, -lengths[s]);
            longest = std::max(longest, lengths[s]);
        }
        EXPECT_LE(longest, kMaxCodeLengthWritten);
        // One word of the longest length has to stay unused. For {1, 1} lengths 1 and 1 would fill
        // the code; 1 and 2 give 1/2 + 1/4 = 3/4, exactly 1 - 1/4. Sums of such powers of two are
        // exact in a double, so no tolerance is needed.
        EXPECT_LE(kraft, 1.0 - std::ldexp(1.0, -longest));
        // In code order the last code of the longest length is not all ones.
        std::vector<int> sorted;
        // Unused symbols have length 0 and take no part in the code.
        for (int l : lengths)
            if (l > 0)
                sorted.push_back(l);
        std::sort(sorted.begin(), sorted.end());
        auto codes = assign_canonical_codes(sorted);
        EXPECT_NE(codes.back().bits, (1u << longest) - 1);
        // The reader's own table must accept the lengths that the writer's side produced.
        EXPECT_TRUE(CodeTable::from_counts(counts_of_lengths(sorted)).is_ok());
    }
}

}  // namespace
}  // namespace quillon
