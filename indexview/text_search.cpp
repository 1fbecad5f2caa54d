/*
 * Runs a full-text query over one or all open books and shows the hits as result lists in their
 * index windows. The dialog makes a request; if an index is missing, a worker thread builds it
 * while a timer on the interface side shows progress, and the same request runs again when the
 * build ends. One global job marks a build in progress and keeps a second from starting. The
 * matches behind each shown list are remembered, so that opening an entry can select its first
 * matched word.
 */
#include "indexview/text_search.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bookdata/codepage.h"
#include "entryview/entry_commands.h"
#include "entryview/entry_text_range.h"
#include "entryview/entry_window.h"
#include "fulltext/entry_words.h"
#include "fulltext/text_index.h"
#include "indexview/index_window.h"
#include "indexview/lookup.h"
#include "resources/ids.h"
#include "shell/book_record.h"
#include "shell/book_view.h"
#include "shell/messages.h"
#include "shell/script.h"
#include "shell/shell_state.h"
#include "shell/window_record.h"
#include "toolkit/app.h"
#include "toolkit/dialog.h"
#include "toolkit/menu.h"
#include "toolkit/timer.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

namespace search_dialog = dlg::search_text;
namespace indexing = dlg::indexing;
// A result list holds at most this many entries, best first.
constexpr int kMaxTextHits = 5000;
constexpr int kTickMs = 50;
// The selection that fills the query field.
constexpr std::size_t kSelectionLimit = 125;

// Holds copies instead of a pointer to the book, because the book may be closed while its index is
// being built. Slot and path together tell later whether it is still the same book.
struct Target {
    short slot = -1;
    std::string path;
    std::string title;  // book code page
};

// The request the user made: its query (UTF-8) and its books.
struct Request {
    tk::Win origin = nullptr;  // the window the command came from
    std::string query;
    bool allBooks = false;
    std::vector<Target> targets;
};

// The books being indexed on the worker thread.
struct BuildJob {
    // The worker reads the missing list and the cancel flag and writes current, done, total,
    // result and finished. The window, focus and timer fields belong to the interface thread, so
    // they need no atomics.
    Request request;
    std::vector<Target> missing;
    std::thread worker;
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    std::atomic<int> current{0};  // index into `missing`
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> total{0};
    // A plain field: it may be read once finished is seen as true or the worker has been joined,
    // not before.
    Status result;  // written by the worker before `finished`
    tk::Dialog* window = nullptr;
    tk::Win focus = nullptr;  // where the keyboard was when the build began
    bool shownWindow = false;
    tk::TimerId timer = 0;
    int shownPercent = -1;
    // Kept apart from the atomic flag above, which also stops the worker at exit; this one records
    // that the search must not follow.
    bool cancelled = false;  // the user stopped it
};

// Non-null from the start of a build until its end has been handled; other functions test it to
// learn whether a build is running.
std::unique_ptr<BuildJob> gJob;
std::string gLastQuery;  // display bytes
bool gLastAllBooks = false;

// What a book's shown result list came from, so that opening one of its
// entries can select the match.
struct ShownMatches {
    // Compared with the view's current list to see whether that list is still the one these
    // matches belong to; it is not dereferenced.
    const tk::StringList* list = nullptr;
    std::shared_ptr<TextMatches> matches;
    std::map<std::int32_t, std::size_t> hitOf;  // entry number -> hit
};
std::map<BookView*, ShownMatches> gShown;

TextIndexOptions index_options() {
    TextIndexOptions o;
    // Leave a core to the program; the builders run at a lower priority.
    int cores = static_cast<int>(std::thread::hardware_concurrency());
    // The core count may be reported as 0 when unknown, which gives -1 here and is raised to 1.
    // With 4 cores the result is 3, with 16 it is 8.
    o.threads = std::clamp(cores - 1, 1, 8);
    return o;
}

// An entry window leads to its book's view, then an index window with the focus is tried, and last
// the current index window. The result can still be null.
BookView* focused_book_view() {
    tk::Win f = tk::focus_window();
    WindowRecord* r = window_record(f);
    if (r != nullptr && r->kind == kEntryWindow) {
        return entry_window_book_view(f);
    }
    if (BookView* v = book_view_of(f)) {
        return v;
    }
    return book_view_of(shell().currentIndexWindow);
}

// Empty slots and books without a live index window are left out. With all false, a null current
// view gives an empty list.
std::vector<Target> targets_for(const BookView* current, bool all) {
    std::vector<Target> out;
    for (const auto& book : shell().books) {
        if (!book || !tk::is_window(book->indexWindow)) {
            continue;
        }
        BookView* v = book_view_of(book->indexWindow);
        if (v == nullptr || (!all && v != current)) {
            continue;
        }
        out.push_back({book->slot, book->path, book->title});
    }
    return out;
}

// The book of `t` when it is still the one open in its slot.
BookView* view_of(const Target& t) {
    if (t.slot < 0 || t.slot >= kBookSlotCount) {
        return nullptr;
    }
    const auto& book = shell().books[static_cast<std::size_t>(t.slot)];
    // A slot can hold another book by now, so the path has to match as well.
    if (!book || book->path != t.path) {
        return nullptr;
    }
    return book_view_of(book->indexWindow);
}

// Counts occupied slots only: with books in slots 0 and 2, slot 2 gives 1. The result is an offset
// into the book window menu items; -1 means the slot holds no book.
int open_book_number(short slot) {
    int j = 0;
    for (const auto& book : shell().books) {
        if (!book) {
            continue;
        }
        if (book->slot == slot) {
            return j;
        }
        ++j;
    }
    return -1;
}

// Declared early because the end of a build calls it, while it can itself start a build.
void run_request(const Request& request, bool mayBuild);

// --- the build ----------------------------------------------------------------

void build_missing(BuildJob& job) {
    // The builders' threads inherit this thread's priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    TextIndexOptions options = index_options();
    Status status;
    // The first book that fails or is cancelled ends the loop, and its status becomes the result
    // of the whole job.
    for (std::size_t i = 0; i < job.missing.size() && status.is_ok(); ++i) {
        job.current = static_cast<int>(i);
        job.done = 0;
        job.total = 0;
        // Returning false from the progress callback asks the builder to stop, so a cancel takes
        // effect the next time the builder reports.
        status = build_text_index(job.missing[i].path, options,
                                  [&job](std::int64_t done, std::int64_t total) {
                                      job.done = done;
                                      job.total = total;
                                      return !job.cancel.load();
                                  });
    }
    job.result = status;
    // Must stay the last write: the interface thread takes it as the sign that the result is
    // complete and that joining will not block for long.
    job.finished = true;
}

// For the second of three books at 37 percent this gives "Indexing Title: 37% (book 2 of 3)". At
// 100 the number gives way to "merging", and the book count is left out when there is just one.
std::string progress_caption(const BuildJob& job, int percent) {
    std::size_t i = static_cast<std::size_t>(job.current.load());
    std::string title = i < job.missing.size() ? strdupcnv(job.missing[i].title) : std::string();
    std::string text = "Indexing " + title + ": " +
                       (percent >= 100 ? std::string("merging") : std::to_string(percent) + "%");
    if (job.missing.size() > 1) {
        text +=
            " (book " + std::to_string(i + 1) + " of " + std::to_string(job.missing.size()) + ")";
    }
    return text;
}

// Before the builder has reported a total, it is 0 and the percentage is 0, which avoids a
// division by zero. 150 of 400 gives 37, as the fraction is dropped.
int job_percent(const BuildJob& job) {
    std::int64_t total = job.total.load();
    return total > 0 ? static_cast<int>(job.done.load() * 100 / total) : 0;
}

void close_progress(BuildJob& job) {
    if (job.window != nullptr && tk::is_dialog(job.window)) {
        tk::Dialog* d = job.window;
        // Cleared before the dialog closes, so that the job no longer points to a window that is
        // going away.
        job.window = nullptr;
        tk::close_dialog(d);
    }
    job.window = nullptr;
}

void finish_job() {
    // Taking the job out of the global first marks the build as over, so a timer tick or dialog
    // event during the boxes below finds no job. The local owner keeps the request alive until the
    // search at the end returns.
    std::unique_ptr<BuildJob> job = std::move(gJob);
    tk::stop_timer(job->timer);
    if (job->worker.joinable()) {
        job->worker.join();
    }
    close_progress(*job);
    // The keyboard goes back where it was unless the user has moved it.
    tk::Win now = tk::focus_window();
    // Focus is restored only if the progress window was shown, the old window still exists and the
    // focus is nowhere or on the main window. A window the user has since chosen keeps it.
    if (job->shownWindow && tk::is_window(job->focus) &&
        (now == nullptr || now == tk::main_window())) {
        tk::bring_to_front(tk::main_window());
        tk::set_focus(job->focus);
    }
    // The flag is tested besides the status because the build may have completed just before it
    // noticed the cancel; the search is dropped then too.
    if (job->cancelled || job->result.code() == StatusCode::TextBuildCancelled) {
        return;
    }
    if (!job->result) {
        tk::error_box("The text of the book cannot be indexed: " +
                      utf8_to_display(job->result.message()));
        return;
    }
    // Passing false prevents a loop: if an index is still missing after the build, the user gets
    // an error and no second build starts.
    run_request(job->request, false);
}

void tick() {
    if (!gJob) {
        return;
    }
    // Checked before the progress is drawn, since finishing destroys the job and nothing may touch
    // it afterwards.
    if (gJob->finished) {
        finish_job();
        return;
    }
    int percent = job_percent(*gJob);
    // The text is set only when the percentage changes, not at each tick. After a cancel the
    // window is null and the job just waits for the worker.
    if (gJob->window != nullptr && percent != gJob->shownPercent) {
        gJob->shownPercent = percent;
        tk::set_control_text(gJob->window, indexing::kText, progress_caption(*gJob, percent));
    }
}

bool progress_handler(tk::Dialog*, const tk::DialogEvent& e) {
    if (e.type == tk::kDialogControl && e.control.id == indexing::kCancel) {
        if (gJob) {
            gJob->cancel = true;
            gJob->cancelled = true;
            // Returning false below closes the dialog, so the pointer is dropped here to keep
            // ticks and the final cleanup away from it. The job itself stays until the worker has
            // stopped.
            gJob->window = nullptr;
        }
        return false;
    }
    return true;
}

void start_build(const Request& request, std::vector<Target> missing) {
    gJob = std::make_unique<BuildJob>();
    gJob->request = request;
    gJob->missing = std::move(missing);
    // The window the command came from is preferred, since the focus may have moved by now; if it
    // is gone, the current focus is used.
    tk::Win focus = tk::is_window(request.origin) ? request.origin : tk::focus_window();
    gJob->focus = focus;
    gJob->window = tk::run_modeless_dialog(indexing::kId, progress_handler);
    if (gJob->window != nullptr) {
        gJob->shownWindow = true;
        gJob->shownPercent = 0;
        tk::set_control_text(gJob->window, indexing::kText, progress_caption(*gJob, 0));
    }
    // The progress window does not take the keyboard from the window the
    // user works in.
    if (tk::is_window(focus) && focus != tk::main_window()) {
        tk::bring_to_front(tk::main_window());
        tk::set_focus(focus);
    }
    // The thread gets the address of the job itself, which stays the same when the owning pointer
    // is moved. The job must therefore not be destroyed before the thread has been joined.
    BuildJob* job = gJob.get();
    gJob->worker = std::thread([job] { build_missing(*job); });
    gJob->timer = tk::start_timer(kTickMs, tick);
}

// --- the search ---------------------------------------------------------------

void remember(BookView& view, std::shared_ptr<TextMatches> matches) {
    ShownMatches& s = gShown[&view];
    // Has to run after the new list has been put into the view, because this pointer is what later
    // identifies it.
    s.list = view.results.get();
    s.matches = std::move(matches);
    s.hitOf.clear();
    const std::vector<TextHit>& hits = s.matches->hits();
    for (std::size_t i = 0; i < hits.size(); ++i) {
        // If an entry appears twice among the hits, the first one, at the smaller index, is kept.
        s.hitOf.emplace(hits[i].entry, i);
    }
}

// Works in two passes: first all indexes are opened, then all are searched. A single missing index
// puts off the whole request, so no partial results appear before a build.
void run_request(const Request& request, bool mayBuild) {
    TextIndexOptions options = index_options();
    std::vector<Target> missing;
    struct Found {
        // Points into the request's own target list, which does not change during this call.
        const Target* target;
        std::unique_ptr<TextIndex> index;
    };
    std::vector<Found> found;
    for (const Target& t : request.targets) {
        if (view_of(t) == nullptr) {
            continue;  // closed meanwhile
        }
        Result<std::unique_ptr<TextIndex>> index = TextIndex::open(t.path, options);
        if (index) {
            found.push_back({&t, std::move(index.value())});
        } else if (index.status().code() == StatusCode::TextIndexMissing) {
            missing.push_back(t);
        } else {
            // Any other failure to open ends the request for all books, before any list has been
            // replaced.
            tk::error_box(strdupcnv(t.title) + ": " + utf8_to_display(index.status().message()));
            return;
        }
    }
    if (!missing.empty()) {
        if (mayBuild) {
            start_build(request, std::move(missing));
        } else {
            tk::error_box("The full-text index could not be built.");
        }
        // The request was copied into the job, and the search resumes from there when the build
        // ends.
        return;
    }

    if (found.empty()) {
        return;  // every book of the request was closed meanwhile
    }
    BookView* first = nullptr;
    for (Found& f : found) {
        BookView* v = view_of(*f.target);
        if (v == nullptr || !v->index) {
            continue;
        }
        Result<TextMatches> m = f.index->search(request.query, kMaxTextHits);
        if (!m) {
            if (m.status().code() == StatusCode::TextIndexMissing && mayBuild) {
                run_request(request, true);  // damaged on disk: build it again
                return;
            }
            tk::error_box(utf8_to_display(m.status().message()));
            return;
        }
        auto list = std::make_unique<tk::StringList>();
        for (const TextHit& hit : m.value().hits()) {
            // An entry without a headword still gets a row, with empty text, so the list has one
            // row per hit and keeps the entry number as its value.
            std::optional<std::string_view> headword = v->index->index_headword_at(hit.entry);
            list->add(headword ? std::string(*headword) : std::string(), hit.entry);
        }
        // Read now because the list is handed over further down.
        bool hits = list->count() > 0;
        if (request.allBooks) {
            int j = open_book_number(f.target->slot);
            if (j >= 0) {
                // In a search of all books the mark is set for a book with hits and cleared for
                // one without, so marks from an earlier search do not linger on the books
                // searched.
                tk::check_menu_item(cmd::kFirstBookWindow + j, hits);
            }
        }
        // A book without hits keeps the list it was showing.
        if (!hits) {
            continue;
        }
        // The view must own the list before the matches are remembered, as the next call reads the
        // pointer from the view.
        show_result_list(*v, std::move(list));
        remember(*v, std::make_shared<TextMatches>(std::move(m.value())));
        if (first == nullptr) {
            first = v;
        }
    }
    // The message appears only if no book gave a hit; one book with hits is enough to suppress it.
    if (first == nullptr) {
        show_message(msg::kNothingFound);
        return;
    }
    tk::bring_to_front(first->indexWindow);
    // Comes second so that the headword list, where the results are, ends up in front of the index
    // window.
    tk::bring_to_front(first->headwordList);
}

// --- the dialog ---------------------------------------------------------------

struct DialogInput {
    // Carries the starting values into the dialog and the user's answers out. The chosen flag
    // stays false unless Search was accepted, so closing the dialog in another way changes
    // nothing.
    std::string query;  // display bytes
    bool allBooks = false;
    bool canAll = false;
    bool chosen = false;
};

bool blank(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

void search_text(tk::Win f) {
    // While a build runs, the command brings its progress window forward and opens no dialog.
    // After a cancel there is no window, and the command does nothing until the worker has
    // stopped.
    if (gJob) {
        if (gJob->window != nullptr) {
            tk::bring_dialog_to_front(gJob->window);
        }
        return;
    }
    BookView* current = focused_book_view();
    if (current == nullptr && shell().openBookCount == 0) {
        return;
    }
    DialogInput in;
    in.query = gLastQuery;
    // Without a current book there is no single book to search, so all open books are taken.
    in.allBooks = gLastAllBooks || current == nullptr;
    in.canAll = shell().openBookCount > 1;
    WindowRecord* r = window_record(f);
    if (r != nullptr && r->kind == kEntryWindow) {
        std::string selected = entry_selected_text(f, kSelectionLimit);
        // Line breaks at the end of a selection would otherwise go into the query field; those
        // inside it are kept.
        while (!selected.empty() && (selected.back() == '\n' || selected.back() == '\r')) {
            selected.pop_back();
        }
        // A blank selection leaves the last query in place.
        if (!blank(selected)) {
            in.query = selected;
        }
    }
    tk::run_modal_dialog(search_dialog::kId, [&in](tk::Dialog* d, const tk::DialogEvent& e) {
        if (e.type == tk::kDialogCreated) {
            tk::set_control_text(d, search_dialog::kQuery, in.query);
            // With a single book open the box is shown unchecked and disabled, even if the last
            // search covered all books.
            tk::set_checked(d, search_dialog::kAllBooks, in.allBooks && in.canAll);
            tk::enable_dialog_control(d, search_dialog::kAllBooks, in.canAll);
            tk::focus_dialog_control(d, search_dialog::kQuery);
            return true;
        }
        if (e.type != tk::kDialogControl) {
            return true;
        }
        if (e.control.id == search_dialog::kCancel) {
            return false;
        }
        if (e.control.id == search_dialog::kSearch) {
            std::string query = tk::control_text(d, search_dialog::kQuery);
            if (blank(query)) {
                tk::error_box("Type the words to search for.");
                // Returning true keeps the dialog open, so the user can type a query; false would
                // close it.
                return true;
            }
            in.query = query;
            in.allBooks = tk::is_checked(d, search_dialog::kAllBooks);
            in.chosen = true;
            return false;
        }
        return true;
    });
    if (!in.chosen) {
        return;
    }
    // Remembered before the search runs, so a query that finds nothing or fails is offered again
    // next time.
    gLastQuery = in.query;
    gLastAllBooks = in.allBooks;
    Request request;
    request.origin = f;
    request.query = display_to_utf8(in.query);
    // The missing current book is tested again because the box reads as unchecked when it was
    // disabled, and one open book would then give no targets.
    request.allBooks = in.allBooks || current == nullptr;
    request.targets = targets_for(current, request.allBooks);
    if (!request.targets.empty()) {
        run_request(request, true);
    }
}

// Opening an entry of a shown result list selects what matched in it.
void entry_shown(BookView& view, std::int32_t n) {
    auto it = gShown.find(&view);
    if (it == gShown.end()) {
        return;
    }
    ShownMatches& s = it->second;
    // Another list in the view means the remembered matches no longer apply, so they are dropped
    // instead of selecting a word from an old query.
    if (view.results.get() != s.list || !view.entryText) {
        gShown.erase(it);
        return;
    }
    // An entry that was not among the hits is shown without a selection.
    auto hit = s.hitOf.find(n);
    if (hit == s.hitOf.end()) {
        return;
    }
    // The matched word is found as a line, a start and a length in this text, and those same
    // numbers are used to select it in the entry window.
    std::optional<NewText> text = build_new_text(*view.entryText, n);
    if (!text) {
        return;
    }
    std::optional<TextMatches::WordAt> word =
        s.matches->first_matched_word(hit->second, text_lines_utf8(*text));
    if (word) {
        entry_window_select_line_range(view.entryWindow, word->line, word->start, word->length);
    }
}

}  // namespace

void search_text_command(tk::Win f) {
    search_text(f);
}

// Until this has run, entries from a result list open without their match being selected.
void install_text_search_hook() {
    set_entry_shown_hook(entry_shown);
}

std::string fulltext_json() {
    if (!gJob) {
        return "{\"building\":false}";
    }
    std::size_t i = static_cast<std::size_t>(gJob->current.load());
    std::string title = i < gJob->missing.size() ? gJob->missing[i].title : std::string();
    // The title goes from the book code page to display bytes, then to UTF-8, and is quoted last.
    // The shown percentage is -1 if no progress window was opened, and is reported as 0.
    return "{\"building\":true,\"book\":" + json_string(display_to_utf8(strdupcnv(title))) +
           ",\"percent\":" + std::to_string(std::max(0, gJob->shownPercent)) + "}";
}

void stop_text_search() {
    if (!gJob) {
        return;
    }
    // Also run at exit, when the toolkit is gone: only the thread is stopped.
    // A build notices within a few dozen milliseconds, but the final merge
    // cannot be stopped; the program does not wait for it. What the thread
    // leaves is a temporary folder that the next build removes, never an
    // index that is used.
    gJob->cancel = true;
    if (!gJob->worker.joinable()) {
        gJob.reset();
        return;
    }
    // Waits at most 50 times 10 milliseconds, about half a second, and leaves early once the
    // worker reports its end.
    for (int i = 0; i < 50 && !gJob->finished; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (gJob->finished) {
        gJob->worker.join();
        gJob.reset();
    } else {
        // Destroying a thread object that is still joinable would terminate the program, so it is
        // detached first.
        gJob->worker.detach();
        (void)gJob.release();  // the thread still uses it until the process ends
    }
}

}  // namespace quillon
