#include "tools/vlx/heap_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillon {

void limit_heap_arenas(int arenas) {
#if defined(__GLIBC__)
    if (arenas > 0)
        mallopt(M_ARENA_MAX, arenas);
#else
    (void)arenas;
#endif
}

void trim_heaps() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

namespace {

// Heaps for a writer's threads: with fewer they wait for each other's
// locks, with more they keep more freed memory apart.
constexpr int kWriterHeaps = 8;

}  // namespace

void share_heaps_for_writing(BookWriterOptions& options) {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    limit_heap_arenas(kWriterHeaps);
    options.text.textsReleased = trim_heaps;
}

bool HeapTrimmer::tick(std::uint64_t commands, std::chrono::steady_clock::time_point now) {
    if (commands != seen_) {
        seen_ = commands;
        changed_ = now;
        return false;
    }
    if (commands == trimmed_ || now - changed_ < quiet_)
        return false;
    trimmed_ = commands;
    trim_heaps();
    return true;
}

}  // namespace quillon
