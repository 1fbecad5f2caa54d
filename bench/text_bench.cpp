// The text section on its own: writing it from 200,000 generated entries
// (about 40 MB of dictionary-like text), opening it, reading entries in
// order and in a random order, and building the entry text model.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "bookdata/text_section.h"
#include "bookdata/text_section_writer.h"
#include "entryview/core/text_model.h"

namespace quillon {
namespace {

// The reading benchmarks use all of these entries; BM_TextWrite generates a fifth, 40,000, for
// each write.
constexpr std::size_t kEntries = 200000;

// Words follow a Zipf-like law over a vocabulary of made-up words, lines
// start with escape pairs and carry the colour markup, and some entries
// are long, as in real dictionaries.
std::vector<std::string> make_texts(std::size_t count, std::uint32_t seed) {
    std::mt19937 rng(seed);
    static const char* syllables[] = {"a",  "an", "ar", "ba", "be", "ca", "de",   "e",   "fi",
                                      "go", "in", "ka", "le", "mo", "ne", "or",   "pa",  "ri",
                                      "sa", "te", "un", "st", "th", "ou", "tion", "ing", "ly"};
    std::vector<std::string> vocabulary;
    // Each word joins one to four syllables. Repeated words are kept, and the weights of their
    // places then add up.
    for (int i = 0; i < 60000; ++i) {
        std::string w;
        for (int n = 1 + static_cast<int>(rng() % 4); n > 0; --n)
            w += syllables[rng() % std::size(syllables)];
        vocabulary.push_back(w);
    }
    std::vector<double> weight(vocabulary.size());
    // The word at place 0 is drawn twice as often as the one at place 1 and ten times as often as
    // the one at place 9.
    for (std::size_t i = 0; i < weight.size(); ++i)
        weight[i] = 1.0 / static_cast<double>(i + 1);
    std::discrete_distribution<std::size_t> zipf(weight.begin(), weight.end());
    std::vector<std::string> texts;
    texts.reserve(count);
    for (std::size_t e = 0; e < count; ++e) {
        std::string t;
        // About one entry in a hundred gets 20 lines, the others one to three.
        const int lines = rng() % 100 == 0 ? 20 : 1 + static_cast<int>(rng() % 3);
        for (int line = 0; line < lines; ++line) {
            t += "\x1B";
            // The second character of the pair runs from ':' to 'A', eight consecutive codes.
            t += static_cast<char>(':' + rng() % 8);
            for (int n = 2 + static_cast<int>(rng() % 24); n > 0; --n) {
                const std::string& w = vocabulary[zipf(rng)];
                // Four of the 40 outcomes add markup or a comma, so about nine words in ten are
                // plain.
                switch (rng() % 40) {
                    case 0:
                        t += "{" + w + "} ";
                        break;
                    case 1:
                        t += "\xB1" + w + "\xB2 ";
                        break;
                    case 2:
                        // The literal is split because a hex escape takes every hex digit after
                        // it: unsplit, \x021 would be the single character 0x21 instead of 0x02
                        // followed by '1'.
                        t += "\x02"
                             "1" +
                             w + "} ";
                        break;
                    case 3:
                        t += w + ", ";
                        break;
                    default:
                        t += w + " ";
                }
            }
            t += "[1913 Webster]";
        }
        texts.push_back(std::move(t));
    }
    return texts;
}

// Keeps the generated texts and the section written from them in memory, so the reading benchmarks
// touch no disk. The source is shared because each reader is opened over the same bytes.
struct Fixture {
    std::vector<std::string> texts;
    std::shared_ptr<ByteSource> source;
    std::size_t textBytes = 0;

    Fixture() : texts(make_texts(kEntries, 7)) {
        for (const std::string& t : texts)
            textBytes += t.size();
        // A failed write aborts the whole program, as the reading benchmarks have nothing to work
        // on without the section.
        auto section = write_text_section(texts, TextWriterOptions{});
        if (!section)
            std::abort();
        // Goes to stderr, apart from the results on stdout. The last figure is written size over
        // text size, so 0.400 would mean 40 bytes stored per 100 of text. It must come before the
        // move below, which gives the section's bytes away.
        std::fprintf(stderr,
                     "text section: %zu entries, %zu bytes of text, %zu bytes written (%.3f)\n",
                     texts.size(), textBytes, section->size(),
                     static_cast<double>(section->size()) / static_cast<double>(textBytes));
        source = std::make_shared<MemorySource>(std::move(section.value()));
    }
};

// Built on the first call, which is slow, so benchmarks must reach it before their timed loop.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Makes a new reader on each call over the one shared source. The section starts at offset 0
// because the source holds nothing else.
std::unique_ptr<EntryReader> open_reader() {
    auto r = text_open(fixture().source, 0, false);
    if (!r)
        std::abort();
    return std::move(r.value());
}

void BM_TextWrite(benchmark::State& state) {
    // A fifth of the book per run, so the figure is bytes of text per second.
    const std::vector<std::string> texts = make_texts(kEntries / 5, 11);
    std::size_t bytes = 0;
    for (const std::string& t : texts)
        bytes += t.size();
    for (auto _ : state) {
        auto section = write_text_section(texts, TextWriterOptions{});
        benchmark::DoNotOptimize(section);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
// Rates are based on wall-clock time, as the default CPU time covers the benchmark's own thread
// and would miss the writer's workers.
BENCHMARK(BM_TextWrite)->Unit(benchmark::kMillisecond)->UseRealTime();  // it uses threads

void BM_TextOpen(benchmark::State& state) {
    // Builds the fixture now; otherwise the first timed open would include generating and writing
    // all the text.
    fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(open_reader());
}
BENCHMARK(BM_TextOpen)->Unit(benchmark::kMicrosecond);

// Walks the records of entry n and adds up their sizes. A negative record number from the seek or
// the step ends the walk, so an entry without records gives 0.
std::size_t read_entry(EntryReader& r, std::int32_t n) {
    std::size_t bytes = 0;
    for (std::int32_t rec = text_seek_entry(r, n); rec >= 0; rec = text_next_record(r))
        bytes += r.record_bytes(rec).size();
    return bytes;
}

void BM_TextReadInOrder(benchmark::State& state) {
    auto r = open_reader();
    std::int32_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read_entry(*r, n));
        // Starts again at entry 0 after the last one, as the library may ask for more iterations
        // than there are entries.
        if (++n == r->entry_count())
            n = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextReadInOrder);

void BM_TextReadRandom(benchmark::State& state) {
    auto r = open_reader();
    // A fixed seed repeats the same sequence of entries in every run. The remainder is taken
    // unsigned, so n stays between 0 and entry_count() - 1.
    std::mt19937 rng(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(read_entry(
            *r, static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(r->entry_count()))));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextReadRandom);

void BM_TextModelRandom(benchmark::State& state) {
    auto r = open_reader();
    std::mt19937 rng(5);
    for (auto _ : state) {
        // Both steps are timed: building the text from the entry's records, then deriving the
        // style table from that text.
        auto text = build_new_text(
            *r, static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(r->entry_count())));
        StyleTable runs = build_style_table(*text);
        benchmark::DoNotOptimize(runs);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextModelRandom);

}  // namespace
}  // namespace quillon

BENCHMARK_MAIN();
