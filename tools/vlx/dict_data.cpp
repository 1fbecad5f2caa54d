/*
 * Loads a dictionary's data file whole and hands out byte ranges of the inflated text.
 * open_dict_data lets the first two bytes decide between plain text and gzip, then has
 * parse_gzip_header look for a chunk table. With a table, inflate_dictzip inflates the chunks into
 * separate slots of one buffer, on several threads if asked or worth it, and compares the joined
 * CRC and the length with the trailer. Without one, gunzip_to inflates the members in sequence and
 * zlib checks their trailers. Damage comes back as a Status with an offset, so a DictData is built
 * after these checks have passed.
 */
#include "tools/vlx/dict_data.h"

#include <zlib.h>

#include <algorithm>
#include <thread>

#include "bookdata/byte_source.h"
#include "bookdata/bytes.h"

namespace quillon {

namespace {

constexpr std::uint8_t kFlagHeaderCrc = 2, kFlagExtra = 4, kFlagName = 8, kFlagComment = 16;
// The CRC-32 and then the length, 4 bytes each.
constexpr std::size_t kTrailerBytes = 8;
// Caps the automatic choice; a thread count given by the caller is used as it stands.
constexpr unsigned kMaxThreads = 8;
// Chunks per thread below which another thread is not worth starting.
constexpr std::size_t kChunksPerThread = 64;
// A gzip trailer's length is only a hint for reserving memory; a damaged
// or hostile one must not make us reserve more than this many times the
// compressed bytes (deflate cannot do better than about 1032:1).
constexpr std::uint64_t kMaxRatio = 1032;

// The offset counts bytes of the compressed file from its start, not bytes of the inflated text.
Status damaged(const std::string& name, std::uint64_t offset, const std::string& what) {
    return Status::error(name + ": damaged input at offset " + std::to_string(offset) + ": " +
                         what);
}

// Also describes the stretch between the last chunk of the table and the trailer, which
// inflate_dictzip passes to inflate_chunk in the same way.
struct Chunk {
    std::uint64_t start;  // offset in the file
    std::uint32_t size;   // compressed bytes
};

struct GzipHeader {
    std::size_t dataStart = 0;      // offset of the compressed data
    std::uint32_t chunkLength = 0;  // dictzip chunk length; 0 for plain gzip
    std::vector<Chunk> chunks;
};

// Parses a gzip header; fills the dictzip chunk table when it has one.
Result<GzipHeader> parse_gzip_header(Bytes in, const std::string& name) {
    auto bad = [&](std::uint64_t at, const std::string& what) {
        return damaged(name, at, "gzip header: " + what);
    };
    GzipHeader h;
    std::uint8_t method = 0, flags = 0;
    // The fixed part of the header is 10 bytes, with the method at 2 and the flags at 3. The magic
    // at 0 and 1 has been tested by is_gzip before this is called.
    if (!read_u8(in, 2, method) || !read_u8(in, 3, flags) || in.size() < 10)
        return bad(in.size(), "too short");
    if (method != 8)
        return bad(2, "unknown compression method " + std::to_string(method));
    std::size_t pos = 10;
    std::vector<std::uint16_t> sizes;
    if (flags & kFlagExtra) {
        std::uint16_t xlen = 0;
        if (!read_u16le(in, pos, xlen) || !has_bytes(in, pos + 2, xlen))
            return bad(pos, "extra field runs past the end of the file");
        std::size_t at = pos + 2, end = pos + 2 + xlen;
        // Fewer than 4 bytes cannot hold a subfield's id and length; such a rest is passed over,
        // since pos moves to the end of the extra field whatever the subfields hold.
        while (at + 4 <= end) {
            std::uint16_t len = 0;
            read_u16le(in, at + 2, len);
            if (at + 4 + len > end)
                return bad(at, "extra subfield runs past the extra field");
            if (in[at] == 'R' && in[at + 1] == 'A') {
                std::uint16_t version = 0, chlen = 0, chcnt = 0;
                Bytes ra = in.subspan(at + 4, len);
                // The table takes 6 + 2 * chcnt bytes of the subfield, so 3 chunks need 12. With
                // that checked here, the loop below can ignore what read_u16le returns.
                if (!read_u16le(ra, 0, version) || !read_u16le(ra, 2, chlen) ||
                    !read_u16le(ra, 4, chcnt) || !has_bytes(ra, 6, std::size_t{chcnt} * 2))
                    return bad(at, "dictzip chunk table is truncated");
                if (version != 1)
                    return bad(at + 4, "dictzip version " + std::to_string(version));
                if (chlen == 0)
                    return bad(at + 6, "dictzip chunk length 0");
                h.chunkLength = chlen;
                sizes.resize(chcnt);
                for (std::size_t i = 0; i < chcnt; ++i)
                    read_u16le(ra, 6 + 2 * i, sizes[i]);
            }
            at += 4 + len;
        }
        pos = end;
    }
    // The name comes before the comment in a gzip header, each ended by a zero byte, so the order
    // of this list matters.
    for (std::uint8_t flag : {kFlagName, kFlagComment}) {
        if (flags & flag) {
            while (pos < in.size() && in[pos] != 0)
                ++pos;
            if (pos >= in.size())
                return bad(pos, "name or comment runs past the end of the file");
            ++pos;
        }
    }
    if (flags & kFlagHeaderCrc) {
        std::uint16_t stored = 0;
        if (!read_u16le(in, pos, stored))
            return bad(pos, "too short");
        // The stored value is the low half of the CRC-32 over the header bytes before it, so this
        // must run before pos steps past it.
        auto crc = crc32(0, in.data(), static_cast<uInt>(pos));
        if ((crc & 0xFFFF) != stored)
            return bad(pos, "header CRC does not match");
        pos += 2;
    }
    if (pos > in.size())
        return bad(in.size(), "too short");
    h.dataStart = pos;
    // The table gives sizes alone, so the starts are running sums: with data at 100 and sizes 40
    // and 30, the chunks start at 100 and 140 and end at 170.
    std::uint64_t start = pos;
    for (std::uint16_t size : sizes) {
        if (start + size > in.size())
            return damaged(name, start,
                           "dictzip chunk " + std::to_string(h.chunks.size()) +
                               " runs past the end of the file");
        h.chunks.push_back({start, size});
        start += size;
    }
    // A table without chunks is treated like no table: open_dict_data goes by chunks.empty(), and
    // inflate_dictzip needs at least one chunk.
    if (sizes.empty())
        h.chunkLength = 0;
    return h;
}

// Each chunk fills a result of its own, so the threads need no lock and the errors can be looked
// at in file order after the join.
struct ChunkResult {
    std::size_t produced = 0;
    uLong crc = 0;
    bool ended = false;  // the chunk holds the end of the compressed data
    std::string error;   // empty when the chunk inflated as it should
};

// Inflates chunk k of a dictzip file into `out` (room for chunkLength bytes).
ChunkResult inflate_chunk(Bytes file, const Chunk& c, bool last, std::uint32_t chunkLength,
                          std::uint8_t* out) {
    ChunkResult r;
    z_stream z{};
    // Negative window bits mean raw deflate: a chunk has no header or trailer of its own, so zlib
    // checks no CRC here and the function computes one at the end.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        r.error = "cannot start inflating";
        return r;
    }
    z.next_in = const_cast<Bytef*>(file.data() + c.start);
    z.avail_in = c.size;
    z.next_out = out;
    z.avail_out = chunkLength;
    const int flush = Z_SYNC_FLUSH;
    int rc = inflate(&z, flush);
    // Must be taken before the loop below, which points next_out at the scratch byte and sets
    // avail_out anew.
    r.produced = chunkLength - z.avail_out;
    // With the chunk's room filled, what is left of its bytes may still be
    // an empty block (the flush marker, the end of the stream): it must
    // inflate to nothing.
    bool overflow = false;
    // Suppose the room is 1000 bytes and 5 bytes of input are left once it is full. One spare byte
    // of output is offered: if inflate writes it, the chunk holds more than 1000 bytes; if not,
    // the 5 bytes were an empty block.
    while ((rc == Z_OK || rc == Z_BUF_ERROR) && z.avail_in > 0 && z.avail_out == 0) {
        Bytef scratch[1];
        const uInt before = z.avail_in;
        z.next_out = scratch;
        z.avail_out = 1;
        rc = inflate(&z, flush);
        if (z.avail_out == 0) {
            overflow = true;
            break;
        }
        if (z.avail_in == before)
            break;
    }
    // A chunk that ends before its bytes are used up or that wants more
    // room than a chunk has is as damaged as one that does not inflate.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
        r.error = std::string("does not inflate (") + (z.msg ? z.msg : "bad data") + ")";
    else if (!last && rc == Z_STREAM_END)
        r.error = "the compressed data ends before the last chunk";
    else if (overflow || z.avail_in != 0)
        r.error = "inflates to more than " + std::to_string(chunkLength) + " bytes";
    else if (!last && r.produced != chunkLength)
        r.error = "inflates to " + std::to_string(r.produced) + " bytes, not " +
                  std::to_string(chunkLength);
    // Tells inflate_dictzip whether the end of the stream was inside the last chunk or has to be
    // looked for behind it.
    r.ended = rc == Z_STREAM_END;
    inflateEnd(&z);
    if (r.error.empty())
        r.crc = crc32(0, out, static_cast<uInt>(r.produced));
    return r;
}

// Needs a header with at least one chunk. The steps run in a fixed order: trailer, chunks, end of
// the stream, then length and CRC, so the first damaged chunk in the file is reported before any
// mismatch in the trailer.
Result<std::string> inflate_dictzip(const std::vector<std::uint8_t>& file, const GzipHeader& h,
                                    const std::string& name, unsigned threads) {
    const std::vector<Chunk>& chunks = h.chunks;
    const std::uint64_t chunksEnd = chunks.back().start + chunks.back().size;
    if (file.size() < chunksEnd + kTrailerBytes)
        return damaged(name, chunksEnd, "the gzip trailer is missing");
    // The check above makes this at least chunksEnd, so the subtractions end - chunksEnd further
    // down cannot wrap.
    const std::uint64_t end = file.size() - kTrailerBytes;  // the trailer
    std::uint32_t storedCrc = 0, storedSize = 0;
    read_u32le(file, end, storedCrc);
    read_u32le(file, end + 4, storedSize);

    const std::size_t n = chunks.size();
    // Chunk k owns the chunkLength bytes from k * chunkLength. The text has its full size before a
    // thread starts and is not resized until all have joined, so the pointers into it stay valid.
    std::string text(n * std::size_t{h.chunkLength}, '\0');
    std::vector<ChunkResult> results(n);
    if (threads == 0)
        threads = static_cast<unsigned>(std::clamp<std::size_t>(
            n / kChunksPerThread, 1, std::min(kMaxThreads, std::thread::hardware_concurrency())));
    auto work = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            results[k] = inflate_chunk(
                file, chunks[k], k + 1 == n, h.chunkLength,
                reinterpret_cast<std::uint8_t*>(text.data()) + k * std::size_t{h.chunkLength});
    };
    if (threads <= 1) {
        work(0, n);
    } else {
        std::vector<std::thread> pool;
        // Splits the chunks into adjoining ranges that cover them all: 10 chunks on 3 threads give
        // 0-3, 3-6 and 6-10, the end not included. With more threads than chunks some ranges are
        // empty.
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back(work, n * t / threads, n * (t + 1) / threads);
        for (std::thread& t : pool)
            t.join();
    }
    // Joins the chunk CRCs in file order into the CRC of the whole text without reading the text
    // again; crc32_combine needs the length of the second part for that.
    uLong crc = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (!results[k].error.empty())
            return damaged(name, chunks[k].start,
                           "dictzip chunk " + std::to_string(k) + " " + results[k].error);
        crc = k == 0
                  ? results[k].crc
                  : crc32_combine(crc, results[k].crc, static_cast<z_off_t>(results[k].produced));
    }
    // dictzip ends the stream after the last chunk with an empty final
    // block outside the chunk table; it must be all that lies between the
    // chunks and the trailer.
    if (!results[n - 1].ended) {
        // The room passed is 0, so nothing is stored here, but zlib refuses a null output pointer.
        std::uint8_t none[1];
        Chunk tail{chunksEnd, static_cast<std::uint32_t>(
                                  std::min<std::uint64_t>(end - chunksEnd, 0xFFFFFFFFu))};
        // Passing last as true allows the stream to end here. With no room, any byte the tail
        // inflates to counts as an overflow; an empty tail fails too, as it never reaches the end
        // of the stream.
        ChunkResult r = inflate_chunk(file, tail, true, 0, none);
        if (!r.error.empty() || !r.ended || end - chunksEnd > 0xFFFF)
            return damaged(name, chunksEnd,
                           "the compressed data does not end after the last chunk");
    } else if (end != chunksEnd) {
        return damaged(name, chunksEnd,
                       std::to_string(end - chunksEnd) + " bytes follow the last chunk");
    }
    // Cuts off the unused part of the last slot: 3 chunks of 1000 bytes whose last gives 250 leave
    // 2250.
    text.resize((n - 1) * std::size_t{h.chunkLength} + results[n - 1].produced);
    // The trailer stores the length mod 2^32, hence the cast before comparing.
    if (static_cast<std::uint32_t>(text.size()) != storedSize)
        return damaged(name, end + 4,
                       "the gzip trailer gives a length of " + std::to_string(storedSize) +
                           " bytes; the chunks inflate to " + std::to_string(text.size()));
    if (static_cast<std::uint32_t>(crc) != storedCrc)
        return damaged(name, end, "the CRC-32 of the gzip trailer does not match the data");
    return text;
}

// Out is a string or a byte vector. The buffer is stretched to its capacity before each inflate
// call and cut back to what was written after it, so out.size() is always the end of the real data
// at the top of the loop.
template <typename Out>
Result<Out> gunzip_to(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    Out out;
    // The last member's trailer gives its length mod 2^32: for the usual one
    // member that is the size to reserve.
    if (bytes.size() >= 18) {
        std::uint32_t hint = 0;
        read_u32le(bytes, bytes.size() - 4, hint);
        // A file of 100 bytes whose trailer claims 4 GB reserves at most 103,200 bytes here; the
        // loop grows the buffer if more really comes.
        out.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(hint, std::uint64_t{bytes.size()} * kMaxRatio)));
    }
    z_stream z{};
    // Adding 16 makes zlib expect a gzip header and check each member's CRC and length itself, so
    // a mismatch shows up as an error from inflate.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return Status::error(name + ": cannot start inflating", StatusCode::NoMemory);
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    auto consumed = [&] { return std::uint64_t{bytes.size()} - z.avail_in; };
    constexpr std::size_t kStep = 1 << 16;
    for (;;) {
        std::size_t at = out.size();
        // Keeps at least 64 KiB of room per call. A full buffer of 64 KiB asks for 128 KiB, as
        // half as much again would be too little; a full one of 1 MiB asks for 1.5 MiB, which
        // keeps the number of copies low.
        if (out.capacity() - at < kStep)
            out.reserve(std::max(out.capacity() * 3 / 2, at + kStep));
        out.resize(out.capacity());
        z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
        // avail_out is a 32-bit count, so at most 1 GiB is offered at a time; the next round
        // offers the rest.
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - at, 1u << 30));
        int rc = inflate(&z, Z_NO_FLUSH);
        out.resize(reinterpret_cast<const char*>(z.next_out) -
                   reinterpret_cast<const char*>(out.data()));
        if (rc == Z_STREAM_END) {
            // Another member may follow.
            if (z.avail_in == 0)
                break;
            // Leaves next_in and avail_in alone, so the next member is read from where this one
            // stopped and its text is appended to out.
            inflateReset(&z);
            continue;
        }
        // Z_BUF_ERROR means that no progress was possible, not that the data is bad; the test
        // below or another round with more room settles it.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            std::uint64_t where = consumed();
            std::string why = z.msg ? z.msg : "bad data";
            inflateEnd(&z);
            return damaged(name, where, "compressed data does not inflate (" + why + ")");
        }
        // Input used up with room to spare means the stream was cut off. With the room full as
        // well, inflate may still hold output, so the loop goes round again.
        if (z.avail_in == 0 && z.avail_out != 0) {
            inflateEnd(&z);
            return damaged(name, bytes.size(), "compressed data ends early");
        }
    }
    inflateEnd(&z);
    out.shrink_to_fit();
    return out;
}

}  // namespace

// The offset is tested first so that the subtraction cannot wrap, and offset + length, which
// could, is never formed. With 100 bytes of text, offset 90 and length 20 fail because 20 > 10;
// offset 100 with length 0 gives an empty view.
Status DictData::view(std::uint64_t offset, std::uint64_t length, std::string_view& out) const {
    if (offset > text_.size() || length > text_.size() - offset)
        return Status::error(name_ + ": entry at offset " + std::to_string(offset) + ", length " +
                             std::to_string(length) + " runs past the end of the data (" +
                             std::to_string(text_.size()) + " bytes)");
    out = std::string_view(text_).substr(static_cast<std::size_t>(offset),
                                         static_cast<std::size_t>(length));
    return Status::ok();
}

// On failure `out` is left as it was, since view fails before anything is appended.
Status DictData::read(std::uint64_t offset, std::uint64_t length, std::string& out) const {
    std::string_view v;
    if (Status s = view(offset, length, v); !s)
        return s;
    out.append(v);
    return Status::ok();
}

bool is_gzip(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

Result<std::string> gunzip(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    return gunzip_to<std::string>(bytes, name);
}

Result<std::vector<std::uint8_t>> gunzip_bytes(const std::vector<std::uint8_t>& bytes,
                                               const std::string& name) {
    return gunzip_to<std::vector<std::uint8_t>>(bytes, name);
}

// Takes the bytes by value so that the path overload can move its buffer in. The header is parsed
// for every gzip file, so a bad one is refused here even when gunzip does the inflating.
Result<std::unique_ptr<DictData>> open_dict_data(std::vector<std::uint8_t> bytes,
                                                 const std::string& name, unsigned threads) {
    if (!is_gzip(bytes)) {
        // A name that says it is compressed is believed over the content.
        if (name.ends_with(".dz") || name.ends_with(".gz"))
            return damaged(name, 0, "not a gzip file");
        std::string text(bytes.begin(), bytes.end());
        return std::make_unique<DictData>(std::move(text), name);
    }
    Result<GzipHeader> header = parse_gzip_header(bytes, name);
    if (!header)
        return header.status();
    // `threads` matters for the chunked form alone: the members of plain gzip are inflated one
    // after the other.
    Result<std::string> text = header->chunks.empty()
                                   ? gunzip(bytes, name)
                                   : inflate_dictzip(bytes, *header, name, threads);
    if (!text)
        return text.status();
    return std::make_unique<DictData>(std::move(*text), name);
}

Result<std::unique_ptr<DictData>> open_dict_data(const std::string& path, unsigned threads) {
    std::vector<std::uint8_t> bytes;
    if (!read_whole_file(path, bytes))
        return Status::error("cannot read " + path, StatusCode::CannotOpen);
    return open_dict_data(std::move(bytes), path, threads);
}

}  // namespace quillon
