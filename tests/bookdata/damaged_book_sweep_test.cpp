// A real book of a few thousand entries, cut short at every section boundary
// and at a few hundred other places, and with single bits flipped all over
// it: every case opens with the not-a-book error or reads to its end, never
// reading outside a buffer (the sanitizer suite runs this too).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "bookdata/book_file.h"
#include "bookdata/book_writer.h"
#include "bookdata/byte_source.h"
#include "bookdata/index.h"
#include "fuzz/book_walk.h"

namespace quillon {
namespace {

struct SweepBook {
    std::vector<std::uint8_t> bytes;
    std::set<std::uint64_t> boundaries;  // every place one structure ends and the next begins
};

// Headwords from syllables, with capitals, accents and hyphens here and
// there; texts of a few styled, coloured lines.
SweepBook make_book(int version) {
    static const char* const kSyllables[] = {"ka", "lo",  "mi",   "\x82n", "su", "ter",
                                             "vo", "bri", "\x85", "zu",    "ng", "pe"};
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    std::vector<BookEntry> entries;
    for (int i = 0; i < 3000; ++i) {
        std::string word;
        for (unsigned n = 2 + next() % 4; n > 0; --n)
            word += kSyllables[next() % 12];
        if (i % 7 == 0)
            word[0] = static_cast<char>(word[0] - 32 * (word[0] >= 'a' && word[0] <= 'z'));
        if (i % 11 == 0)
            word.insert(word.size() / 2, "-");
        std::string text = "\x1b\x41{" + std::to_string(i) + "}";
        if (next() % 4 == 0)
            text +=
                "\x1b\x42\x02"
                "1see\x02"
                "0";
        entries.push_back({word, text});
    }
    BookInfo info;
    info.title = "Sweep";
    info.labels[8] = "Def.";
    info.labels[9] = "See";
    BookWriterOptions options;
    options.index.version = version;
    options.index.pageSize = 512;
    options.text.blockSize = 512;
    options.text.groupSize = 16;
    Result<std::vector<std::uint8_t>> book = write_book(info, std::move(entries), options);
    EXPECT_TRUE(book) << book.status().message();

    SweepBook s;
    s.bytes = std::move(book.value());
    MemorySource source(s.bytes);
    Result<BookHeader> header = read_book_header(source);
    EXPECT_TRUE(header);
    std::unique_ptr<Index> index =
        index_open(std::make_unique<MemorySource>(s.bytes), header->indexOffset);
    EXPECT_TRUE(index);
    const std::uint64_t pageSize = static_cast<std::uint64_t>(index->page_size());
    s.boundaries = {0,
                    kBookHeaderSize,
                    header->infoOffset,
                    header->infoOffset + kInfoSectionSize,
                    header->indexOffset,
                    header->indexOffset + 14,
                    header->textOffset,
                    header->textOffset + 8,
                    s.bytes.size() - 1};
    for (int k = 0; k <= index->page_count(); ++k)
        s.boundaries.insert(header->indexOffset + (index->first_page() + k) * pageSize);
    // The text container's blocks, found from its end: they fill the file's
    // tail in whole blocks of the size written.
    for (std::uint64_t at = s.bytes.size(); at > header->textOffset + 512; at -= 512)
        s.boundaries.insert(at);
    return s;
}

fuzz::WalkLimits sweep_limits() {
    fuzz::WalkLimits limits;
    limits.lookups = 4;
    return limits;
}

// Every damaged image either fails to open, with the not-a-book code, or
// opens and reads to its end with every rule of the walk holding.
void expect_sound(const std::vector<std::uint8_t>& image, const std::string& what, int& opened) {
    fuzz::WalkReport r = fuzz::walk_book(image, sweep_limits());
    EXPECT_EQ(r.broken, "") << what;
    if (r.stage == fuzz::WalkStage::Opened)
        ++opened;
    else
        EXPECT_EQ(r.openCode, StatusCode::BadFormat) << what;
}

class DamagedBookSweep : public ::testing::TestWithParam<int> {};

TEST_P(DamagedBookSweep, TruncatedBooksNeverOpen) {
    SweepBook book = make_book(GetParam());
    fuzz::WalkReport whole = fuzz::walk_book(book.bytes, sweep_limits());
    ASSERT_EQ(whole.broken, "");
    ASSERT_EQ(whole.stage, fuzz::WalkStage::Opened);
    ASSERT_FALSE(whole.indexError || whole.textDamaged);
    ASSERT_GT(whole.headwords, 2000);
    ASSERT_EQ(whole.entries, whole.headwords);

    std::set<std::uint64_t> cuts;
    for (std::uint64_t b : book.boundaries)
        for (std::uint64_t c : {b - 1, b, b + 1})
            if (c < book.bytes.size())
                cuts.insert(c);
    for (std::uint64_t i = 1; i <= 300; ++i)
        cuts.insert(i * book.bytes.size() / 301 + i % 7);
    int opened = 0;
    for (std::uint64_t cut : cuts) {
        if (cut >= book.bytes.size())
            continue;
        std::vector<std::uint8_t> image(book.bytes.begin(),
                                        book.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        expect_sound(image, "cut at " + std::to_string(cut), opened);
    }
    // Every section is needed whole, so no cut book opens.
    EXPECT_EQ(opened, 0);
}

TEST_P(DamagedBookSweep, FlippedBitsGiveAnErrorOrACleanRead) {
    SweepBook book = make_book(GetParam());
    const std::size_t size = book.bytes.size();
    int opened = 0, cases = 0;
    // 1500 positions spread over the whole file, every bit of the byte in
    // turn, and every bit of the header and the index's fixed fields.
    std::vector<std::pair<std::size_t, int>> flips;
    for (std::size_t i = 0; i < 1500; ++i)
        flips.push_back({i * size / 1500 + i % 13, static_cast<int>(i % 8)});
    for (std::size_t at = 0; at < kBookHeaderSize; ++at)
        for (int bit = 0; bit < 8; ++bit)
            flips.push_back({at, bit});
    for (auto [at, bit] : flips) {
        if (at >= size)
            continue;
        std::vector<std::uint8_t> image = book.bytes;
        image[at] ^= static_cast<std::uint8_t>(1u << bit);
        expect_sound(image, "bit " + std::to_string(bit) + " of byte " + std::to_string(at),
                     opened);
        ++cases;
    }
    // Most flips land in page and block data, which opening does not read.
    EXPECT_GT(opened, cases / 2);
    EXPECT_LT(opened, cases);
}

INSTANTIATE_TEST_SUITE_P(IndexVersions, DamagedBookSweep, ::testing::Values(1, 2));

}  // namespace
}  // namespace quillon
