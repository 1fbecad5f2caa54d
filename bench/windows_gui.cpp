// The index window in process, under Qt's offscreen platform: a type-ahead
// keystroke (edit, lookup, list scrolled and repainted) and a list page-down
// on a book of 1,000 headwords and on one of 1,000,000, which should cost the
// same, and the keystroke again while a full-text index is built beside it
// as Search Text builds one (threads at a lower priority, one core left);
// and, given GCIDE, the wildcard search "*ing" with its progress
// window and opening an entry of about 22 KB.
//
// usage: [QUILLON_BENCH_BOOK=gcide.vlx] windows_gui [benchmark options]
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "bookdata/book_writer.h"
#include "bookdata/key_encoding.h"
#include "fulltext/text_index.h"
#include "indexview/headword_list.h"
#include "indexview/index_window.h"
#include "indexview/pattern_window.h"
#include "program/books.h"
#include "program/program_parts.h"
#include "program/startup.h"
#include "resources/resources.h"
#include "shell/book_view.h"
#include "shell/router.h"
#include "shell/shell_state.h"
#include "toolkit/app.h"
#include "toolkit/automation.h"
#include "toolkit/dialog.h"
#include "toolkit/keys.h"
#include "toolkit/window.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

void pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// `count` distinct made-up words, in no particular order.
std::vector<std::string> made_up_words(std::size_t count) {
    static const char* syllables[] = {
        "a",  "an", "ar", "ba", "be", "bi", "bo",  "ca", "ce",  "co",   "da",  "de",
        "di", "e",  "el", "en", "er", "fa", "fe",  "ga", "ge",  "ha",   "he",  "hi",
        "i",  "in", "is", "ka", "la", "le", "li",  "lo", "ma",  "me",   "mi",  "mo",
        "na", "ne", "no", "o",  "on", "or", "pa",  "pe", "po",  "ra",   "re",  "ri",
        "ro", "sa", "se", "si", "so", "ta", "te",  "ti", "to",  "tra",  "tri", "u",
        "un", "va", "ve", "wa", "ya", "za", "ing", "ly", "ous", "tion", "ness"};
    std::mt19937 rng(7);
    std::set<std::string> seen;
    std::vector<std::string> words;
    while (words.size() < count) {
        std::string w;
        for (int n = 2 + static_cast<int>(rng() % 4); n > 0; --n)
            w += syllables[rng() % std::size(syllables)];
        if (seen.insert(encode_key_v1(w)).second)
            words.push_back(w);
    }
    return words;
}

// Opens `name` in the current folder; the slot it took, or -1.
int open_book(const std::string& name) {
    std::vector<bool> taken;
    for (const auto& b : shell().books)
        taken.push_back(b != nullptr);
    if (!book_open_file(name))
        return -1;
    pump();
    for (std::size_t k = 0; k < taken.size(); ++k)
        if (!taken[k] && shell().books[k])
            return static_cast<int>(k);
    return -1;
}

struct OpenedBook {
    int slot = -1;
    std::vector<std::string> words;
};

// Writes a book of `count` made-up headwords and opens it as the command
// line does.
OpenedBook open_made_up_book(const fs::path& dir, std::size_t count) {
    OpenedBook opened;
    opened.words = made_up_words(count);
    BookInfo info;
    info.title = std::to_string(count) + " words";
    std::vector<BookEntry> entries;
    entries.reserve(count);
    for (const std::string& w : opened.words)
        entries.push_back({w, w + " explained."});
    auto bytes = write_book(info, std::move(entries), BookWriterOptions{});
    if (!bytes)
        return opened;
    fs::path path = dir / ("words" + std::to_string(count) + ".vlx");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes->data(), 1, bytes->size(), f);
    std::fclose(f);
    tk::set_current_directory(dir.string());
    opened.slot = open_book(path.filename().string());
    return opened;
}

BookView& view_of(int slot) {
    return *book_view_of(shell().books[static_cast<std::size_t>(slot)]->indexWindow);
}

std::vector<OpenedBook>& books() {
    static std::vector<OpenedBook> b;
    return b;
}

fs::path& indexed_book() {
    static fs::path p;
    return p;
}
fs::path& scratch_folder() {
    static fs::path p;
    return p;
}

// Builds `book`'s full-text index again and again until stopped, on a
// thread at the priority and with the threads that Search Text uses.
class BackgroundIndexing {
  public:
    explicit BackgroundIndexing(const fs::path& book) {
        worker_ = std::thread([this, book] {
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
            TextIndexOptions options;
            options.folder = (scratch_folder() / "fulltext").string();
            options.threads =
                std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, 8);
            while (!stop_) {
                build_text_index(
                    book.string(), options,
                    [this](std::int64_t, std::int64_t) { return !stop_.load(); }, true);
                ++builds_;
            }
        });
        // Let the build get under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ~BackgroundIndexing() {
        stop_ = true;
        worker_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<int> builds_{0};
    std::thread worker_;
};

void type_ahead_keystrokes(benchmark::State& state);

// One keystroke per iteration, typing headwords of the book one after the
// other; the field is emptied (untimed) between words.
void BM_TypeAheadKeystroke(benchmark::State& state) {
    type_ahead_keystrokes(state);
}

// The same while an index is being built.
void BM_TypeAheadKeystrokeWhileIndexing(benchmark::State& state) {
    BackgroundIndexing indexing(indexed_book());
    type_ahead_keystrokes(state);
}

void type_ahead_keystrokes(benchmark::State& state) {
    OpenedBook& book = books()[static_cast<std::size_t>(state.range(0))];
    BookView& v = view_of(book.slot);
    tk::bring_to_front(v.indexWindow);
    activate_search_field(v);
    pump();
    std::mt19937 rng(3);
    std::string word;
    std::size_t at = 0;
    for (auto _ : state) {
        if (at == word.size()) {
            state.PauseTiming();
            tk::send_key(tk::kVkEscape, false, false, false);
            pump();
            word = book.words[rng() % book.words.size()];
            at = 0;
            state.ResumeTiming();
        }
        tk::type_text(std::string(1, word[at++]));
        pump();
    }
    state.counters["headwords"] = static_cast<double>(v.index->index_count());
}

// Page-down in the headword list, back to the top (untimed) near the end.
void BM_ListPageDown(benchmark::State& state) {
    OpenedBook& book = books()[static_cast<std::size_t>(state.range(0))];
    BookView& v = view_of(book.slot);
    tk::bring_to_front(v.indexWindow);
    tk::set_focus(v.headwordList);
    pump();
    const std::int32_t count = v.index->index_count();
    for (auto _ : state) {
        if (get_selected_row(v.headwordList) > count - 100) {
            state.PauseTiming();
            tk::send_key(tk::kVkHome, false, true, false);
            pump();
            state.ResumeTiming();
        }
        tk::send_key(tk::kVkNext, false, false, false);
        pump();
    }
    state.counters["headwords"] = static_cast<double>(count);
}

// The wildcard search of the index window over a real book.
void BM_WildcardSearchWithProgress(benchmark::State& state) {
    BookView& v = view_of(static_cast<int>(state.range(0)));
    std::int64_t hits = 0;
    for (auto _ : state)
        hits = pattern_search(v.indexWindow, *v.index, "*ing")->count();
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["headwords"] = static_cast<double>(v.index->index_count());
}

// Opening an entry of about 22 KB in the entry window (decode, text model,
// layout and paint), two such entries in turn so that each is built anew.
void BM_OpenLargeEntry(benchmark::State& state) {
    BookView& v = view_of(static_cast<int>(state.range(0)));
    const std::int32_t entries[] = {v.index->index_find_exact("Turn"),
                                    v.index->index_find_exact("To break ground")};
    if (entries[0] < 0 || entries[1] < 0) {
        state.SkipWithError("the book has no entries 'Turn' and 'To break ground'");
        return;
    }
    int next = 0;
    for (auto _ : state) {
        show_entry(v, entries[next]);
        pump();
        next = 1 - next;
    }
}

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
    using namespace quillon;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const char* real = std::getenv("QUILLON_BENCH_BOOK");
    const fs::path realBook = real ? fs::absolute(real) : fs::path();
    fs::path dir = fs::temp_directory_path() / ("quillon-windows-gui-" + std::to_string(getpid()));
    fs::create_directories(dir);
    scratch_folder() = dir;
    setenv("QUILLON_CONFIG_DIR", dir.c_str(), 1);
    QApplication app(argc, argv);
    tk::register_dialogs(dialog_resources());
    tk::open_application(program_config(), program_hooks(), {});
    install_program_parts();
    tk::DialogObserver answers;
    answers.answer = [](tk::BoxKind, const std::string&) { return std::string("OK"); };
    tk::set_dialog_observer(answers);
    pump();

    for (std::size_t count : {1000u, 1000000u}) {
        books().push_back(open_made_up_book(dir, count));
        if (books().back().slot < 0) {
            std::fprintf(stderr, "windows_gui: cannot open a book of %zu headwords\n", count);
            return 1;
        }
    }
    for (int b = 0; b < 2; ++b) {
        std::string size = b == 0 ? "1k" : "1M";
        benchmark::RegisterBenchmark(("BM_TypeAheadKeystroke/" + size).c_str(),
                                     BM_TypeAheadKeystroke)
            ->Arg(b)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_ListPageDown/" + size).c_str(), BM_ListPageDown)
            ->Arg(b)
            ->Unit(benchmark::kMicrosecond);
    }
    // The book indexed meanwhile: the real one when given, else the large one.
    indexed_book() = real ? realBook : dir / "words1000000.vlx";
    benchmark::RegisterBenchmark("BM_TypeAheadKeystrokeWhileIndexing/1M",
                                 BM_TypeAheadKeystrokeWhileIndexing)
        ->Arg(1)
        ->Unit(benchmark::kMicrosecond);
    if (real) {
        const fs::path& p = realBook;
        tk::set_current_directory(p.parent_path().string());
        int slot = open_book(p.filename().string());
        if (slot >= 0) {
            benchmark::RegisterBenchmark("BM_WildcardSearchWithProgress",
                                         BM_WildcardSearchWithProgress)
                ->Arg(slot)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_OpenLargeEntry", BM_OpenLargeEntry)
                ->Arg(slot)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    close_all_books();
    tk::close_application();
    fs::remove_all(dir);
    return 0;
}
