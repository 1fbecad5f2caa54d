#pragma once
// Running vlx in-process on files in a scratch directory.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "bookdata/codepage.h"
#include "tools/vlx/vlx.h"

namespace quillon::test {

struct VlxRun {
    int code = 0;
    std::string out;
    std::string err;
};

inline VlxRun vlx(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    VlxRun r;
    r.code = run_vlx(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// A directory removed with everything in it at the end of the test.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillon-vlx-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string write(const std::string& name, const std::string& contents) const {
        std::ofstream(file(name), std::ios::binary) << contents;
        return file(name);
    }

  private:
    std::string path_;
};

// Every entry of a book as `vlx entry` prints it (with --json when `json`),
// each followed by `separator`.
inline std::string printed_entries(const std::string& book, bool json,
                                   const std::string& separator = "") {
    std::string out;
    for (int n = 0;; ++n) {
        std::vector<std::string> args = {"entry", book, std::to_string(n)};
        if (json)
            args.push_back("--json");
        VlxRun r = vlx(args);
        if (r.code != 0)
            return out;
        out += r.out + separator;
    }
}

inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A number as dictd's index writes it, in base 64.
inline std::string dictd_number(std::uint64_t v) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    do {
        out.insert(out.begin(), digits[v % 64]);
        v /= 64;
    } while (v);
    return out;
}

// `utf8` in UTF-16, little- or big-endian, without a byte-order mark.
inline std::string utf16(std::string_view utf8, bool littleEndian) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = next_utf8(utf8, i);
        auto put = [&](char32_t unit) {
            char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
            out += littleEndian ? std::string{lo, hi} : std::string{hi, lo};
        };
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

// `data` as one gzip member.
inline std::string gzipped(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace quillon::test
