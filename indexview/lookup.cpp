/*
 * Turns text that was typed or selected into a list row, an opened entry or a result list. The
 * searches first convert the text to the book's code page; the typed ones then take the pattern
 * path or the word path. Results live in view.results, which changes what the list's rows mean, so
 * the old ones are dropped before a new row or result list is shown. The window calls set the
 * focus and flags through their handlers, so kListActive is assigned after them.
 */
#include "indexview/lookup.h"

#include <string>

#include "bookdata/codepage.h"
#include "indexview/headword_list.h"
#include "indexview/index_window.h"
#include "indexview/lookup_options.h"
#include "indexview/pattern_window.h"
#include "resources/ids.h"
#include "search/core/similar_words.h"
#include "search/core/typed_text.h"
#include "search/core/word_lookup.h"
#include "shell/book_view.h"
#include "shell/messages.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

PatternCase pattern_case() {
    return lookup_options().matchCaseInPatterns ? PatternCase::Exact : PatternCase::Blind;
}

// The cursor is reset together with the results, so it cannot point into a list that is gone. The
// list window's row count is not changed here; set_count_and_select does that.
void drop_results(BookView& view) {
    view.results.reset();
    view.resultCursor = tk::StringList::kNone;
    view.resultCursorRow = -2;
}

std::int32_t headword_count(BookView& view) {
    return view.index ? view.index->index_count() : 0;
}

void repaint_now(tk::Win w) {
    tk::invalidate(w);
    tk::update_now(w);
}

// Selects row 0 of the whole index without touching the search field,
// which keeps the pattern that matched nothing.
void back_to_whole_index(BookView& view) {
    // The echo is off just for this selection, since selecting row 0 would otherwise put its
    // headword into the field.
    set_echo_selection(false);
    set_count_and_select(view.headwordList, headword_count(view), 0, false);
    set_echo_selection(true);
    tk::bring_to_front(view.indexWindow);
    activate_search_field(view);
}

// A pattern search with results shows them in the list, the first one
// selected; its text replaces the pattern in the field.
void show_results(BookView& view) {
    std::int32_t c = view.results->count();
    view.resultCursor = tk::StringList::kNone;
    view.resultCursorRow = -2;
    set_selected_row_quietly(view.headwordList, -1);
    tk::bring_to_front(view.indexWindow);
    tk::bring_to_front(view.headwordList);
    repaint_now(view.headwordList);
    // Set after the windows have come forward, because bringing up the index window can pass the
    // focus to the field, whose handler makes kSearchFieldActive the sole flag.
    view.flags = kListActive;
    set_count_and_select(view.headwordList, c, 0, true);
}

// The wildcard search of Enter and the Search button: its hits become the
// result list; none is told and the whole index comes back (Enter repaints
// the emptied list first). False when nothing matched.
bool run_pattern_search(BookView& view, const std::string& pattern, bool repaintEmpty) {
    // Needs an open index, which the callers have tested.
    view.results = pattern_search(view.indexWindow, *view.index, pattern, pattern_case());
    if (view.results->count() == 0) {
        show_message(msg::kNoPatternMatch);
        drop_results(view);
        if (repaintEmpty) {
            repaint_now(view.headwordList);
        }
        back_to_whole_index(view);
        return false;
    }
    show_results(view);
    return true;
}

void set_revert(BookView& view, bool pattern) {
    std::int16_t wanted = pattern ? 1 : 0;
    // Acts on a change only, so a second pattern search from the button neither enables Revert
    // again nor repaints the window.
    if (view.revertEnabled != wanted) {
        view.revertEnabled = wanted;
        tk::enable_control(view.indexWindow, view.revertButton, pattern);
        tk::invalidate(view.indexWindow);
    }
}

// The nearest headword that the user is shown without opening it: the list
// gets the focus with the row selected and centred.
void select_nearest(BookView& view, std::int32_t n) {
    tk::invalidate(view.headwordList);
    tk::bring_to_front(view.indexWindow);
    tk::bring_to_front(view.headwordList);
    tk::update_now(view.headwordList);
    view.flags = kListActive;
    set_count_and_select(view.headwordList, headword_count(view), n, true);
}

}  // namespace

// Follows the typing without opening an entry. A pattern cannot be matched while it is half typed,
// and a result list on show must not be replaced by index rows, so in both cases the list stays as
// it is.
void incremental_lookup(BookView& view, std::string_view text) {
    if (!view.index) {
        return;
    }
    std::string word = typed_to_book(text);
    if (is_pattern(word) || view.results) {
        return;
    }
    auto n = type_ahead(*view.index, word, view.lastMatch);
    if (!n) {
        return;
    }
    set_count_and_select_at_top(view.headwordList, headword_count(view), *n);
}

// A word has three outcomes: a hit is selected and opened, a near match is only selected, and no
// match gives a message.
void enter_search(BookView& view, std::string_view text) {
    if (!view.index) {
        return;
    }
    std::string word = typed_to_book(text);
    if (is_pattern(word)) {
        drop_results(view);
        tk::enable_control(view.indexWindow, view.revertButton, true);
        run_pattern_search(view, word, true);
        return;
    }
    drop_results(view);
    WordMatch m = find_word(*view.index, word, lookup_word_forms(view));
    if (is_hit(m.kind)) {
        // Cleared so that host_char, which tests this flag after the search, does not take the
        // focus back to the list from the opened entry.
        view.flags &= ~kListActive;
        set_count_and_select(view.headwordList, headword_count(view), m.entry, true);
        show_entry(view, m.entry);
        return;
    }
    if (m.kind == MatchKind::None) {
        show_message(msg::kNothingFound);
        return;
    }
    select_nearest(view, m.entry);
}

void button_search(BookView& view, std::string_view text) {
    if (!view.index) {
        return;
    }
    std::string word = typed_to_book(text);
    if (is_pattern(word)) {
        drop_results(view);
        if (run_pattern_search(view, word, false)) {
            set_revert(view, true);
        }
        return;
    }
    drop_results(view);
    WordMatch m = find_word(*view.index, word, lookup_word_forms(view));
    // Unlike Enter, the button opens a near match too. If the nearest headword is entry 12, Enter
    // just selects row 12, while the button selects and opens it.
    if (m.entry < 0) {
        show_message(msg::kNothingFound);
        return;
    }
    set_count_and_select(view.headwordList, headword_count(view), m.entry, true);
    show_entry(view, m.entry);
    set_revert(view, false);
}

void similar_search(BookView& view, std::string_view text) {
    if (!view.index) {
        return;
    }
    std::vector<SimilarHit> hits =
        similar_words(*view.index, typed_to_book(text), lookup_word_forms(view));
    auto list = std::make_unique<tk::StringList>();
    for (const SimilarHit& hit : hits) {
        if (std::optional<std::string_view> headword = view.index->index_headword_at(hit.entry)) {
            // The entry number is stored with the text, so row_to_position can find the entry
            // behind a result row. The text is copied because the index hands out just a view of
            // it.
            list->add(std::string(*headword), hit.entry);
        }
    }
    // Tested before the old results are dropped, so a search that finds nothing leaves the list on
    // show as it was.
    if (list->count() == 0) {
        show_message(msg::kNothingFound);
        return;
    }
    drop_results(view);
    view.results = std::move(list);
    show_results(view);
    set_revert(view, true);
}

void look_up_selection(BookView& view, std::string_view text) {
    if (!view.index) {
        return;
    }
    drop_results(view);
    WordMatch m = find_selection(*view.index, typed_to_book(text), lookup_word_forms(view));
    if (is_hit(m.kind)) {
        set_count_and_select(view.headwordList, headword_count(view), m.entry, true);
        show_entry(view, m.entry);
        return;
    }
    if (m.kind == MatchKind::None) {
        show_message(msg::kNothingFound);
        return;
    }
    // The flag is off while the windows change places and goes on again at the end, once the row
    // is selected and the focus events are over.
    view.flags &= ~kListActive;
    tk::bring_to_front(view.indexWindow);
    tk::update_now(view.indexWindow);
    tk::bring_to_front(view.headwordList);
    repaint_now(view.headwordList);
    set_count_and_select(view.headwordList, headword_count(view), m.entry, true);
    view.flags = kListActive;
}

// Takes over a list made elsewhere, which must not be null since show_results reads its count. Its
// items need entry numbers as values, as in similar_search, because opening a row reads them.
void show_result_list(BookView& view, std::unique_ptr<tk::StringList> results) {
    drop_results(view);
    view.results = std::move(results);
    show_results(view);
    set_revert(view, true);
}

}  // namespace quillon
