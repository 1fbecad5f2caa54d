#include "tools/vlx/dict_data.h"

#include <zlib.h>

#include <algorithm>

#include "bookdata/byte_source.h"
#include "bookdata/bytes.h"

namespace quillon {

namespace {

constexpr std::uint8_t kFlagHeaderCrc = 2, kFlagExtra = 4, kFlagName = 8, kFlagComment = 16;
constexpr std::size_t kCachedChunks = 8;

Status past_end(const std::string& name, std::uint64_t offset, std::uint64_t length,
                std::uint64_t size) {
    return Status::error(name + ": entry at offset " + std::to_string(offset) + ", length " +
                         std::to_string(length) + " runs past the end of the data (" +
                         std::to_string(size) + " bytes)");
}

class PlainData final : public DictData {
  public:
    PlainData(std::string bytes, std::string name)
        : bytes_(std::move(bytes)), name_(std::move(name)) {}
    Status read(std::uint64_t offset, std::uint64_t length, std::string& out) override {
        if (offset > bytes_.size() || length > bytes_.size() - offset)
            return past_end(name_, offset, length, bytes_.size());
        out.append(bytes_, offset, length);
        return Status::ok();
    }

  private:
    std::string bytes_;
    std::string name_;
};

struct Chunk {
    std::uint64_t start;  // offset in the file
    std::uint32_t size;   // compressed bytes
};

class DictzipData final : public DictData {
  public:
    DictzipData(std::vector<std::uint8_t> file, std::string name, std::uint32_t chunkLength,
                std::vector<Chunk> chunks)
        : file_(std::move(file)),
          name_(std::move(name)),
          chunkLength_(chunkLength),
          chunks_(std::move(chunks)) {}

    Status read(std::uint64_t offset, std::uint64_t length, std::string& out) override {
        const std::uint64_t limit = size();
        if (offset > limit || length > limit - offset)
            return past_end(name_, offset, length, limit);
        while (length > 0) {
            std::uint64_t k = offset / chunkLength_;
            Result<const std::string*> chunk = inflated(static_cast<std::size_t>(k));
            if (!chunk)
                return chunk.status();
            const std::string& data = **chunk;
            std::uint64_t at = offset - k * chunkLength_;
            if (at >= data.size())
                return past_end(name_, offset, length, k * chunkLength_ + data.size());
            std::uint64_t n = std::min<std::uint64_t>(length, data.size() - at);
            out.append(data, at, n);
            offset += n;
            length -= n;
        }
        return Status::ok();
    }

  private:
    // The uncompressed size: the gzip trailer's, when it fits the chunk
    // table (it is kept modulo 2^32), else what the table allows.
    std::uint64_t size() const {
        const std::uint64_t most = std::uint64_t{chunkLength_} * chunks_.size();
        const std::uint64_t least = most - chunkLength_ + 1;
        std::uint32_t trailer = 0;
        if (file_.size() >= 4 && read_u32le(file_, file_.size() - 4, trailer) &&
            most < (1ull << 32) && trailer >= least && trailer <= most)
            return trailer;
        return most;
    }

    // The inflated chunk k, from a small cache of recently used chunks.
    Result<const std::string*> inflated(std::size_t k) {
        for (auto it = cache_.begin(); it != cache_.end(); ++it) {
            if (it->first == k) {
                cache_.splice(cache_.begin(), cache_, it);
                return &cache_.front().second;
            }
        }
        std::string data(chunkLength_, '\0');
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return Status::error(name_ + ": cannot start inflating", -1);
        const Chunk& c = chunks_[k];
        z.next_in = const_cast<Bytef*>(file_.data() + c.start);
        z.avail_in = c.size;
        z.next_out = reinterpret_cast<Bytef*>(data.data());
        z.avail_out = chunkLength_;
        int rc = inflate(&z, Z_SYNC_FLUSH);
        std::size_t produced = chunkLength_ - z.avail_out;
        inflateEnd(&z);
        bool last = k + 1 == chunks_.size();
        if ((rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) ||
            (!last && produced != chunkLength_))
            return Status::error(name_ + ": dictzip chunk " + std::to_string(k) + " at offset " +
                                 std::to_string(c.start) + " is damaged");
        data.resize(produced);
        if (cache_.size() == kCachedChunks)
            cache_.pop_back();
        cache_.emplace_front(k, std::move(data));
        return &cache_.front().second;
    }

    std::vector<std::uint8_t> file_;
    std::string name_;
    std::uint32_t chunkLength_;
    std::vector<Chunk> chunks_;
    std::list<std::pair<std::size_t, std::string>> cache_;
};

// Parses a gzip header; fills the dictzip chunk table when it has one.
// Returns the offset of the compressed data.
Result<std::size_t> parse_gzip_header(Bytes in, const std::string& name, std::uint32_t& chunkLength,
                                      std::vector<Chunk>& chunks) {
    auto damaged = [&](const std::string& what) {
        return Status::error(name + ": gzip header: " + what);
    };
    std::uint8_t method = 0, flags = 0;
    if (!read_u8(in, 2, method) || !read_u8(in, 3, flags) || in.size() < 10)
        return damaged("too short");
    if (method != 8)
        return damaged("unknown compression method " + std::to_string(method));
    std::size_t pos = 10;
    std::vector<std::uint16_t> sizes;
    if (flags & kFlagExtra) {
        std::uint16_t xlen = 0;
        if (!read_u16le(in, pos, xlen) || !has_bytes(in, pos + 2, xlen))
            return damaged("extra field runs past the end of the file");
        std::size_t at = pos + 2, end = pos + 2 + xlen;
        while (at + 4 <= end) {
            std::uint16_t len = 0;
            read_u16le(in, at + 2, len);
            if (at + 4 + len > end)
                return damaged("extra subfield at offset " + std::to_string(at) +
                               " runs past the extra field");
            if (in[at] == 'R' && in[at + 1] == 'A') {
                std::uint16_t version = 0, chlen = 0, chcnt = 0;
                Bytes ra = in.subspan(at + 4, len);
                if (!read_u16le(ra, 0, version) || !read_u16le(ra, 2, chlen) ||
                    !read_u16le(ra, 4, chcnt) || !has_bytes(ra, 6, std::size_t{chcnt} * 2))
                    return damaged("dictzip chunk table is truncated");
                if (version != 1)
                    return damaged("dictzip version " + std::to_string(version));
                if (chlen == 0)
                    return damaged("dictzip chunk length 0");
                chunkLength = chlen;
                sizes.resize(chcnt);
                for (std::size_t i = 0; i < chcnt; ++i)
                    read_u16le(ra, 6 + 2 * i, sizes[i]);
            }
            at += 4 + len;
        }
        pos = end;
    }
    for (std::uint8_t flag : {kFlagName, kFlagComment}) {
        if (flags & flag) {
            while (pos < in.size() && in[pos] != 0)
                ++pos;
            if (pos >= in.size())
                return damaged("name or comment runs past the end of the file");
            ++pos;
        }
    }
    if (flags & kFlagHeaderCrc)
        pos += 2;
    if (pos > in.size())
        return damaged("too short");
    std::uint64_t start = pos;
    for (std::uint16_t size : sizes) {
        if (start + size > in.size())
            return Status::error(name + ": dictzip chunk " + std::to_string(chunks.size()) +
                                 " runs past the end of the file");
        chunks.push_back({start, size});
        start += size;
    }
    return pos;
}

}  // namespace

bool is_gzip(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

Result<std::string> gunzip(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    std::string out;
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return Status::error(name + ": cannot start inflating", -1);
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    char buffer[1 << 16];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        int rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
        if (rc == Z_STREAM_END) {
            // Another member may follow.
            if (z.avail_in == 0)
                break;
            inflateReset(&z);
            continue;
        }
        if (rc != Z_OK) {
            std::uint64_t at = z.total_in;
            inflateEnd(&z);
            return Status::error(name + ": compressed data is damaged near offset " +
                                 std::to_string(at));
        }
        if (z.avail_in == 0 && z.avail_out != 0) {
            inflateEnd(&z);
            return Status::error(name + ": compressed data ends early");
        }
    }
    inflateEnd(&z);
    return out;
}

Result<std::unique_ptr<DictData>> open_dict_data(std::vector<std::uint8_t> bytes,
                                                 const std::string& name) {
    if (!is_gzip(bytes)) {
        std::string text(bytes.begin(), bytes.end());
        return std::unique_ptr<DictData>(std::make_unique<PlainData>(std::move(text), name));
    }
    std::uint32_t chunkLength = 0;
    std::vector<Chunk> chunks;
    Result<std::size_t> header = parse_gzip_header(bytes, name, chunkLength, chunks);
    if (!header)
        return header.status();
    if (chunks.empty()) {
        Result<std::string> text = gunzip(bytes, name);
        if (!text)
            return text.status();
        return std::unique_ptr<DictData>(std::make_unique<PlainData>(std::move(*text), name));
    }
    return std::unique_ptr<DictData>(
        std::make_unique<DictzipData>(std::move(bytes), name, chunkLength, std::move(chunks)));
}

Result<std::unique_ptr<DictData>> open_dict_data(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!read_whole_file(path, bytes))
        return Status::error("cannot read " + path, -3);
    return open_dict_data(std::move(bytes), path);
}

}  // namespace quillon
