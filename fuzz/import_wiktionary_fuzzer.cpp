// vlx import wiktionary over a Wiktionary extract (JSON lines).

#include "fuzz/fuzz_target.h"
#include "fuzz/import_check.h"
#include "tools/vlx/import_wiktionary.h"
#include "tools/vlx/input_stream.h"

// Wraps the input in a memory stream, because this importer reads from a stream and not from a
// text, and checks the book only when the import succeeds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view file(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<quillon::InputStream> input = quillon::memory_input_stream(file, "fuzz.wiktionary");
    quillon::ImportCollector collector;
    if (quillon::import_wiktionary(*input, collector))
        quillon::fuzz::check_imported_book(collector);
    return 0;
}
