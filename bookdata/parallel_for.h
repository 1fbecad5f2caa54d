#pragma once
// One parallel loop for the writers and importers: the work of every entry
// or line, cut into parts that threads take one after another. Callers keep
// each part's results apart and join them in order, so that what they make
// does not depend on the number of threads.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace quillon {

// Threads for work that asks for `wanted` (0: as many as suit), at most
// `most` and the machine's cores, at least 1.
inline unsigned worker_threads(std::size_t wanted, unsigned most) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::clamp<std::size_t>(wanted, 1, std::min(most, cores)));
}

// Runs f(k) for every k below `count` on up to `threads` threads (the
// calling one among them), each taking the next k not yet taken.
template <typename F>
void parallel_for(std::size_t count, unsigned threads, F&& f) {
    if (threads <= 1 || count <= 1) {
        for (std::size_t k = 0; k < count; ++k)
            f(k);
        return;
    }
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count;)
            f(k);
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < std::min<std::size_t>(threads, count); ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
}

}  // namespace quillon
