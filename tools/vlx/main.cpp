#include <iostream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "tools/vlx/vlx.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // One heap, trimmed when a megabyte is free at its top: the reading
    // commands are short and mostly on one thread. The commands that write
    // books or serve them set their own (heap_memory.h).
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TRIM_THRESHOLD, 1 << 20);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    return quillon::run_vlx(args, std::cout, std::cerr);
}
