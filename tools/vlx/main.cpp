#include <iostream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "tools/vlx/vlx.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Builds hand their work to threads that allocate large buffers and
    // free them stage by stage. One arena, trimmed when a megabyte is
    // free at its top, gives that memory back instead of keeping a heap
    // per thread: GCIDE's import peaks at 230 MB rather than 320.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TRIM_THRESHOLD, 1 << 20);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    return quillon::run_vlx(args, std::cout, std::cerr);
}
