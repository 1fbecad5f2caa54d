// Exact lookups on a real book against the simplest thing that could work:
// a binary search over every headword held in a sorted
// std::vector<std::string>. Both look up the same 1,000 headwords in the
// same random order; the counter heap_bytes is what each holds on the heap
// once it is ready (the open book with its index and text reader, or the
// vector with its strings).
//
// The same keys are also written as bare index sections with smaller and
// larger pages, to show what the page size costs and saves.
//
// usage: QUILLON_BENCH_BOOK=BOOK.vlx lookup_bench [benchmark options]
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "bookdata/book.h"
#include "bookdata/index_section_writer.h"
#include "search/core/pattern_search.h"

namespace quillon {
namespace {

constexpr std::size_t kLookups = 1000;

std::size_t heap_in_use() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

struct Data {
    std::string bookPath;
    std::vector<std::string> storedKeys;  // in index order
    std::vector<std::string> words;       // display forms of kLookups headwords, shuffled
};

Data& data() {
    static Data d;
    return d;
}

bool load(const std::string& path) {
    Data& d = data();
    d.bookPath = path;
    auto opened = Book::open(path);
    if (!opened) {
        std::fprintf(stderr, "lookup_bench: %s: %s\n", path.c_str(),
                     opened.status().message().c_str());
        return false;
    }
    Index& index = opened.value()->index();
    std::vector<std::string> all;
    for (auto key = index.index_seek_key(std::nullopt); key; key = index.index_next_key()) {
        d.storedKeys.emplace_back(*key);
        all.push_back(*index.index_decode_key(*key));
    }
    std::mt19937 rng(9);
    std::shuffle(all.begin(), all.end(), rng);
    all.resize(std::min(kLookups, all.size()));
    d.words = std::move(all);
    return !d.words.empty();
}

// Exact lookups on the open book, as `vlx find` does first.
void BM_BookExactLookup(benchmark::State& state) {
    const std::size_t before = heap_in_use();
    auto opened = Book::open(data().bookPath);
    if (!opened) {
        state.SkipWithError("cannot open the book");
        return;
    }
    const std::size_t held = heap_in_use() - before;
    Index& index = opened.value()->index();
    std::int64_t found = 0;
    for (auto _ : state)
        for (const std::string& w : data().words)
            found += index.index_find_exact(w) >= 0;
    if (found != static_cast<std::int64_t>(state.iterations() * data().words.size()))
        state.SkipWithError("a headword was not found");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(data().words.size()));
    state.counters["heap_bytes"] = static_cast<double>(held);
    // What the decoded pages the lookups visited take besides.
    state.counters["page_cache_bytes"] = static_cast<double>(index.page_cache_bytes());
}

// vlx search '*ing' --all a second time in the same program: the book stays
// open, so its pages are decoded already.
void BM_WildcardSearchAgain(benchmark::State& state) {
    auto opened = Book::open(data().bookPath);
    if (!opened) {
        state.SkipWithError("cannot open the book");
        return;
    }
    Index& index = opened.value()->index();
    const std::size_t first = find_pattern_hits(index, "*ing", {}, -1).hits.size();
    for (auto _ : state) {
        PatternResult result = find_pattern_hits(index, "*ing", {}, -1);
        if (result.hits.size() != first)
            state.SkipWithError("the second search found other hits");
        benchmark::DoNotOptimize(result);
    }
    state.counters["hits"] = static_cast<double>(first);
    state.counters["page_cache_bytes"] = static_cast<double>(index.page_cache_bytes());
}

// vlx search '*ing' --all as the command does it: every page decoded on
// the way and dropped once passed.
void BM_WildcardSearchFirst(benchmark::State& state) {
    auto opened = Book::open(data().bookPath);
    if (!opened) {
        state.SkipWithError("cannot open the book");
        return;
    }
    Index& index = opened.value()->index();
    index.set_page_cache_limit(0);
    std::size_t hits = 0;
    for (auto _ : state) {
        PatternResult result = find_pattern_hits(index, "*ing", {}, -1);
        hits = result.hits.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

// The same lookups with std::lower_bound over all display forms.
void BM_VectorBinarySearch(benchmark::State& state) {
    const std::size_t before = heap_in_use();
    std::vector<std::string> sorted;
    {
        auto opened = Book::open(data().bookPath);
        Index& index = opened.value()->index();
        sorted.reserve(static_cast<std::size_t>(index.index_count()));
        for (auto w = index.index_headword_at(0); w; w = index.index_next_match())
            sorted.emplace_back(*w);
    }
    std::sort(sorted.begin(), sorted.end());
    const std::size_t held = heap_in_use() - before;
    std::int64_t found = 0;
    for (auto _ : state)
        for (const std::string& w : data().words) {
            auto at = std::lower_bound(sorted.begin(), sorted.end(), w);
            found += at != sorted.end() && *at == w;
        }
    if (found != static_cast<std::int64_t>(state.iterations() * data().words.size()))
        state.SkipWithError("a headword was not found");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(data().words.size()));
    state.counters["heap_bytes"] = static_cast<double>(held);
}

// The book's keys rewritten as a bare index section with pages of
// state.range(0) bytes.
void BM_IndexPageSize(benchmark::State& state) {
    IndexWriterOptions options;
    options.pageSize = static_cast<std::uint16_t>(state.range(0));
    auto image = write_index_section(data().storedKeys, options);
    if (!image) {
        state.SkipWithError(image.status().message().c_str());
        return;
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / "quillon-lookup-bench.idx").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image->data()),
               static_cast<std::streamsize>(image->size()));
    const std::size_t before = heap_in_use();
    auto index = index_open(path, 0);
    const std::size_t held = heap_in_use() - before;
    std::remove(path.c_str());
    if (!index) {
        state.SkipWithError("cannot open the index");
        return;
    }
    for (auto _ : state)
        for (const std::string& w : data().words)
            benchmark::DoNotOptimize(index->index_find_exact(w));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(data().words.size()));
    state.counters["heap_bytes"] = static_cast<double>(held);
    state.counters["section_bytes"] = static_cast<double>(image->size());
}

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
    const char* book = std::getenv("QUILLON_BENCH_BOOK");
    if (!book || !quillon::load(book)) {
        std::fprintf(stderr, "usage: QUILLON_BENCH_BOOK=BOOK.vlx %s [benchmark options]\n",
                     argv[0]);
        return 2;
    }
    benchmark::RegisterBenchmark("BM_BookExactLookup", quillon::BM_BookExactLookup)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_VectorBinarySearch", quillon::BM_VectorBinarySearch)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_WildcardSearchFirst", quillon::BM_WildcardSearchFirst)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_WildcardSearchAgain", quillon::BM_WildcardSearchAgain)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_IndexPageSize", quillon::BM_IndexPageSize)
        ->Arg(256)
        ->Arg(512)
        ->Arg(1024)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
