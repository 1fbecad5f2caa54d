#pragma once
// How vlx's threaded commands share the C library's heaps. With glibc each
// thread may get a heap (an arena) of its own, and the pages left free in
// one stay resident, unused by the others, until something returns them.
// `vlx serve` bounds the arenas once, at start, and trims the heaps when it
// falls quiet after a burst of load; `vlx import` gives its threads a few
// heaps and trims them when the entry texts have been let go.

#include <chrono>
#include <cstdint>

#include "bookdata/book_writer.h"

namespace quillon {

// Bounds the heaps the C library keeps for threads to `arenas`; does
// nothing where the library has no such setting. Call before the threads
// start.
void limit_heap_arenas(int arenas);

// Returns the free pages of every heap to the system now.
void trim_heaps();

// Readies the heaps for writing a book on many threads (vlx import and vlx
// build), which allocate and free tens of megabytes stage after stage: a
// few heaps for the threads rather than vlx's one, on which they would wait
// for each other's lock (GCIDE's import spent 3.4 s of system time there);
// memory freed at the top of a heap kept for the next stage rather than
// faulted in again; and the entry texts, scattered over the threads' heaps,
// handed back once the writer lets them go. Call before the threads start.
void share_heaps_for_writing(BookWriterOptions& options);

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
