// vlx import jsonl over a JSON lines file.

#include "fuzz/fuzz_target.h"
#include "fuzz/import_check.h"
#include "tools/vlx/import_jsonl.h"

// Hands the raw input to the JSON lines importer as one text; only a successful import goes on to
// the book check.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view file(reinterpret_cast<const char*>(data), size);
    quillon::ImportCollector collector;
    if (quillon::import_jsonl(file, "fuzz.jsonl", collector))
        quillon::fuzz::check_imported_book(collector);
    return 0;
}
