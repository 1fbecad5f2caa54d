// A book file as the program opens it: header, index, entry reader and info
// block, then every headword, lookup, page and entry (fuzz/book_walk.h).

#include "fuzz/book_walk.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quillon::fuzz::WalkLimits limits;
    limits.maxEntries = 2048;
    limits.lookups = 32;
    quillon::fuzz::WalkReport r = quillon::fuzz::walk_book({data, size}, limits);
    if (!r.broken.empty())
        quillon::fuzz::fail_check(r.broken);
    return 0;
}
