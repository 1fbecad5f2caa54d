#pragma once
// The book file container: the 16-byte header with the three section
// offsets, recognising a file as a book, and the info section (title, text
// fields, line labels, double-rule flag). The layout is written by
// book_writer.cpp and described in docs/book-format.md.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "bookdata/byte_source.h"
#include "bookdata/status.h"

namespace quillon {

// Message 134: what the user is told about a file that is not a book.
inline constexpr const char* kNotABookMessage =
    "Selected file is not of the correct format, or has been corrupted.";
// Message 131.
inline constexpr const char* kCannotOpenMessage = "Could not open file";

inline constexpr std::uint32_t kBookHeaderSize = 16;
inline constexpr std::uint32_t kInfoSectionSize = 1512;
inline constexpr int kLabelCount = 66;
inline constexpr std::size_t kLabelSlot = 20;

struct BookHeader {
    std::uint32_t infoOffset = 0;
    std::uint32_t indexOffset = 0;
    std::uint32_t textOffset = 0;
    std::uint32_t reserved = 0;
    // Set when the header had to be byte-swapped: only ever on a big-endian
    // host, where it also swaps the info words and the text section fields.
    bool swapped = false;
    std::uint16_t indexMagic = 0;  // as read little-endian: 0x0FFA, 0x0FFB, 0xFA0F or 0xFB0F
    std::uint16_t wordA = 0;
    std::uint16_t wordB = 0;
    std::string title;  // code page 850, up to its first NUL within 20 bytes
};

// Recognises a book and reads its header, word A, word B and title. Fails
// with kNotABookMessage followed by what is wrong in brackets ("(index
// section at offset 1528: bad magic 0x0FFC)"), code -2, when the header, the
// index magic or the title is not there or the magic is wrong; from a path,
// with
// kCannotOpenMessage (code -3) when the file cannot be opened.
Result<BookHeader> read_book_header(ByteSource& source);
Result<BookHeader> read_book_header(const std::string& path);

// The info block: the info section from its text fields on.
struct InfoBlock {
    std::array<std::uint8_t, 32> field1{};
    std::array<std::uint8_t, 32> field2{};
    std::array<std::uint8_t, 80> field3{};
    std::array<std::uint16_t, 4> fourWords{};  // in host order
    std::array<std::uint16_t, 4> wordGroup1{};
    std::array<std::uint16_t, 4> wordGroup2{};
    // Labels 0 to 7 as stored; 8 to 65 trimmed and converted to the display
    // code page. Each holds the bytes up to its first NUL within 20 bytes.
    std::array<std::string, kLabelCount> labels;
    // A trailing vertical rule (0xB3 or 0xBA) was cut off one of labels 8 to 65.
    bool doubleRule = false;
};

// Loads the info block at `infoOffset`; `swapped` (the header's flag)
// byte-swaps the twelve words. Fails with kNotABookMessage and the detail
// (code -2) when the section does not lie wholly inside the file.
Result<InfoBlock> info_load(ByteSource& source, std::uint32_t infoOffset, bool swapped);
// Opens the file by itself, as the book opening does; code -3 when the file
// cannot be opened.
Result<InfoBlock> info_load(const std::string& path, std::uint32_t infoOffset, bool swapped);

// Labels 8 to 65 as the reader shows them: at most 19 bytes; trailing
// spaces, control and high characters cut (a cut 0xB3 or 0xBA sets
// `doubleRule`, a cut 0x0F turns the label into the single 0x0F); the kept
// high characters converted through the high table.
std::string trim_label(std::string label, bool& doubleRule);

}  // namespace quillon
