#pragma once
// Helpers for index tests: indexes written in memory with the writer, and a
// builder for hand-made section images that can break every rule.

#include <memory>
#include <string>
#include <vector>

#include "bookdata/byte_writer.h"
#include "bookdata/index.h"
#include "bookdata/index_section_writer.h"

namespace quillon::testing {

inline std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

// Records the codes the error callback receives.
struct ErrorLog {
    std::vector<StatusCode> codes;
    IndexErrorCallback callback() {
        return [this](StatusCode code) { codes.push_back(code); };
    }
};

inline std::unique_ptr<Index> open_image(std::vector<std::uint8_t> image, ErrorLog* log = nullptr,
                                         std::uint32_t offset = 0) {
    return index_open(std::make_unique<MemorySource>(std::move(image)), offset,
                      log ? log->callback() : IndexErrorCallback{});
}

inline std::vector<std::string> one_byte_tokens() {
    std::vector<std::string> t;
    for (int c = 0; c < 256; ++c)
        t.push_back(std::string(1, static_cast<char>(c == 0 ? 0x7F : c)));
    return t;
}

// A section image assembled field by field. Defaults give a valid version-1
// section; tests change fields to make it what they need.
struct SectionImage {
    bool swapped = false;
    std::uint16_t magic = kIndexMagicV1;
    std::uint16_t firstPage = 0;  // 0: the smallest that holds the header
    std::uint16_t pageSize = 32;
    std::uint16_t maxKey = 40;
    // Token c is the one byte c (token 0 is 0x7F); tests replace some.
    std::vector<std::string> tokens = one_byte_tokens();
    std::uint16_t g = 0;
    std::vector<std::int16_t> deviations;
    std::vector<std::uint8_t> offsets;
    std::vector<std::string> firstKeys;
    std::vector<std::vector<std::uint8_t>> pages;  // padded to pageSize
    std::vector<std::uint8_t> v2Tables;            // raw bytes after the page-key pool

    std::vector<std::uint8_t> build() const {
        ByteWriter w;
        auto u16 = [&](std::uint16_t v) { swapped ? w.u16be(v) : w.u16le(v); };
        const std::vector<std::string>& all = tokens;
        std::string tokenPool, keyPool;
        for (const auto& t : all)
            tokenPool += t + std::string(1, '\0');
        for (const auto& k : firstKeys)
            keyPool += k + "\n";
        u16(magic);
        u16(0);
        u16(static_cast<std::uint16_t>(pages.size()));
        u16(pageSize);
        u16(maxKey);
        u16(static_cast<std::uint16_t>(tokenPool.size()));
        u16(static_cast<std::uint16_t>(keyPool.size()));
        w.raw(tokenPool);
        u16(g);
        for (auto d : deviations)
            u16(static_cast<std::uint16_t>(d));
        for (std::size_t k = 0; k < pages.size(); ++k)
            w.u8(k < offsets.size() ? offsets[k] : 0);
        w.raw(keyPool);
        w.raw(v2Tables);
        std::uint16_t fp = firstPage
                               ? firstPage
                               : static_cast<std::uint16_t>((w.size() + pageSize - 1) / pageSize);
        auto& out = w.bytes();
        out[2] = static_cast<std::uint8_t>(swapped ? fp >> 8 : fp);
        out[3] = static_cast<std::uint8_t>(swapped ? fp : fp >> 8);
        out.resize(std::size_t{fp} * pageSize, 0);
        for (const auto& p : pages) {
            std::size_t start = out.size();
            out.insert(out.end(), p.begin(), p.end());
            out.resize(start + pageSize, 0);
        }
        return out;
    }
};

inline std::vector<std::uint8_t> page_bytes(std::initializer_list<int> list) {
    std::vector<std::uint8_t> v;
    for (int b : list)
        v.push_back(static_cast<std::uint8_t>(b));
    return v;
}

}  // namespace quillon::testing
