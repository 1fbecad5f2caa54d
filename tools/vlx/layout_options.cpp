#include "tools/vlx/layout_options.h"

namespace quillon {

const std::vector<std::string> kLayoutValuedOptions = {
    "collation",      "byte-order", "page-size",  "entries-per-page",
    "max-key-length", "block-size", "group-size", "element-width"};
const std::vector<std::string> kLayoutFlagOptions = {"no-separator"};

bool read_layout_options(CommandLine& cl, std::uint16_t pageSize, BookWriterOptions& options,
                         std::string& error) {
    std::string collation = cl.value("collation").value_or("fold");
    if (collation == "latin") {
        options.index.version = 2;
    } else if (collation != "fold") {
        error = "--collation must be fold or latin";
        return false;
    }
    std::string byteOrder = cl.value("byte-order").value_or("native");
    if (byteOrder != "native" && byteOrder != "swapped") {
        error = "--byte-order must be native or swapped";
        return false;
    }
    options.index.otherByteOrder = byteOrder == "swapped";
    std::optional<long> page = cl.number("page-size", 1, 65535, pageSize);
    std::optional<long> perPage = cl.number("entries-per-page", 0, 65535, 0);
    std::optional<long> maxKey = cl.number("max-key-length", 0, 65535, 0);
    std::optional<long> blockSize = cl.number("block-size", 1, 0x7FFFFFFF, options.text.blockSize);
    std::optional<long> groupSize = cl.number("group-size", 1, 0x7FFFFFFF, options.text.groupSize);
    std::optional<long> width = cl.number("element-width", 1, 2, options.text.elementWidth);
    if (!cl.ok()) {
        error = cl.error();
        return false;
    }
    options.index.pageSize = static_cast<std::uint16_t>(*page);
    options.index.entriesPerPage = static_cast<std::uint16_t>(*perPage);
    options.index.maxKeyLength = static_cast<std::uint16_t>(*maxKey);
    options.text.blockSize = static_cast<std::uint32_t>(*blockSize);
    options.text.groupSize = static_cast<std::uint32_t>(*groupSize);
    options.text.elementWidth = static_cast<int>(*width);
    options.text.separatorSymbol = !cl.flag("no-separator");
    return true;
}

}  // namespace quillon
