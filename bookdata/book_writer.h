#pragma once
// Assembles a whole book file: header, info section, index section and text
// section. `vlx build` and the importers produce books through it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bookdata/index_section_writer.h"
#include "bookdata/status.h"
#include "bookdata/text_section_writer.h"

namespace quillon {

// All texts in code page 850.
struct BookInfo {
    std::string title;  // at most 19 bytes
    std::uint16_t wordA = 0;
    std::uint16_t wordB = 0;
    std::array<std::string, 3> fields;  // at most 31, 31 and 79 bytes
    // The first four of the twelve words at info offset 168 (the language a
    // book declares is kept in two of them: book_language.h).
    std::array<std::uint16_t, 4> fourWords{};
    std::array<std::string, 66> labels;  // at most 19 bytes each, as stored
    // Draw the double rule beside the labels: stored as a double vertical
    // line after one of the labels 8 to 65, which the reader cuts off.
    bool doubleRule = false;
};

struct BookEntry {
    std::string headword;  // display form, code page 850
    std::string text;      // stored entry text, code page 850 with markup bytes
};

struct BookWriterOptions {
    // Version 2 without collation tables uses latin_collation(). A page
    // size of 0 lets the writer choose the smallest of 1,024 bytes and its
    // doublings (up to 32,767) that the index fits.
    IndexWriterOptions index;
    TextWriterOptions text;
    // Called as each stage of a long build begins ("sorting", ...).
    std::function<void(std::string_view stage)> progress;
};

struct BookStats {
    std::size_t entries = 0;    // entries given
    std::size_t headwords = 0;  // distinct headwords written
    std::uint64_t bookBytes = 0;
    std::uint16_t pageSize = 0;  // the index page size written
    // On a failure that concerns one entry: its index in the entries given.
    std::size_t failedEntry = kNoEntry;
    static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
};

// Sorts the entries by stored key, merges entries whose headwords have the
// same stored key (their texts joined in the order given), and returns the
// book's bytes. Fails, naming the limit, for texts too long for their slots,
// a headword with a control byte or one that would not read back as given,
// entry text with a NUL byte or more lines, runs or line bytes than the
// reader's signed 16-bit counts hold, and every limit of the sections.
Result<std::vector<std::uint8_t>> write_book(const BookInfo& info, std::vector<BookEntry> entries,
                                             const BookWriterOptions& options,
                                             BookStats* stats = nullptr);

}  // namespace quillon
