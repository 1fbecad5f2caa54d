// Similar words: one search for each of five misspellings over a real book
// (QUILLON_BENCH_BOOK) and over a made-up index of two million headwords,
// against the same edit counting over a std::vector<std::string> of the
// headwords' letters held in memory (what a search that first copies the
// index out would cost per search, without the copy).
//
// usage: QUILLON_BENCH_BOOK=BOOK.vlx similar_bench [benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

#include "bookdata/book.h"
#include "bookdata/index_section_writer.h"
#include "bookdata/key_encoding.h"
#include "search/core/similar_words.h"

namespace quillon {
namespace {

// The benchmark argument indexes this array, so a word added here also needs DenseRange(0, 4) in
// main widened.
const char* const kWords[] = {"recieve", "definately", "seperate", "accomodate", "teh"};

// Empty until main moves the opened book in. BM_SimilarBook dereferences it without a check, so
// that has to happen before the benchmarks run.
std::unique_ptr<Book>& book() {
    static std::unique_ptr<Book> b;
    return b;
}

// Two million distinct made-up headwords of 2 to 16 letters, most of 5 to 10.
std::vector<std::string>& synthetic_keys() {
    static std::vector<std::string> keys = [] {
        // The fixed seed gives the same headwords on every run with a given standard library, so
        // timings stay comparable.
        std::mt19937 rng(18);
        std::normal_distribution<double> length(8.0, 2.5);
        // One relative weight per letter from a to z. They add up to 103, so e, with 12, makes up
        // about 12 letters in 103.
        std::discrete_distribution<int> letter(
            {8, 2, 3, 4, 12, 2, 2, 6, 7, 1, 1, 4, 2, 7, 8, 2, 1, 6, 6, 9, 3, 1, 2, 1, 2, 1});
        std::vector<std::string> k;
        k.reserve(2'300'000);
        // Draws 300,000 more than needed, since random words repeat and the repeats are dropped
        // below.
        while (k.size() < 2'300'000) {
            int n = std::clamp(static_cast<int>(length(rng)), 2, 16);
            std::string w;
            for (int i = 0; i < n; ++i)
                w.push_back(static_cast<char>('a' + letter(rng)));
            k.push_back(encode_key_v1(w));
        }
        // std::unique drops only neighbouring equals, so the sort must come first. The cut to two
        // million loses the keys that sort last, and std::min keeps resize from padding a shorter
        // list with empty keys.
        std::sort(k.begin(), k.end());
        k.erase(std::unique(k.begin(), k.end()), k.end());
        k.resize(std::min<std::size_t>(k.size(), 2'000'000));
        return k;
    }();
    return keys;
}

std::unique_ptr<Index>& synthetic_index() {
    // Built once, on the first call. A failed write leaves a null pointer for good, which callers
    // must test for.
    static std::unique_ptr<Index> index = [] {
        auto image = write_index_section(synthetic_keys(), {});
        return image ? index_open(std::make_unique<MemorySource>(std::move(*image)), 0) : nullptr;
    }();
    return index;
}

void run_similar(benchmark::State& state, Index& index) {
    const char* word = kWords[state.range(0)];
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<SimilarHit> hits = similar_words(index, word);
        found = hits.size();
        benchmark::DoNotOptimize(hits);
    }
    state.SetLabel(std::string(word) + ", " + std::to_string(found) + " hits");
}

void BM_SimilarBook(benchmark::State& state) {
    run_similar(state, book()->index());
}

void BM_SimilarTwoMillion(benchmark::State& state) {
    // The first call builds the keys and the index here, ahead of the timed loop.
    if (!synthetic_index()) {
        state.SkipWithError("cannot write the index");
        return;
    }
    state.counters["headwords"] = static_cast<double>(synthetic_index()->index_count());
    run_similar(state, *synthetic_index());
}

void BM_VectorTwoMillion(benchmark::State& state) {
    // Copied once and kept for all five words, so the timed loop measures the scan alone.
    static std::vector<std::string> letters = [] {
        std::vector<std::string> l;
        for (const std::string& k : synthetic_keys())
            l.emplace_back(primary_part(k));
        return l;
    }();
    // The copy owns its letters, because the encoded key is a temporary that is gone after this
    // statement.
    const std::string target = std::string(primary_part(encode_key_v1(kWords[state.range(0)])));
    // Costs are counted in half edits, hence the doubling: an edit limit of 2 would give 4 here.
    const int limit = similar_edit_limit(target.size()) * 2;
    for (auto _ : state) {
        std::size_t found = 0;
        for (const std::string& l : letters) {
            // The sizes are unsigned, so the smaller is taken from the larger to avoid wrapping
            // round. Each letter of difference costs 2, so under a limit of 4 a gap of 3 (cost 6)
            // skips the dearer similar_cost.
            std::size_t gap =
                l.size() > target.size() ? l.size() - target.size() : target.size() - l.size();
            if (static_cast<int>(gap) * 2 <= limit && similar_cost(target, l, limit) <= limit)
                ++found;
        }
        benchmark::DoNotOptimize(found);
    }
}

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
    const char* path = std::getenv("QUILLON_BENCH_BOOK");
    if (!path) {
        std::fprintf(stderr, "usage: QUILLON_BENCH_BOOK=BOOK.vlx %s [benchmark options]\n",
                     argv[0]);
        return 2;
    }
    auto opened = quillon::Book::open(path);
    if (!opened) {
        std::fprintf(stderr, "similar_bench: %s: %s\n", path, opened.status().message().c_str());
        return 2;
    }
    quillon::book() = std::move(opened.value());
    using Fn = void (*)(benchmark::State&);
    const std::pair<const char*, Fn> benches[] = {
        {"BM_SimilarBook", quillon::BM_SimilarBook},
        {"BM_SimilarTwoMillion", quillon::BM_SimilarTwoMillion},
        {"BM_VectorTwoMillion", quillon::BM_VectorTwoMillion}};
    // Gives names such as BM_SimilarBook/0 to BM_SimilarBook/4, one per misspelling.
    for (auto [name, fn] : benches)
        benchmark::RegisterBenchmark(name, fn)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
