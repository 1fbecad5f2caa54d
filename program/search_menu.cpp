/*
 * Carries out commands on an entry window: stepping to a neighbouring word, going back through its
 * history, and looking its selection up in the open books. An entry window leads to its BookView,
 * which holds the index, the headword list and a possible result list. Stepping gathers that state
 * into a WordStepInput, gets back an entry number or -1, and only then shows the entry, so the
 * menu's enabled state and the command rest on the same calculation. The book search instead walks
 * the shell's slots and changes each view's result state.
 */
#include "program/search_menu.h"

#include "bookdata/codepage.h"
#include "entryview/clipboard_port.h"
#include "entryview/entry_commands.h"
#include "entryview/entry_window.h"
#include "indexview/headword_list.h"
#include "indexview/index_window.h"
#include "program/commands.h"
#include "resources/ids.h"
#include "search/core/open_books_search.h"
#include "search/core/typed_text.h"
#include "shell/book_view.h"
#include "shell/menu_state.h"
#include "shell/script.h"
#include "shell/shell_state.h"
#include "toolkit/app.h"
#include "toolkit/clipboard.h"
#include "toolkit/dialog.h"
#include "toolkit/menu.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

namespace history = dlg::history;

// Room for the selected text Search Open Books looks up: 125 bytes and the
// CR LF and NUL that may follow them fill its 128-byte buffer.
constexpr std::size_t kOpenBooksTextLimit = 125;

// Gathers what a step depends on, read afresh at each call. A book without an index counts 0
// entries, and without a result list hasResults is not set here, so the step has only the index to
// go by.
WordStepInput step_input(tk::Win w, BookView& v) {
    WordStepInput in;
    in.count = v.index ? v.index->index_count() : 0;
    in.shown = entry_window_shown_entry(w);
    in.selected = get_selected_row(v.headwordList);
    if (v.results) {
        const tk::StringList* results = v.results.get();
        in.hasResults = true;
        // The function keeps a plain pointer to the result list, which the view owns. The input
        // must therefore be used up before v.results is reset or replaced; word_step does so
        // before it returns.
        in.resultCount = results->count();
        in.resultEntry = [results](int item) { return results->read(item).value; };
    }
    return in;
}

WordStep word_step(tk::Win w, bool next) {
    BookView* v = entry_window_book_view(w);
    if (v == nullptr) {
        return WordStep{};
    }
    WordStepInput in = step_input(w, *v);
    return next ? next_word_step(in) : previous_word_step(in);
}

// Moves the list's selection but does not show the entry; that is left to the caller. The row is
// touched only when the step found an entry and also named a row for it.
std::int32_t step_and_select(tk::Win w, bool next) {
    WordStep step = word_step(w, next);
    if (step.entry != -1 && step.selectRow) {
        set_selected_row_quietly(entry_window_book_view(w)->headwordList, *step.selectRow);
    }
    return step.entry;
}

}  // namespace

void word_command(tk::Win f, bool next) {
    BookView* v = entry_window_book_view(f);
    if (v == nullptr) {
        return;
    }
    // The selection moves before the entry is shown. At either end n is -1, so the window keeps
    // its entry and the user hears a beep.
    std::int32_t n = step_and_select(f, next);
    if (n == -1) {
        tk::beep();
    } else {
        show_entry(*v, n);
    }
    // Showing an entry may change what f can do, so the step is worked out again from the present
    // state, and only while f is still a window.
    if (tk::is_window(f)) {
        tk::enable_menu_item(next ? cmd::kNextWord : cmd::kPreviousWord,
                             next ? can_step_next(f) : can_step_previous(f));
    }
}

void return_to_last(tk::Win f) {
    EntryHistory* h = entry_window_history(f);
    BookView* v = entry_window_book_view(f);
    if (h == nullptr || v == nullptr) {
        return;
    }
    // Unlike a word step, an exhausted history gives no beep: -1 simply leaves the shown entry
    // alone.
    std::int32_t n = history_back(*h);
    if (n != -1) {
        show_entry_quietly(*v, n);
    }
}

namespace {

// Rows are added in the order history_rows gives them, because history_goto later hands the bare
// row number to history_row_entry. Sorting or skipping rows here would make Goto show the wrong
// entry.
void fill_history_list(tk::Dialog* d, tk::Win entry) {
    EntryHistory* h = entry_window_history(entry);
    BookView* v = entry_window_book_view(entry);
    if (h == nullptr || v == nullptr) {
        return;
    }
    tk::list_clear(d, history::kList);
    for (std::int32_t n : history_rows(*h)) {
        std::optional<std::string_view> headword;
        if (v->index) {
            headword = v->index->index_headword_at(n);
        }
        // A headword that cannot be read keeps its row, so rows and history
        // items stay in step.
        tk::list_add(d, history::kList, headword ? strdupcnv(*headword) : std::string());
    }
}

// Returns false on every path, the same answer the Cancel button gives in view_history, so
// choosing an entry ends the dialog.
bool history_goto(tk::Dialog* d, tk::Win entry) {
    int row = tk::list_selected(d, history::kList);
    EntryHistory* h = entry_window_history(entry);
    BookView* v = entry_window_book_view(entry);
    if (row < 0 || h == nullptr || v == nullptr) {
        return false;
    }
    std::int32_t n = history_row_entry(*h, row);
    if (n != -1) {
        // The history is looked up again after this call instead of reusing h, so nothing is reset
        // through an old pointer if the window lost its history meanwhile.
        show_entry_quietly(*v, n);
    }
    // The next Return to Last starts again from the newest item.
    if (EntryHistory* still = entry_window_history(entry)) {
        history_reset_cursor(*still);
    }
    return false;
}

}  // namespace

void view_history(tk::Win f) {
    tk::Win remembered = f;
    tk::run_modal_dialog(history::kId, [remembered](tk::Dialog* d, const tk::DialogEvent& e) {
        // Runs at every event, before the event itself is handled, so Goto follows the selection.
        // When the dialog has just been created the list is still empty and Goto starts disabled.
        tk::enable_dialog_control(d, history::kGoto, tk::list_selected(d, history::kList) >= 0);
        if (e.type == tk::kDialogCreated) {
            fill_history_list(d, remembered);
            return true;
        }
        if (e.type != tk::kDialogControl) {
            return true;
        }
        if (e.control.id == history::kGoto ||
            (e.control.id == history::kList && e.control.doubleClick)) {
            return history_goto(d, remembered);
        }
        // True keeps the dialog open, so a single click in the list only selects a row.
        return e.control.id != history::kCancel;
    });
    if (tk::is_window(remembered)) {
        tk::bring_to_front(remembered);
    }
}

void search_open_books_command(tk::Win f) {
    if (entry_window_book_view(f) == nullptr) {
        return;
    }
    search_open_books(cut_trailing_line_break(entry_selected_text(f, kOpenBooksTextLimit)));
}

// Builds the array by hand, with a comma before each job but the first. Two jobs give
// [{"printer":"A","pages":2},{"printer":"B","pages":1}]; no jobs give [].
std::string printed_json() {
    std::string out = "[";
    bool first = true;
    for (const PrintedJob& job : take_printed_jobs()) {
        out += first ? "" : ",";
        first = false;
        out += "{\"printer\":" + json_string(display_to_utf8(job.printer)) +
               ",\"pages\":" + std::to_string(job.pages) + "}";
    }
    return out + "]";
}

void search_open_books(const std::string& text) {
    std::string word = typed_to_book(text);
    // Counts open books, not slots, to match the Window menu's items. With slots 0 and 2 filled
    // and slot 1 empty, the books get items 1028 and 1029.
    int j = 0;
    for (const auto& book : shell().books) {
        if (!book) {
            continue;
        }
        BookView* v = book_view_of(book->indexWindow);
        std::int32_t n = -1;
        if (v != nullptr) {
            // The list keeps its row count; its rows come from the whole
            // index until the next lookup in this book.
            v->results.reset();
            // The cursor and its row belong to the result list just dropped, so they are cleared
            // with it.
            v->resultCursor = tk::StringList::kNone;
            v->resultCursorRow = -2;
            if (v->index) {
                n = open_books_match(*v->index, word);
            }
            // n can differ from -1 only if the index was there to be searched, so it can be used
            // here without another check.
            if (n != -1) {
                set_count_and_select(v->headwordList, v->index->index_count(), n, true);
            }
        }
        // Set for each open book, found or not, which also clears the mark an earlier search left.
        tk::check_menu_item(cmd::kFirstBookWindow + j, n != -1);
        ++j;
    }
}

std::int32_t next_word_entry(tk::Win w) {
    return step_and_select(w, true);
}

std::int32_t previous_word_entry(tk::Win w) {
    return step_and_select(w, false);
}

bool can_step_next(tk::Win w) {
    return word_step(w, true).entry != -1;
}

bool can_step_previous(tk::Win w) {
    return word_step(w, false).entry != -1;
}

}  // namespace quillon
