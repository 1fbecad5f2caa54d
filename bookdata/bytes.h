#pragma once
// Bounded readers for byte images. Every decode of book bytes goes through
// these: each returns false, and leaves `out` untouched, when the bytes are
// not all inside the span. Never cast book bytes to structs.

#include <cstddef>
#include <cstdint>
#include <span>

namespace quillon {

using Bytes = std::span<const std::uint8_t>;

inline bool has_bytes(Bytes in, std::size_t pos, std::size_t count) {
    return pos <= in.size() && count <= in.size() - pos;
}

inline bool read_u8(Bytes in, std::size_t pos, std::uint8_t& out) {
    if (!has_bytes(in, pos, 1))
        return false;
    out = in[pos];
    return true;
}

inline bool read_u16le(Bytes in, std::size_t pos, std::uint16_t& out) {
    if (!has_bytes(in, pos, 2))
        return false;
    out = static_cast<std::uint16_t>(in[pos] | (in[pos + 1] << 8));
    return true;
}

inline bool read_u16be(Bytes in, std::size_t pos, std::uint16_t& out) {
    if (!has_bytes(in, pos, 2))
        return false;
    out = static_cast<std::uint16_t>((in[pos] << 8) | in[pos + 1]);
    return true;
}

// Reads a 16-bit value little-endian, or big-endian when `swapped` is set
// (a section stored in the other byte order).
inline bool read_u16(Bytes in, std::size_t pos, bool swapped, std::uint16_t& out) {
    return swapped ? read_u16be(in, pos, out) : read_u16le(in, pos, out);
}

inline bool read_u32le(Bytes in, std::size_t pos, std::uint32_t& out) {
    if (!has_bytes(in, pos, 4))
        return false;
    out = static_cast<std::uint32_t>(in[pos]) | (static_cast<std::uint32_t>(in[pos + 1]) << 8) |
          (static_cast<std::uint32_t>(in[pos + 2]) << 16) |
          (static_cast<std::uint32_t>(in[pos + 3]) << 24);
    return true;
}

inline bool read_u32be(Bytes in, std::size_t pos, std::uint32_t& out) {
    if (!has_bytes(in, pos, 4))
        return false;
    out = (static_cast<std::uint32_t>(in[pos]) << 24) |
          (static_cast<std::uint32_t>(in[pos + 1]) << 16) |
          (static_cast<std::uint32_t>(in[pos + 2]) << 8) | static_cast<std::uint32_t>(in[pos + 3]);
    return true;
}

inline std::uint16_t swap16(std::uint16_t v) {
    return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}

}  // namespace quillon
