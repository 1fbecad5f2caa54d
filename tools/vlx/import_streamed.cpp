#include "tools/vlx/import_streamed.h"

#include <sys/stat.h>

#include "tools/vlx/import_tei.h"
#include "tools/vlx/import_wiktionary.h"
#include "tools/vlx/import_xdxf.h"
#include "tools/vlx/input_stream.h"

namespace quillon {

bool is_streamed_import(std::string_view kind) {
    return kind == "xdxf" || kind == "tei" || kind == "wiktionary";
}

Status import_streamed(std::string_view kind, const std::string& path, ImportCollector& collector,
                       std::string& dictionaryName) {
    Result<std::unique_ptr<InputStream>> input = open_input_stream(path);
    if (!input)
        return input.status();
    // An extract names no dictionary; from a pipe there is no file name.
    if (kind == "wiktionary" && path == "-")
        dictionaryName = "Wiktionary";
    Status s = kind == "xdxf"  ? import_xdxf(**input, collector, dictionaryName)
               : kind == "tei" ? import_tei(**input, collector, dictionaryName)
                               : import_wiktionary(**input, collector);
    // A file's own size (compressed or not); a stream's bytes as read.
    struct stat st {};
    collector.summary().bytesIn =
        path != "-" && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
            ? static_cast<std::uint64_t>(st.st_size)
            : (*input)->bytes_read();
    return s;
}

}  // namespace quillon
