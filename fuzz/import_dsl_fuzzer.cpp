// vlx import dsl: the input is the DSL file (any encoding, plain, gzip or
// dictzip), optionally followed by the marker "\n\xff\xff\n" and an
// abbreviations file.

#include "fuzz/fuzz_target.h"
#include "fuzz/import_check.h"
#include "tools/vlx/dict_data.h"
#include "tools/vlx/import_dsl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillon;
    std::vector<std::string_view> parts = fuzz::split_input(
        std::string_view(reinterpret_cast<const char*>(data), size), "\n\xff\xff\n", 2);
    Result<std::unique_ptr<DictData>> dsl =
        open_dict_data(std::vector<std::uint8_t>(parts[0].begin(), parts[0].end()), "fuzz.dsl");
    if (!dsl)
        return 0;
    DslAbbreviations abbreviations;
    if (Result<DslAbbreviations> read = read_dsl_abbreviations(parts[1], "fuzz_abrv.dsl"))
        abbreviations = std::move(*read);
    std::string_view bytes;
    if (!(*dsl)->view(0, (*dsl)->size(), bytes))
        return 0;
    ImportCollector collector;
    std::string name;
    if (import_dsl(bytes, "fuzz.dsl", abbreviations, collector, name))
        fuzz::check_imported_book(collector);
    return 0;
}
