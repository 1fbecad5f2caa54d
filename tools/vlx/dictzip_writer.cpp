/*
 * Cuts the text into chunks, deflates them in parallel into separate buffers, and joins those in
 * order behind a gzip header written by hand. The chunk table in that header holds the compressed
 * sizes, so all chunks must be finished before it can be written. The CRC and length of the whole
 * uncompressed text close the file.
 */
#include "tools/vlx/dictzip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <thread>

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
    // The division rounds up: 58316 bytes make 2 chunks. Empty input makes 0, which `count` raises
    // to 1, so the table still has an entry.
    const std::size_t chunks = (data.size() + kDictzipChunk - 1) / kDictzipChunk;
    // The table of sizes must fit the 16-bit length of the extra field.
    if (chunks > (0xFFFF - 10) / 2)
        return Status::error("the text is too large for one dictzip file");
    // Each chunk is compressed on its own, from a fresh state, and ends in
    // a full flush, so the chunks join into one stream whose chunks each
    // inflate alone; several threads share them. As dictzip does, the
    // stream's empty final block follows the last chunk outside the
    // table: dictd inflates a chunk expecting more to come.
    const std::size_t count = std::max<std::size_t>(chunks, 1);
    std::vector<std::vector<std::uint8_t>> parts(count);
    // One char per chunk rather than vector<bool>, whose packed bits would make threads that set
    // neighbouring flags race.
    std::vector<char> failed(count, 0);
    auto compress = [&](std::size_t k, int flush, std::vector<std::uint8_t>& out) {
        z_stream z{};
        // Negative window bits select raw deflate; the gzip header and trailer are added by hand
        // below.
        if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        // The closing call passes k = count, past the last chunk, so the offset is held at the end
        // of the data.
        const std::size_t at = std::min(data.size(), k * kDictzipChunk);
        const std::size_t n = flush == Z_FINISH ? 0 : std::min(kDictzipChunk, data.size() - at);
        std::vector<std::uint8_t> buffer(deflateBound(&z, n) + 64);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));
        z.avail_in = static_cast<uInt>(n);
        int rc = Z_OK;
        // A full buffer may mean that more output is waiting, so deflate runs again until it
        // leaves room; Z_FINISH must also reach Z_STREAM_END.
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            rc = deflate(&z, flush);
            out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (rc != Z_STREAM_ERROR &&
                 (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END)));
        deflateEnd(&z);
        return rc != Z_STREAM_ERROR;
    };
    const std::size_t threads =
        std::clamp<std::size_t>(count / 16, 1, std::min(8u, std::thread::hardware_concurrency()));
    auto work = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            failed[k] = !compress(k, Z_FULL_FLUSH, parts[k]) || parts[k].size() > 0xFFFF;
    };
    std::vector<std::thread> pool;
    // The ranges meet without gaps: 40 chunks on 2 threads split into 0-19, done by the calling
    // thread, and 20-39.
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(work, count * t / threads, count * (t + 1) / threads);
    work(0, count / threads);
    for (std::thread& t : pool)
        t.join();
    std::vector<std::size_t> sizes;
    std::vector<std::uint8_t> body;
    for (std::size_t k = 0; k < count; ++k) {
        if (failed[k])
            return Status::error("a dictzip chunk does not compress into its table");
        sizes.push_back(parts[k].size());
        body.insert(body.end(), parts[k].begin(), parts[k].end());
        // Swapping with an empty vector releases the chunk's memory at once, so the parts and
        // `body` are not both held in full.
        std::vector<std::uint8_t>().swap(parts[k]);
    }
    std::vector<std::uint8_t> tail;
    if (!compress(count, Z_FINISH, tail))
        return Status::error("cannot end the compressed stream");
    body.insert(body.end(), tail.begin(), tail.end());

    std::vector<std::uint8_t> out = {0x1F, 0x8B, 8, 4 /* FEXTRA */, 0, 0, 0, 0, 2 /* best */, 3};
    // Three chunks give 6 + 6 = 12 here, and 16 for the whole extra field with the 4 bytes of "RA"
    // and its length.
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
    // crc32 takes a uInt length, so the text goes in by pieces of at most 1 GiB, each continuing
    // the last value.
    for (std::size_t at = 0; at < data.size(); at += 1u << 30) {
        std::size_t n = std::min<std::size_t>(1u << 30, data.size() - at);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + at), static_cast<uInt>(n));
    }
    put_u32le(out, static_cast<std::uint32_t>(crc));
    put_u32le(out, static_cast<std::uint32_t>(data.size() & 0xFFFFFFFF));
    return out;
}

}  // namespace quillon
