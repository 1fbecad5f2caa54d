// vlx import stardict: the input is the .ifo, the .idx, the .dict data and
// the .syn, separated by the marker "\n\xff\xff\n".

#include "fuzz/fuzz_target.h"
#include "fuzz/import_check.h"
#include "tools/vlx/dict_data.h"
#include "tools/vlx/import_stardict.h"

// Parses the .ifo first, opens the dictionary data next and imports the index against both, then
// adds synonyms to the same collector; a failure at any step ends the run without a book check.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillon;
    std::vector<std::string_view> parts = fuzz::split_input(
        std::string_view(reinterpret_cast<const char*>(data), size), "\n\xff\xff\n", 4);
    auto bytes = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    Result<StardictInfo> info = parse_stardict_ifo(parts[0], "fuzz.ifo");
    if (!info)
        return 0;
    Result<std::unique_ptr<DictData>> dict = open_dict_data(bytes(parts[2]), "fuzz.dict");
    if (!dict)
        return 0;
    const std::vector<std::uint8_t> idx = bytes(parts[1]);
    ImportCollector collector;
    if (!import_stardict(*info, idx, "fuzz.idx", **dict, collector))
        return 0;
    // split_input pads its result to four pieces, so an input with fewer markers leaves this one
    // empty and skips the synonyms.
    if (!parts[3].empty() &&
        !import_stardict_synonyms(*info, idx, bytes(parts[3]), "fuzz.syn", collector))
        return 0;
    fuzz::check_imported_book(collector);
    return 0;
}
