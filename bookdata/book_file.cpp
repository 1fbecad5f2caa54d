#include "bookdata/book_file.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "bookdata/bytes.h"
#include "bookdata/codepage.h"
#include "bookdata/mapped_source.h"

namespace quillon {
namespace {

constexpr std::uint32_t kInfoOffsetValue = 16;
constexpr std::size_t kInfoFieldsStart = 24;  // the info block starts at the text fields

// The user's sentence, then what exactly is wrong, for vlx and the logs of
// whoever reads them.
Status not_a_book(const std::string& detail) {
    return Status::error(std::string(kNotABookMessage) + " (" + detail + ")",
                         StatusCode::BadFormat);
}

std::string past_end(const char* what, std::uint64_t offset, std::uint64_t size) {
    return std::string(what) + " at offset " + std::to_string(offset) +
           " runs past the end of the file (" + std::to_string(size) + " bytes)";
}

std::string hex16(std::uint16_t v) {
    const char* digits = "0123456789ABCDEF";
    std::string out = "0x";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(v >> shift) & 0xF];
    return out;
}

// The book's numbers are written in the byte order of the machine that made
// it; `swapped` says the reading machine has the other one.
bool read_host_u16(Bytes in, std::size_t pos, bool swapped, std::uint16_t& out) {
    bool big = (std::endian::native == std::endian::big) != swapped;
    return big ? read_u16be(in, pos, out) : read_u16le(in, pos, out);
}

bool read_host_u32(Bytes in, std::size_t pos, bool swapped, std::uint32_t& out) {
    bool big = (std::endian::native == std::endian::big) != swapped;
    return big ? read_u32be(in, pos, out) : read_u32le(in, pos, out);
}

// A string in a fixed slot: its bytes up to the first NUL within the slot.
std::string slot_string(Bytes slot) {
    std::size_t n = 0;
    while (n < slot.size() && slot[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(slot.data()), n);
}

bool is_index_magic(std::uint16_t v) {
    std::uint16_t s = swap16(v);
    return v == 0x0FFA || v == 0x0FFB || s == 0x0FFA || s == 0x0FFB;
}

// Reads `count` bytes at `offset`, failing when they are not all inside the
// source: the readers check every offset against the file size first.
bool read_at(ByteSource& source, std::uint64_t offset, std::size_t count,
             std::vector<std::uint8_t>& out) {
    if (offset > source.size() || count > source.size() - offset)
        return false;
    out.resize(count);
    return source.read(offset, out);
}

}  // namespace

Result<BookHeader> read_book_header(ByteSource& source) {
    std::vector<std::uint8_t> bytes;
    if (!read_at(source, 0, kBookHeaderSize, bytes))
        return not_a_book("header: the file has " + std::to_string(source.size()) +
                          " bytes, fewer than the 16 of a header");
    BookHeader h;
    std::uint32_t probe = 0;
    read_host_u32(bytes, 0, false, probe);
    // Only a big-endian host swaps a header whose info offset does not read
    // as 16; a little-endian one takes the file as it reads.
    h.swapped = probe != kInfoOffsetValue && std::endian::native == std::endian::big;
    read_host_u32(bytes, 0, h.swapped, h.infoOffset);
    read_host_u32(bytes, 4, h.swapped, h.indexOffset);
    read_host_u32(bytes, 8, h.swapped, h.textOffset);
    read_host_u32(bytes, 12, h.swapped, h.reserved);

    if (!read_at(source, h.indexOffset, 2, bytes))
        return not_a_book(past_end("header: the index section", h.indexOffset, source.size()));
    read_u16le(bytes, 0, h.indexMagic);
    if (!is_index_magic(h.indexMagic))
        return not_a_book("index section at offset " + std::to_string(h.indexOffset) +
                          ": bad magic " + hex16(h.indexMagic));

    if (!read_at(source, h.infoOffset, kInfoFieldsStart, bytes))
        return not_a_book(past_end("header: the info section", h.infoOffset, source.size()));
    read_host_u16(bytes, 0, h.swapped, h.wordA);
    read_host_u16(bytes, 2, h.swapped, h.wordB);
    h.title = slot_string(Bytes(bytes).subspan(4, 20));
    return h;
}

Result<BookHeader> read_book_header(const std::string& path) {
    std::unique_ptr<ByteSource> source = open_mapped_source(path);
    if (!source)
        return Status::error(kCannotOpenMessage, StatusCode::CannotOpen);
    return read_book_header(*source);
}

std::string trim_label(std::string label, bool& doubleRule) {
    if (label.size() > kLabelSlot - 1)
        label.resize(kLabelSlot - 1);
    if (std::size_t nul = label.find('\0'); nul != std::string::npos)
        label.resize(nul);
    bool marked = false;
    while (!label.empty()) {
        auto c = static_cast<std::uint8_t>(label.back());
        if (c > 0x20 && c <= 0x7F)
            break;
        if (c == 0xB3 || c == 0xBA)
            doubleRule = true;
        if (c == 0x0F)
            marked = true;
        label.pop_back();
    }
    if (marked)
        return "\x0F";
    book_high_to_display_in_place(label);
    return label;
}

Result<InfoBlock> info_load(ByteSource& source, std::uint32_t infoOffset, bool swapped) {
    std::vector<std::uint8_t> bytes;
    // An info section that runs past the end of the file is a damaged book,
    // not a block of zeros.
    if (!read_at(source, std::uint64_t{infoOffset} + kInfoFieldsStart,
                 kInfoSectionSize - kInfoFieldsStart, bytes))
        return not_a_book(past_end("info section", infoOffset, source.size()));
    Bytes in(bytes);
    InfoBlock info;
    std::size_t pos = 0;
    auto take = [&](auto& field) {
        std::copy_n(in.begin() + pos, field.size(), field.begin());
        pos += field.size();
    };
    take(info.field1);
    take(info.field2);
    take(info.field3);
    for (auto* words : {&info.fourWords, &info.wordGroup1, &info.wordGroup2}) {
        for (std::uint16_t& w : *words) {
            read_host_u16(in, pos, swapped, w);
            pos += 2;
        }
    }
    for (int i = 0; i < kLabelCount; ++i, pos += kLabelSlot) {
        std::string label = slot_string(in.subspan(pos, kLabelSlot));
        info.labels[i] = i < 8 ? std::move(label) : trim_label(std::move(label), info.doubleRule);
    }
    return info;
}

Result<InfoBlock> info_load(const std::string& path, std::uint32_t infoOffset, bool swapped) {
    std::unique_ptr<ByteSource> source = open_mapped_source(path);
    if (!source)
        return Status::error(kCannotOpenMessage, StatusCode::CannotOpen);
    return info_load(*source, infoOffset, swapped);
}

}  // namespace quillon
