/*
 * Carries out the searches of a book's index window and shows their outcome in its headword list.
 * Typed or selected text is first converted to the book code page, then matched from strict to
 * loose, and the entry number found becomes the row to select. While view.results is set, the list
 * shows those results instead of the whole index, so a search for a plain word drops them before
 * it selects by entry number. Pattern, similar-word and ready-made result lists all end in
 * show_results.
 */
#include "search/lookup.h"

#include <string>

#include "bookdata/codepage.h"
#include "search/book_view.h"
#include "search/core/similar_words.h"
#include "search/core/typed_text.h"
#include "search/core/word_lookup.h"
#include "search/headword_list.h"
#include "search/index_window.h"
#include "search/lookup_options.h"
#include "search/pattern_window.h"
#include "shell/messages.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

PatternCase pattern_case() {
    return lookup_options().matchCaseInPatterns ? PatternCase::Exact : PatternCase::Blind;
}

constexpr int kNothingFound = 1;    // 129
constexpr int kNoPatternMatch = 2;  // 130

// The cursor is reset together with the list, because a place remembered in one result list means
// nothing in the next.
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
    // The echo switch takes no view, so it is not kept per book: it has to be on again before this
    // returns, or later selections would stop writing their headword into the field.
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
    // The old row number belongs to the previous contents, so it is cleared before the repaint;
    // row 0 is selected only once the new count is set.
    set_selected_row_quietly(view.headwordList, -1);
    tk::bring_to_front(view.indexWindow);
    tk::bring_to_front(view.headwordList);
    repaint_now(view.headwordList);
    view.flags = kListActive;
    set_count_and_select(view.headwordList, c, 0, true);
}

// True for any result list, similar words included, not just for patterns. The window is repainted
// only when the wanted state differs from revertEnabled.
void set_revert(BookView& view, bool pattern) {
    std::int16_t wanted = pattern ? 1 : 0;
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
    // The window is raised first and its list second, so that the list is the one left in front.
    tk::bring_to_front(view.indexWindow);
    tk::bring_to_front(view.headwordList);
    tk::update_now(view.headwordList);
    view.flags = kListActive;
    set_count_and_select(view.headwordList, headword_count(view), n, true);
}

}  // namespace

void incremental_lookup(BookView& view, std::string_view text) {
    if (!view.index) {
        return;
    }
    std::string word = typed_to_book(text);
    // With results showing, a row is no longer an entry number, and setting the count below would
    // put the whole index back under them.
    if (is_pattern(word) || view.results) {
        return;
    }
    // Text that matches nothing keeps the last prefix match: if "hous" led to entry 500 and no
    // headword begins with "housq", typing the "q" still gives 500.
    auto n = type_ahead(*view.index, word, view.lastMatch);
    if (!n) {
        return;
    }
    set_count_and_select_at_top(view.headwordList, headword_count(view), *n);
}

void enter_search(BookView& view, std::string_view text) {
    if (!view.index) {
        return;
    }
    std::string word = typed_to_book(text);
    if (is_pattern(word)) {
        drop_results(view);
        tk::enable_control(view.indexWindow, view.revertButton, true);
        view.results = pattern_search(view.indexWindow, *view.index, word, pattern_case());
        if (view.results->count() == 0) {
            show_message(kMessageBase, kNoPatternMatch);
            // An empty list left in view.results would make incremental_lookup ignore further
            // typing, so it goes before the whole index returns.
            drop_results(view);
            repaint_now(view.headwordList);
            back_to_whole_index(view);
            return;
        }
        show_results(view);
        return;
    }
    drop_results(view);
    // Each weaker match is tried only while n is negative, and form_match also gives -1 when it
    // finds nothing. The prefix search stays apart from these steps because its result is only
    // selected, while a match here opens the entry.
    std::int32_t n = view.index->index_find_exact(word);
    if (n < 0) {
        n = primary_match(*view.index, word);
    }
    if (n < 0 && lookup_word_forms(view)) {
        n = form_match(*view.index, word, *lookup_word_forms(view)).entry;
    }
    if (n >= 0) {
        view.flags &= ~kListActive;
        set_count_and_select(view.headwordList, headword_count(view), n, true);
        show_entry(view, n);
        return;
    }
    n = shortening_prefix_search(*view.index, word);
    if (n < 0) {
        show_message(kMessageBase, kNothingFound);
        return;
    }
    select_nearest(view, n);
}

void button_search(BookView& view, std::string_view text) {
    if (!view.index) {
        return;
    }
    std::string word = typed_to_book(text);
    if (is_pattern(word)) {
        drop_results(view);
        view.results = pattern_search(view.indexWindow, *view.index, word, pattern_case());
        if (view.results->count() == 0) {
            show_message(kMessageBase, kNoPatternMatch);
            drop_results(view);
            back_to_whole_index(view);
            return;
        }
        show_results(view);
        set_revert(view, true);
        return;
    }
    drop_results(view);
    // The kind of match is not looked at, so unlike Enter this opens the entry even when only a
    // leading part of the word matched.
    WordMatch m = find_word(*view.index, word, lookup_word_forms(view));
    if (m.entry < 0) {
        show_message(kMessageBase, kNothingFound);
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
        // A hit whose headword cannot be read is skipped, which is why the list's count is tested
        // below and not the number of hits. The entry number is stored with the text because the
        // row number no longer gives it.
        if (std::optional<std::string_view> headword = view.index->index_headword_at(hit.entry)) {
            list->add(std::string(*headword), hit.entry);
        }
    }
    if (list->count() == 0) {
        show_message(kMessageBase, kNothingFound);
        return;
    }
    // Earlier results are dropped only now, so a search that finds nothing leaves them on show.
    drop_results(view);
    view.results = std::move(list);
    show_results(view);
    set_revert(view, true);
}

void look_up_selection(BookView& view, std::string_view text) {
    if (!view.index) {
        return;
    }
    // There is no pattern test here: a "*" or "?" in the selection is looked up as an ordinary
    // character.
    std::string word = typed_to_book(text);
    drop_results(view);
    std::int32_t n = view.index->index_find_exact(word);
    if (n < 0 && lookup_word_forms(view)) {
        n = form_match(*view.index, word, *lookup_word_forms(view)).entry;
    }
    if (n >= 0) {
        set_count_and_select(view.headwordList, headword_count(view), n, true);
        show_entry(view, n);
        return;
    }
    n = shortening_prefix_search(*view.index, word);
    if (n < 0) {
        show_message(kMessageBase, kNothingFound);
        return;
    }
    // The active flag stays off while the windows are raised and painted and is set after the
    // selection, whereas select_nearest sets it before selecting.
    view.flags &= ~kListActive;
    tk::bring_to_front(view.indexWindow);
    tk::update_now(view.indexWindow);
    tk::bring_to_front(view.headwordList);
    repaint_now(view.headwordList);
    set_count_and_select(view.headwordList, headword_count(view), n, true);
    view.flags = kListActive;
}

// Takes over the list, which must not be null since show_results reads its count at once.
void show_result_list(BookView& view, std::unique_ptr<tk::StringList> results) {
    drop_results(view);
    view.results = std::move(results);
    show_results(view);
    set_revert(view, true);
}

}  // namespace quillon
