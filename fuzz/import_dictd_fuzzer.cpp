// vlx import dictd: the input is an .index text, the marker "\n\xff\xff\n",
// then the .dict data (plain, gzip or dictzip).

#include "fuzz/fuzz_target.h"
#include "fuzz/import_check.h"
#include "tools/vlx/dict_data.h"
#include "tools/vlx/import_dictd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillon;
    std::vector<std::string_view> parts = fuzz::split_input(
        std::string_view(reinterpret_cast<const char*>(data), size), "\n\xff\xff\n", 2);
    Result<std::unique_ptr<DictData>> dict =
        open_dict_data(std::vector<std::uint8_t>(parts[1].begin(), parts[1].end()), "fuzz.dict");
    if (!dict)
        return 0;
    ImportCollector collector;
    std::string shortName;
    if (import_dictd(parts[0], "fuzz.index", **dict, collector, shortName))
        fuzz::check_imported_book(collector);
    return 0;
}
