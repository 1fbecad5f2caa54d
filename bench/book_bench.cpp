// A whole book of 200,000 headwords made by write_book: opening it (header,
// index, text and info), looking words up as Enter does, and reading
// entries in a random order.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "bookdata/book.h"
#include "bookdata/book_writer.h"
#include "search/core/word_lookup.h"

namespace quillon {
namespace {

constexpr std::size_t kHeadwords = 200000;

struct Fixture {
    std::string path;
    std::vector<std::string> words;

    Fixture() {
        static const char* syllables[] = {"a",  "an", "ar", "ba", "be", "ca",   "de",  "e",
                                          "fi", "go", "in", "ka", "le", "mo",   "ne",  "or",
                                          "pa", "ri", "sa", "te", "un", "tion", "ing", "\x82"};
        static const char* text[] = {"the",
                                     "of",
                                     "letter",
                                     "type",
                                     "{face}",
                                     "serif",
                                     "line",
                                     "page",
                                     "ink",
                                     "\x02"
                                     "1press}",
                                     "word",
                                     "and"};
        std::mt19937 rng(7);
        std::set<std::string> seen;
        std::vector<BookEntry> entries;
        while (entries.size() < kHeadwords) {
            std::string w;
            for (int n = 2 + static_cast<int>(rng() % 4); n > 0; --n)
                w += syllables[rng() % std::size(syllables)];
            if (!seen.insert(w).second)
                continue;
            std::string t;
            for (int line = 1 + static_cast<int>(rng() % 4); line > 0; --line) {
                t += "\x1B"
                     "A";
                for (int n = 3 + static_cast<int>(rng() % 12); n > 0; --n)
                    t += std::string(text[rng() % std::size(text)]) + " ";
            }
            words.push_back(w);
            entries.push_back({w, t});
        }
        BookInfo info;
        info.title = "Bench";
        auto book = write_book(info, std::move(entries), {});
        if (!book) {
            std::fprintf(stderr, "%s\n", book.status().message().c_str());
            std::abort();
        }
        path = (std::filesystem::temp_directory_path() / "quillon-book-bench.vlx").string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(book->data()),
                   static_cast<std::streamsize>(book->size()));
        std::printf("book: %zu headwords, %zu bytes\n", words.size(), book->size());
    }
    ~Fixture() { std::remove(path.c_str()); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_BookOpen(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto book = Book::open(f.path);
        benchmark::DoNotOptimize(book.is_ok());
    }
}
BENCHMARK(BM_BookOpen)->Unit(benchmark::kMicrosecond);

void BM_FindWord(benchmark::State& state) {
    Fixture& f = fixture();
    auto book = Book::open(f.path);
    std::mt19937 rng(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(find_word((*book)->index(), f.words[rng() % f.words.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindWord);

void BM_ReadEntryRandom(benchmark::State& state) {
    Fixture& f = fixture();
    auto book = Book::open(f.path);
    EntryReader& text = (*book)->text();
    std::mt19937 rng(2);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto n = static_cast<std::int32_t>(rng() % f.words.size());
        for (std::int32_t r = text_seek_entry(text, n); r >= 0; r = text_next_record(text))
            bytes += text.record_bytes(r).size();
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadEntryRandom);

}  // namespace
}  // namespace quillon

BENCHMARK_MAIN();
