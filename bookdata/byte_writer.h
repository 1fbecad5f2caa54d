#pragma once
// Appends fixed-width values to a growing byte image; the writing side of
// bytes.h.

#include <cstdint>
#include <string_view>
#include <vector>

namespace quillon {

class ByteWriter {
  public:
    std::vector<std::uint8_t>& bytes() { return bytes_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16le(std::uint16_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v));
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void u16be(std::uint16_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
        bytes_.push_back(static_cast<std::uint8_t>(v));
    }
    void u32le(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u32be(std::uint32_t v) {
        for (int i = 3; i >= 0; --i)
            bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void raw(std::string_view s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
    void raw(const std::vector<std::uint8_t>& v) {
        bytes_.insert(bytes_.end(), v.begin(), v.end());
    }
    // Writes `s` into a fixed slot of `width` bytes, NUL-padded; `s` must be
    // shorter than `width` when the slot is to hold its NUL.
    void fixed(std::string_view s, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            bytes_.push_back(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    }
    void put_u16le_at(std::size_t pos, std::uint16_t v) {
        bytes_[pos] = static_cast<std::uint8_t>(v);
        bytes_[pos + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void put_u32le_at(std::size_t pos, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

  private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace quillon
