#include "tools/vlx/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillon {

Status write_file_replacing(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return Status::error("cannot write " + path + ": " + std::strerror(errno), -3);
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    std::error_code ec;
    if (ok)
        std::filesystem::rename(temp, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        return Status::error("cannot write " + path, -3);
    }
    return Status::ok();
}

Result<std::string> read_text_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Status::error("cannot read " + path, -3);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return Status::error("cannot read " + path, -3);
    return text.str();
}

}  // namespace quillon
