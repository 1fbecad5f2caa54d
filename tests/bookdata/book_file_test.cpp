#include "bookdata/book_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "bookdata/book.h"
#include "bookdata/byte_writer.h"

namespace quillon {
namespace {

// A header, an info section and a two-byte index section holding `magic`.
struct Image {
    std::string title = "Title";
    std::array<std::string, 66> labels;
    std::uint16_t magic = 0x0FFA;
    std::uint32_t infoOffset = 16;

    std::vector<std::uint8_t> bytes() const {
        ByteWriter w;
        w.u32le(infoOffset);
        w.u32le(16 + 1512);
        w.u32le(16 + 1512 + 2);
        w.u32le(0xDEADBEEF);
        w.u16le(0x1111);
        w.u16le(0x2222);
        w.fixed(title, 20);
        w.fixed("field one", 32);
        w.fixed("field two", 32);
        w.fixed("field three", 80);
        for (int i = 0; i < 12; ++i)
            w.u16le(static_cast<std::uint16_t>(0x0100 + i));
        for (const std::string& label : labels)
            w.fixed(label, 20);
        w.u16le(magic);
        return std::move(w.bytes());
    }
};

TEST(BookFile, ReadsHeaderAndInfo) {
    Image image;
    image.labels[0] = "Zero \xBA";
    image.labels[65] = "Last";
    MemorySource source(image.bytes());
    Result<BookHeader> h = read_book_header(source);
    ASSERT_TRUE(h) << h.status().message();
    EXPECT_EQ(h->infoOffset, 16u);
    EXPECT_EQ(h->indexOffset, 1528u);
    EXPECT_EQ(h->textOffset, 1530u);
    EXPECT_EQ(h->reserved, 0xDEADBEEFu);
    EXPECT_FALSE(h->swapped);
    EXPECT_EQ(h->wordA, 0x1111);
    EXPECT_EQ(h->wordB, 0x2222);
    EXPECT_EQ(h->title, "Title");

    Result<InfoBlock> info = info_load(source, h->infoOffset, h->swapped);
    ASSERT_TRUE(info) << info.status().message();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info->field3.data())), "field three");
    EXPECT_EQ(info->fourWords[0], 0x0100);
    EXPECT_EQ(info->wordGroup2[3], 0x010B);
    EXPECT_EQ(info->labels[0], "Zero \xBA");  // labels 0 to 7 stay as stored
    EXPECT_EQ(info->labels[65], "Last");
    EXPECT_FALSE(info->doubleRule);
}

TEST(BookFile, LabelsEightToSixtyFiveAreTrimmedAndConverted) {
    struct Case {
        std::string stored;
        std::string shown;
        bool doubleRule;
    };
    const Case cases[] = {
        {"Def.", "Def.", false},
        {"  \x01\xB0\xFF", "", false},  // only spaces, controls, high bytes
        {"See \xBA", "See", true},      // space and double line cut
        {"See\xB3", "See", true},       // single line too
        {"a\xBA"
         "b",
         "a\x80"
         "b",
         false},                        // a rule inside stays, converted
        {"Caf\x82 ", "Caf", false},     // a trailing accent is cut
        {"\x82t\x82", "\xE9t", false},  // kept high bytes converted
        {"Word \x0F ", "\x0F", false},  // a cut 0x0F marks the label
        {"x\x0F\xBA", "\x0F", true},
        {"x\x0Fy", "x\x0Fy", false},                               // a kept 0x0F is just a byte
        {"12345678901234567890", "1234567890123456789", false},    // 19 bytes at most
        {"123456789012345678 \xBA", "123456789012345678", false},  // the rule is byte 20
        {"ab\x7F", "ab\x7F", false},
    };
    for (const Case& c : cases) {
        Image image;
        image.labels[8] = c.stored.substr(0, 20);
        image.labels[40] = c.stored.substr(0, 20);
        MemorySource source(image.bytes());
        Result<InfoBlock> info = info_load(source, 16, false);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->labels[8], c.shown) << c.stored;
        EXPECT_EQ(info->labels[40], c.shown) << c.stored;
        EXPECT_EQ(info->doubleRule, c.doubleRule) << c.stored;
    }
}

TEST(BookFile, TitlesAndEarlyLabelsReadUpToTheirFirstNul) {
    Image image;
    image.title = "1234567890123456789";       // 19 bytes and its NUL
    image.labels[3] = "12345678901234567890";  // 20 bytes, no NUL
    image.labels[4] = "ab \xFF  ";
    MemorySource source(image.bytes());
    Result<BookHeader> h = read_book_header(source);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->title, "1234567890123456789");
    Result<InfoBlock> info = info_load(source, 16, false);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->labels[3], "12345678901234567890");
    EXPECT_EQ(info->labels[4], "ab \xFF  ");

    image.title = "12345678901234567890";
    MemorySource full(image.bytes());
    EXPECT_EQ(read_book_header(full)->title, "12345678901234567890");
}

TEST(BookFile, RecognisesIndexMagicInEitherByteOrder) {
    struct Case {
        std::uint16_t magic;
        bool book;
    };
    const Case cases[] = {{0x0FFA, true},  {0x0FFB, true},  {0xFA0F, true},  {0xFB0F, true},
                          {0x0FFC, false}, {0x0000, false}, {0xFAFA, false}, {0x0F0F, false}};
    for (const Case& c : cases) {
        Image image;
        image.magic = c.magic;
        MemorySource source(image.bytes());
        Result<BookHeader> h = read_book_header(source);
        EXPECT_EQ(h.is_ok(), c.book) << std::hex << c.magic;
        if (!h) {
            EXPECT_EQ(h.status().message(),
                      std::string(kNotABookMessage) +
                          " (index section at offset 1528: bad magic 0x" +
                          (std::ostringstream() << std::uppercase << std::hex << std::setw(4)
                                                << std::setfill('0') << c.magic)
                              .str() +
                          ")");
            EXPECT_EQ(h.status().code(), StatusCode::BadFormat);
        }
    }
}

TEST(BookFile, DamagedHeadersAreRefused) {
    std::vector<std::uint8_t> good = Image().bytes();
    auto refused = [](std::vector<std::uint8_t> bytes) {
        MemorySource source(std::move(bytes));
        Result<BookHeader> h = read_book_header(source);
        return !h && h.status().code() == StatusCode::BadFormat &&
               h.status().message().starts_with(kNotABookMessage);
    };
    // Every truncation that cuts the header, the magic or the title.
    for (std::size_t size : {0u, 1u, 15u, 1529u}) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + size);
        EXPECT_TRUE(refused(cut)) << size;
    }
    auto patched = [&](std::size_t pos, std::uint32_t value) {
        std::vector<std::uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[pos + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return bytes;
    };
    EXPECT_TRUE(refused(patched(4, 0xFFFFFFFF)));  // index offset far beyond the file
    EXPECT_TRUE(refused(patched(4, 1529)));        // magic's second byte beyond it
    EXPECT_TRUE(refused(patched(0, 0xFFFFFFF0)));  // info offset beyond it
    EXPECT_TRUE(refused(patched(0, 1520)));        // title runs past the end
    EXPECT_FALSE(refused(patched(0, 1506)));       // title just fits (the magic follows)

    // The info section must lie wholly in the file.
    MemorySource cut(std::vector<std::uint8_t>(good.begin(), good.begin() + 16 + 1511));
    Result<InfoBlock> info = info_load(cut, 16, false);
    ASSERT_FALSE(info);
    EXPECT_EQ(info.status().message(),
              std::string(kNotABookMessage) +
                  " (info section at offset 16 runs past the end of the file (1527 bytes))");
    MemorySource source(good);
    EXPECT_FALSE(info_load(source, 0xFFFFFFFF, false));

    // A read that fails midway is a failure too, not garbage.
    FailingSource failing(std::make_unique<MemorySource>(good), 100);
    EXPECT_FALSE(info_load(failing, 16, false));
}

TEST(BookFile, MissingFileCannotBeOpened) {
    Result<BookHeader> h = read_book_header("/nonexistent/book.vlx");
    ASSERT_FALSE(h);
    EXPECT_EQ(h.status().code(), StatusCode::CannotOpen);
    EXPECT_EQ(h.status().message(), kCannotOpenMessage);
    EXPECT_EQ(info_load("/nonexistent/book.vlx", 16, false).status().code(),
              StatusCode::CannotOpen);
    // Nor a directory, which the system would open with a size near 2^63.
    EXPECT_EQ(read_book_header(QUILLON_SOURCE_DIR).status().code(), StatusCode::CannotOpen);
}

TEST(BookFile, FifosAndDevicesAreRefusedWithoutWaiting) {
    const std::string fifo = (std::filesystem::temp_directory_path() /
                              ("quillon-fifo-" + std::to_string(::getpid()) + ".vlx"))
                                 .string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    // Opening a FIFO for reading blocks until a writer comes, unless it is
    // opened without blocking; /dev/zero would be read without end.
    for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
        EXPECT_EQ(open_file_source(path), nullptr) << path;
        EXPECT_EQ(read_book_header(path).status().code(), StatusCode::CannotOpen) << path;
        EXPECT_FALSE(Book::open(path)) << path;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    std::filesystem::remove(fifo);
}

}  // namespace
}  // namespace quillon
