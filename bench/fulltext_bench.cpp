// Full-text queries on a real book's index, in process: the index opened
// once, then each query parsed, matched and its best 20 hits read, as vlx
// text and the program do. The book's index is built first when missing
// (into $XDG_CACHE_HOME/quillon/fulltext, as vlx index does).
//
// usage: QUILLON_BENCH_BOOK=BOOK.vlx fulltext_bench [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "fulltext/text_index.h"

namespace quillon {
namespace {

std::unique_ptr<TextIndex>& index() {
    static std::unique_ptr<TextIndex> i;
    return i;
}

void query(benchmark::State& state, const char* q) {
    std::size_t hits = 0;
    for (auto _ : state) {
        Result<TextMatches> m = index()->search(q, 20);
        if (!m) {
            state.SkipWithError(m.status().message().c_str());
            return;
        }
        hits = m.value().hits().size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

void TwoWords(benchmark::State& s) {
    query(s, "printing press");
}
void Phrase(benchmark::State& s) {
    query(s, "\"printing press\"");
}
void Boolean(benchmark::State& s) {
    query(s, "press AND printing NOT type");
}
void Wildcard(benchmark::State& s) {
    query(s, "print*");
}
BENCHMARK(TwoWords)->Unit(benchmark::kMicrosecond);
BENCHMARK(Phrase)->Unit(benchmark::kMicrosecond);
BENCHMARK(Boolean)->Unit(benchmark::kMicrosecond);
BENCHMARK(Wildcard)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
    const char* book = std::getenv("QUILLON_BENCH_BOOK");
    if (book == nullptr) {
        std::fprintf(stderr, "usage: QUILLON_BENCH_BOOK=BOOK.vlx fulltext_bench\n");
        return 2;
    }
    auto opened = quillon::TextIndex::open_or_build(book, quillon::TextIndexOptions{});
    if (!opened) {
        std::fprintf(stderr, "fulltext_bench: %s\n", opened.status().message().c_str());
        return 3;
    }
    quillon::index() = std::move(opened.value());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
