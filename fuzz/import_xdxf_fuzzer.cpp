// vlx import xdxf over an XDXF dictionary.

#include "fuzz/fuzz_target.h"
#include "fuzz/import_check.h"
#include "tools/vlx/import_xdxf.h"
#include "tools/vlx/input_stream.h"

// Runs the importer over a memory stream of the input; the name passed along is not examined, only
// the collected entries are, and only after a successful import.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view file(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<quillon::InputStream> input = quillon::memory_input_stream(file, "fuzz.xdxf");
    quillon::ImportCollector collector;
    std::string name;
    if (quillon::import_xdxf(*input, collector, name))
        quillon::fuzz::check_imported_book(collector);
    return 0;
}
