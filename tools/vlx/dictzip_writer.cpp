#include "tools/vlx/dictzip_writer.h"

#include <zlib.h>

#include <algorithm>

namespace quillon {

namespace {

void put_u16le(std::vector<std::uint8_t>& out, std::size_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
}

void put_u32le(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i) & 0xFF));
}

}  // namespace

Result<std::vector<std::uint8_t>> dictzip(std::string_view data) {
    const std::size_t chunks = (data.size() + kDictzipChunk - 1) / kDictzipChunk;
    // The table of sizes must fit the 16-bit length of the extra field.
    if (chunks > (0xFFFF - 10) / 2)
        return Status::error("the text is too large for one dictzip file");
    // Each chunk ends in a full flush, so it starts from a clean state. As
    // dictzip does, the stream's empty final block follows the last chunk
    // outside the table: dictd inflates a chunk expecting more to come.
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return Status::error("cannot start compressing");
    std::vector<std::uint8_t> body;
    std::vector<std::size_t> sizes;
    std::vector<std::uint8_t> buffer(kDictzipChunk + kDictzipChunk / 8 + 64);
    auto run = [&](const char* in, std::size_t n, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        z.avail_in = static_cast<uInt>(n);
        int rc = Z_OK;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            rc = deflate(&z, flush);
            body.insert(body.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (rc != Z_STREAM_ERROR &&
                 (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END)));
        return rc != Z_STREAM_ERROR;
    };
    std::size_t pos = 0;
    bool ok = true;
    do {
        const std::size_t n = std::min(kDictzipChunk, data.size() - pos);
        const std::size_t before = body.size();
        ok = run(data.data() + pos, n, Z_FULL_FLUSH) && body.size() - before <= 0xFFFF;
        sizes.push_back(body.size() - before);
        pos += n;
    } while (ok && pos < data.size());
    ok = ok && run(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    if (!ok)
        return Status::error("a dictzip chunk does not compress into its table");

    std::vector<std::uint8_t> out = {0x1F, 0x8B, 8, 4 /* FEXTRA */, 0, 0, 0, 0, 2 /* best */, 3};
    const std::size_t raLength = 6 + 2 * sizes.size();
    put_u16le(out, 4 + raLength);
    out.push_back('R');
    out.push_back('A');
    put_u16le(out, raLength);
    put_u16le(out, 1);
    put_u16le(out, kDictzipChunk);
    put_u16le(out, sizes.size());
    for (std::size_t s : sizes)
        put_u16le(out, s);
    out.insert(out.end(), body.begin(), body.end());
    uLong crc = crc32(0, nullptr, 0);
    for (std::size_t at = 0; at < data.size(); at += 1u << 30) {
        std::size_t n = std::min<std::size_t>(1u << 30, data.size() - at);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + at), static_cast<uInt>(n));
    }
    put_u32le(out, static_cast<std::uint32_t>(crc));
    put_u32le(out, static_cast<std::uint32_t>(data.size() & 0xFFFFFFFF));
    return out;
}

}  // namespace quillon
