// Index lookups on a book-sized index: 200,000 headwords written once to a
// file, then exact and prefix lookups, stepping over every headword, and
// opening the file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "bookdata/index.h"
#include "bookdata/index_section_writer.h"
#include "search/core/pattern_search.h"

namespace quillon {
namespace {

constexpr std::size_t kHeadwords = 200000;

struct Fixture {
    std::string path;
    std::vector<std::string> words;  // display forms, in index order
    std::size_t bytes = 0;
    std::vector<std::string> keys;  // stored keys, sorted

    Fixture() {
        static const char* syllables[] = {
            "a",   "an",  "ar",   "ba",   "be",   "bi",  "bo",  "ca",  "ce",   "chi", "co", "da",
            "de",  "di",  "do",   "e",    "el",   "en",  "er",  "fa",  "fe",   "fi",  "ga", "ge",
            "gi",  "go",  "ha",   "he",   "hi",   "i",   "in",  "is",  "ja",   "ka",  "la", "le",
            "li",  "lo",  "lu",   "ma",   "me",   "mi",  "mo",  "mu",  "na",   "ne",  "ni", "no",
            "o",   "on",  "or",   "pa",   "pe",   "pi",  "po",  "qua", "ra",   "re",  "ri", "ro",
            "ru",  "sa",  "se",   "si",   "so",   "sta", "ste", "sto", "ta",   "te",  "ti", "to",
            "tra", "tri", "u",    "un",   "ur",   "va",  "ve",  "vi",  "wa",   "we",  "xe", "ya",
            "za",  "ze",  "tion", "ment", "ness", "ing", "ly",  "ous", "able", "er"};
        std::mt19937 rng(42);
        std::set<std::string> seen;
        std::vector<std::pair<std::string, std::string>> byKey;
        while (byKey.size() < kHeadwords) {
            std::string w;
            for (int n = 2 + static_cast<int>(rng() % 4); n > 0; --n)
                w += syllables[rng() % std::size(syllables)];
            if (rng() % 8 == 0)
                w[0] = static_cast<char>(w[0] - 0x20);
            if (rng() % 16 == 0)
                w.insert(w.size() / 2, 1, '-');
            std::string k = encode_key_v1(w);
            if (seen.insert(k).second)
                byKey.emplace_back(k, w);
        }
        std::sort(byKey.begin(), byKey.end());
        std::vector<std::string> sorted;
        for (auto& [k, w] : byKey) {
            sorted.push_back(k);
            words.push_back(w);
        }
        keys = sorted;
        auto image = write_index_section(sorted, IndexWriterOptions{});
        if (!image) {
            std::fprintf(stderr, "%s\n", image.status().message().c_str());
            std::abort();
        }
        bytes = image->size();
        path = (std::filesystem::temp_directory_path() / "quillon-index-bench.idx").string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(image->data()),
                   static_cast<std::streamsize>(image->size()));
    }
    ~Fixture() { std::remove(path.c_str()); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

std::unique_ptr<Index> open() {
    auto ix = index_open(fixture().path, 0);
    if (!ix)
        std::abort();
    return ix;
}

void BM_Write(benchmark::State& state) {
    const auto& keys = fixture().keys;
    for (auto _ : state)
        benchmark::DoNotOptimize(write_index_section(keys, IndexWriterOptions{}).is_ok());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}

void BM_Open(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        auto ix = open();
        benchmark::DoNotOptimize(ix->index_count());
    }
    state.counters["bytes"] = static_cast<double>(fixture().bytes);
}

void BM_FindExact(benchmark::State& state) {
    auto ix = open();
    const auto& words = fixture().words;
    std::mt19937 rng(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(ix->index_find_exact(words[rng() % words.size()]));
    state.SetItemsProcessed(state.iterations());
}

void BM_FindPrefix(benchmark::State& state) {
    auto ix = open();
    const auto& words = fixture().words;
    std::mt19937 rng(2);
    std::vector<std::string> prefixes;
    for (int i = 0; i < 4096; ++i) {
        const std::string& w = words[rng() % words.size()];
        prefixes.push_back(w.substr(0, 1 + rng() % w.size()));
    }
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ix->index_find_prefix(prefixes[i++ % prefixes.size()]));
    state.SetItemsProcessed(state.iterations());
}

void BM_StepAll(benchmark::State& state) {
    auto ix = open();
    std::int64_t stepped = 0;
    for (auto _ : state) {
        auto w = ix->index_headword_at(0);
        while (w) {
            ++stepped;
            w = ix->index_next_match();
        }
    }
    if (stepped != static_cast<std::int64_t>(state.iterations() * kHeadwords))
        state.SkipWithError("did not step over every headword");
    state.SetItemsProcessed(stepped);
}

void BM_PatternSearchWholeIndex(benchmark::State& state) {
    auto ix = open();
    for (auto _ : state)
        benchmark::DoNotOptimize(find_pattern_hits(*ix, "*ing*").hits.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kHeadwords));
}

BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindExact);
BENCHMARK(BM_FindPrefix);
BENCHMARK(BM_StepAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternSearchWholeIndex)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon

BENCHMARK_MAIN();
