#pragma once
// What `vlx serve` does to give memory back after a burst of load. The
// lookup threads allocate the texts they send; with glibc each thread would
// get a heap (an arena) of its own, and the pages a burst leaves free in
// them stay resident until something returns them. The server bounds the
// arenas once, at start, and trims the heaps when it falls quiet.

#include <chrono>
#include <cstdint>

namespace quillon {

// Bounds the heaps the C library keeps for threads to `arenas`; does
// nothing where the library has no such setting. Call before the threads
// start.
void limit_heap_arenas(int arenas);

// Returns the free pages of the heaps to the system once commands have
// been served and then none for `quiet`.
class HeapTrimmer {
  public:
    explicit HeapTrimmer(std::chrono::milliseconds quiet) : quiet_(quiet) {}

    // Called now and then with the count of commands served so far; true
    // when it trimmed.
    bool tick(std::uint64_t commands, std::chrono::steady_clock::time_point now);

  private:
    std::chrono::milliseconds quiet_;
    std::uint64_t seen_ = 0;     // the count at the last change
    std::uint64_t trimmed_ = 0;  // the count at the last trim
    std::chrono::steady_clock::time_point changed_{};
};

}  // namespace quillon
