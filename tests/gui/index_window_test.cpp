// The index window: type-ahead, Enter and Search, wildcard searches with
// their progress window and limits, the headword list's scrolling, selection
// and highlight, driven in-process through the real windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "bookdata/book_file.h"
#include "bookdata/index.h"
#include "books_fixture.h"
#include "entryview/entry_window.h"
#include "indexview/headword_list.h"
#include "indexview/lookup.h"
#include "indexview/pattern_window.h"
#include "toolkit/clipboard.h"

namespace quillon::testing {
namespace {

using IndexWindowTest = BooksTest;

// Row numbers of the small book, in index order.
std::int32_t row_of(BookView& v, const std::string& headword) {
    for (std::int32_t n = 0; n < v.index->index_count(); ++n) {
        if (v.index->index_headword_at(n) == headword) {
            return n;
        }
    }
    return -1;
}

std::string field(BookView& v) {
    return tk::field_text(search_field_of(v));
}

HeadwordListState& list(BookView& v) {
    return *headword_list_state(v.headwordList);
}

TEST_F(IndexWindowTest, TypeAheadKeepsTheLastPrefixMatch) {
    ASSERT_EQ(open(shelf().small), 1);
    BookView& v = view(0);
    tk::type_text("ab");
    pump();
    const std::int32_t abacus = row_of(v, "abacus");
    EXPECT_EQ(list(v).rows.selected_row(), abacus);
    EXPECT_EQ(v.lastMatch, abacus);
    // No headword begins "abq": the list stays at the last prefix match, and
    // the field is left as typed.
    tk::type_text("q");
    pump();
    EXPECT_EQ(list(v).rows.selected_row(), abacus);
    EXPECT_EQ(field(v), "abq");

    // An exact match ("b") moves the list without changing lastMatch; "bz"
    // then goes back to it.
    tk::send_key(tk::kVkEscape, false, false, false);
    tk::type_text("lake");
    tk::send_key(tk::kVkEscape, false, false, false);
    tk::type_text("b");
    pump();
    EXPECT_EQ(list(v).rows.selected_row(), row_of(v, "b"));
    EXPECT_EQ(list(v).rows.top_row(), row_of(v, "b"));
    EXPECT_EQ(v.lastMatch, row_of(v, "lake"));
    tk::type_text("z");
    pump();
    EXPECT_EQ(list(v).rows.selected_row(),
              std::min(row_of(v, "lake"), list(v).rows.selected_row()));
    EXPECT_EQ(list(v).rows.selected_row(), row_of(v, "lake"));
}

TEST_F(IndexWindowTest, EnterFindsExactlyThenByPrimaryThenByTheNearestPrefix) {
    ASSERT_EQ(open(shelf().small), 1);
    BookView& v = view(0);
    tk::Win host = search_field_host_of(v);

    // Nothing typed: a beep, the focus stays in the field.
    tk::send_key(tk::kVkReturn, false, false, false);
    tk::send_key(tk::kVkTab, false, false, false);
    pump();
    EXPECT_EQ(beeps(), 2);
    EXPECT_EQ(tk::focus_window(), host);

    // "Lake": no exact match, the primary match is "lake", whose entry opens
    // in the entry window, which comes to the front.
    tk::type_text("Lake");
    tk::send_key(tk::kVkReturn, false, false, false);
    pump();
    EXPECT_EQ(list(v).rows.selected_row(), row_of(v, "lake"));
    EXPECT_EQ(v.flags & kListActive, 0u);
    ASSERT_NE(v.entryWindow, nullptr);
    EXPECT_EQ(entry_window_shown_entry(v.entryWindow), row_of(v, "lake"));
    EXPECT_EQ(tk::focus_window(), v.entryWindow);
    tk::bring_to_front(v.indexWindow);
    pump();
    EXPECT_EQ(tk::focus_window(), host);

    // "houze": "hou" is the longest leading part that begins a headword; the
    // first such headword is selected without opening it, and the list gets
    // the focus with the row shown inverted.
    tk::send_key(tk::kVkEscape, false, false, false);
    tk::type_text("houze");
    tk::send_key(tk::kVkReturn, false, false, false);
    pump();
    EXPECT_EQ(list(v).rows.selected_row(), row_of(v, "hound"));
    EXPECT_EQ(v.flags, static_cast<std::uint32_t>(kListActive));
    EXPECT_EQ(tk::focus_window(), v.headwordList);
    EXPECT_TRUE(selection_highlighted(v.headwordList));
    EXPECT_EQ(entry_window_shown_entry(v.entryWindow), row_of(v, "lake"));
    // Now Search opens the selected row's entry; so does Enter in the list.
    ASSERT_TRUE(tk::push_button(v.indexWindow, "Search"));
    pump();
    EXPECT_EQ(entry_window_shown_entry(v.entryWindow), row_of(v, "hound"));
    tk::bring_to_front(v.headwordList);
    pump();
    tk::send_key(tk::kVkDown, false, false, false);
    tk::send_key(tk::kVkReturn, false, false, false);
    pump();
    EXPECT_EQ(entry_window_shown_entry(v.entryWindow), row_of(v, "house"));
    tk::bring_to_front(v.indexWindow);
    pump();

    // One character that begins no headword. (Bringing the index window
    // forward put the focus in its field and selected the field's text.)
    boxes.clear();
    ASSERT_EQ(tk::focus_window(), host);
    tk::type_text("q");
    tk::send_key(tk::kVkReturn, false, false, false);
    pump();
    EXPECT_EQ(boxes, std::vector<std::string>{"Nothing found"});
}

TEST_F(IndexWindowTest, PatternsFillTheListWithTheirResults) {
    ASSERT_EQ(open(shelf().small), 1);
    BookView& v = view(0);
    tk::type_text("*ing");
    tk::send_key(tk::kVkReturn, false, false, false);
    pump();
    ASSERT_TRUE(v.results);
    EXPECT_EQ(v.results->count(), 3);
    EXPECT_EQ(visible_row_texts(v.headwordList), (std::vector<std::string>{"ing", "ring", "sing"}));
    EXPECT_EQ(list(v).rows.row_count(), 3);
    EXPECT_EQ(list(v).rows.selected_row(), 0);
    EXPECT_EQ(field(v), "ing");  // the first result replaces the pattern
    EXPECT_EQ(v.flags, static_cast<std::uint32_t>(kListActive));
    EXPECT_EQ(tk::focus_window(), v.headwordList);
    EXPECT_TRUE(tk::control_enabled(v.indexWindow, kRevertButton));
    EXPECT_EQ(row_to_position(v, 2), row_of(v, "sing"));
    EXPECT_EQ(row_to_position(v, 7), 7);  // past the end: the row itself

    // Revert: the whole index again, the selected result's headword selected.
    tk::send_key(tk::kVkDown, false, false, false);
    pump();
    ASSERT_TRUE(tk::push_button(v.indexWindow, "Revert"));
    pump();
    EXPECT_FALSE(v.results);
    EXPECT_EQ(list(v).rows.row_count(), v.index->index_count());
    EXPECT_EQ(list(v).rows.selected_row(), row_of(v, "ring"));
    EXPECT_FALSE(tk::control_enabled(v.indexWindow, kRevertButton));

    // No match: message 130, row 0 of the whole index, the pattern stays.
    boxes.clear();
    tk::send_key(tk::kVkTab, false, false, false);
    tk::type_text("q*z");
    tk::send_key(tk::kVkReturn, false, false, false);
    pump();
    EXPECT_EQ(boxes, std::vector<std::string>{"No words matched the pattern"});
    EXPECT_FALSE(v.results);
    EXPECT_EQ(list(v).rows.selected_row(), 0);
    EXPECT_EQ(field(v), "q*z");
    EXPECT_TRUE(tk::control_enabled(v.indexWindow, kRevertButton));
    EXPECT_EQ(tk::focus_window(), search_field_host_of(v));
}

TEST_F(IndexWindowTest, TheSearchButtonOpensWhatEnterOnlySelects) {
    ASSERT_EQ(open(shelf().small), 1);
    BookView& v = view(0);
    tk::type_text("c?t");
    ASSERT_TRUE(tk::push_button(v.indexWindow, "Search"));
    pump();
    ASSERT_TRUE(v.results);
    EXPECT_EQ(visible_row_texts(v.headwordList), (std::vector<std::string>{"cat", "cut"}));
    EXPECT_EQ(v.revertEnabled, 1);
    EXPECT_TRUE(tk::control_enabled(v.indexWindow, kRevertButton));

    // A plain word through the Search button drops the results and turns
    // Revert off again.
    tk::send_key(tk::kVkTab, false, false, false);
    tk::type_text("houze");
    ASSERT_TRUE(tk::push_button(v.indexWindow, "Search"));
    pump();
    EXPECT_FALSE(v.results);
    EXPECT_EQ(list(v).rows.selected_row(), row_of(v, "hound"));
    EXPECT_EQ(v.revertEnabled, 0);
    EXPECT_FALSE(tk::control_enabled(v.indexWindow, kRevertButton));
}

TEST_F(IndexWindowTest, EscapeStopsALongSearchWithTheHitsSoFar) {
    ASSERT_EQ(open(shelf().words30k()), 1);
    BookView& v = view(0);
    // Escape is pressed as soon as the search first looks at the queue.
    tk::schedule(0, [] { tk::send_key(tk::kVkEscape, false, false, false); });
    enter_search(v, "w*");
    pump();
    ASSERT_TRUE(v.results);
    EXPECT_EQ(v.results->count(), 1);
    EXPECT_EQ(progress_window(), nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IndexWindowTest, TheHitLimitEndsTheSearchAfter5002Hits) {
    ASSERT_EQ(open(shelf().words30k()), 1);
    BookView& v = view(0);
    std::string titleSeen;
    tk::Rect clientSeen;
    std::string hitsSeen = "none";
    tk::schedule(0, [&] {
        if (tk::Win p = progress_window()) {
            titleSeen = tk::title(p);
            clientSeen = tk::client_rect(p);
            hitsSeen = progress_hits_text();
        }
    });
    enter_search(v, "w*");
    pump();
    ASSERT_TRUE(v.results);
    EXPECT_EQ(v.results->count(), 5002);
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "There are more then =5000 items matching the wild card pattern.\n"
                         "Please try to be more specific."});
    EXPECT_EQ(titleSeen, "Quillon: Searching");
    EXPECT_EQ(clientSeen.width(), 200);
    EXPECT_EQ(clientSeen.height(), 70);
    EXPECT_EQ(hitsSeen, "");  // looked at before the first candidate was tested
    EXPECT_EQ(progress_window(), nullptr);
}

TEST_F(IndexWindowTest, TheScrollBarIsScaledAbove32767Rows) {
    ASSERT_EQ(open(shelf().rows100k()), 1);
    BookView& v = view(0);
    tk::Win l = v.headwordList;
    int min = -1;
    int max = -1;
    tk::scroll_range(l, true, min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 32767);
    const std::int64_t r = list(v).rows.visible_rows();
    tk::send_scroll(l, true, tk::kThumbReleased, 16384);
    pump();
    EXPECT_EQ(list(v).rows.top_row(), 16384 * (100000 - r) / 32767);
    EXPECT_EQ(visible_row_texts(l).front(), numbered_words(100000)[list(v).rows.top_row()]);
    tk::send_scroll(l, true, tk::kThumbReleased, 32767);
    pump();
    EXPECT_EQ(list(v).rows.top_row(), 100000 - r);
    EXPECT_EQ(tk::scroll_position(l, true), 32767);
    EXPECT_EQ(list(v).rows.selected_row(), 0) << "scrolling never moves the selection";
    tk::send_scroll(l, true, tk::kLineDown, 0);
    pump();
    EXPECT_EQ(list(v).rows.top_row(), 100000 - r);
}

TEST_F(IndexWindowTest, SelectingCentresRowsAboveAndBelowTheView) {
    ASSERT_EQ(open(shelf().words30k()), 1);
    BookView& v = view(0);
    const int r = list(v).rows.visible_rows();
    tk::type_text("w020000");
    tk::send_key(tk::kVkReturn, false, false, false);
    pump();
    // Type-ahead put w020000 at the top already; Enter leaves it there.
    EXPECT_EQ(list(v).rows.top_row(), 20000);
    select_row(v.headwordList, 25000, true);
    EXPECT_EQ(list(v).rows.top_row(), 25000 - (r - r / 2) + 1);
    EXPECT_EQ(field(v), "w025000");  // the selection is echoed into the field
    select_row(v.headwordList, 100, true);
    EXPECT_EQ(list(v).rows.top_row(), 100 - r / 2);
    pump();
    EXPECT_EQ(visible_row_texts(v.headwordList)[r / 2], "w000100");
}

TEST_F(IndexWindowTest, TheListFollowsKeysAndTheMouseAndInvertsOnlyWhileFocused) {
    ASSERT_EQ(open(shelf().small), 1);
    BookView& v = view(0);
    tk::Win l = v.headwordList;
    const int lh = list(v).lineHeight;
    ASSERT_TRUE(tk::send_mouse(l, tk::MouseAction::Click, 20, 2 * lh + 3, false, false));
    pump();
    EXPECT_EQ(tk::focus_window(), l);
    EXPECT_EQ(list(v).rows.selected_row(), 2);
    EXPECT_TRUE(selection_highlighted(l));
    EXPECT_EQ(tk::pixel(l, 2, 2 * lh + 1), 0x000000u);  // white inverted
    EXPECT_EQ(tk::pixel(l, 2, 3 * lh + 1), 0xFFFFFFu);
    EXPECT_EQ(field(v), "Abbey");
    // Clicking the list leaves the field's flag on: Search looks for the
    // field's text, the headword just echoed into it.
    EXPECT_EQ(v.flags, static_cast<std::uint32_t>(kSearchFieldActive | kListActive));

    tk::send_key(tk::kVkDown, false, false, false);
    tk::send_key(tk::kVkDown, false, false, false);
    tk::send_key(tk::kVkUp, false, false, false);
    pump();
    EXPECT_EQ(list(v).rows.selected_row(), 3);
    EXPECT_EQ(tk::pixel(l, 2, 2 * lh + 1), 0xFFFFFFu);
    EXPECT_EQ(tk::pixel(l, 2, 3 * lh + 1), 0x000000u);
    tk::send_key(tk::kVkEnd, false, true, false);
    pump();
    EXPECT_EQ(list(v).rows.selected_row(), v.index->index_count() - 1);
    tk::send_key(tk::kVkHome, false, true, false);
    pump();
    EXPECT_EQ(list(v).rows.selected_row(), 0);

    // Tab goes back to the field; the list shows no inverted row then.
    tk::send_key(tk::kVkTab, false, false, false);
    pump();
    EXPECT_EQ(tk::focus_window(), search_field_host_of(v));
    EXPECT_FALSE(selection_highlighted(l));
    EXPECT_EQ(tk::pixel(l, 2, 1), 0xFFFFFFu);
    EXPECT_EQ(v.flags & kListActive, 0u);
}

TEST_F(IndexWindowTest, TheWindowShowsItsLabelFieldListAndButtons) {
    ASSERT_EQ(open(shelf().small), 1);
    BookView& v = view(0);
    tk::Win w = v.indexWindow;
    tk::Rect c = tk::client_rect(w);
    EXPECT_EQ(tk::pixel(w, 3, c.bottom - 3), 0xC0C0C0u);  // light grey
    EXPECT_EQ(tk::pixel(w, 0, 0), 0x000000u);             // the one-pixel frame
    tk::Rect listRect = tk::rect_in_main(v.headwordList);
    tk::Rect hostRect = tk::rect_in_main(search_field_host_of(v));
    EXPECT_LT(hostRect.bottom, listRect.top);
    EXPECT_EQ(listRect.height() % v.lineHeight, 0);
    for (const char* caption : {"Close", "Search"}) {
        EXPECT_TRUE(
            tk::control_enabled(w, std::string(caption) == "Close" ? kCloseButton : kSearchButton));
    }
    // Growing the window gives the list more whole lines.
    int before = list(v).rows.visible_rows();
    ASSERT_TRUE(tk::resize_client(w, c.width() + 40, c.height() + 10 * v.lineHeight));
    pump();
    EXPECT_EQ(list(v).rows.visible_rows(), before + 10);
    EXPECT_EQ(tk::rect_in_main(v.headwordList).height() % v.lineHeight, 0);
    // The Close button closes the book.
    ASSERT_TRUE(tk::push_button(w, "Close"));
    pump();
    EXPECT_EQ(shell().openBookCount, 0);
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

// The 30,000-word book with its middle index page overwritten, so that
// reading that page meets the corrupt-page error.
fs::path damaged_book() {
    fs::path p = test_dir("damaged") / "damaged.vlx";
    fs::copy_file(shelf().words30k(), p, fs::copy_options::overwrite_existing);
    auto header = read_book_header(p.string());
    EXPECT_TRUE(header);
    auto ix = index_open(p.string(), header->indexOffset);
    EXPECT_TRUE(ix);
    const std::uint64_t size = ix->page_size();
    const std::uint64_t first = header->indexOffset + ix->first_page() * size;
    const std::uint64_t middle = first + (ix->page_count() / 2) * size;
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    std::string page(size, '\xFF');
    f.seekp(static_cast<std::streamoff>(middle));
    f.write(page.data(), static_cast<std::streamsize>(size));
    return p;
}

TEST_F(IndexWindowTest, ADamagedPageIsReportedOnceAndNotInsideTheSearch) {
    fs::path p = damaged_book();
    ASSERT_EQ(open(p), 1);
    BookView& v = view(0);
    bool shownUnderSearch = false;
    tk::DialogObserver o;
    o.shown = [&](tk::BoxKind, const std::string& text) {
        boxes.push_back(text);
        shownUnderSearch = shownUnderSearch || progress_window() != nullptr;
    };
    o.answer = [](tk::BoxKind, const std::string&) { return std::string("OK"); };
    tk::set_dialog_observer(o);
    enter_search(v, "*9");
    pump(120);
    EXPECT_FALSE(shownUnderSearch);
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "Selected file is not of the correct format, or has been corrupted."});
    // Showing the damaged rows again reports nothing more; they are blank.
    boxes.clear();
    tk::push_button(v.indexWindow, "Revert");
    select_row(v.headwordList, 15500, true);
    pump(120);
    EXPECT_TRUE(boxes.empty());
    auto rows = visible_row_texts(v.headwordList);
    EXPECT_NE(std::find(rows.begin(), rows.end(), std::string()), rows.end());
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

TEST_F(IndexWindowTest, DraggingBelowTheListKeepsScrollingWhileTheButtonIsHeld) {
    ASSERT_EQ(open(shelf().words30k()), 1);
    BookView& v = view(0);
    tk::Win l = v.headwordList;
    const int lh = list(v).lineHeight;
    const int below = tk::client_rect(l).height() + lh / 2;
    ASSERT_TRUE(tk::send_mouse(l, tk::MouseAction::Press, 20, lh + 2, false, false));
    EXPECT_EQ(list(v).rows.selected_row(), 1);
    EXPECT_EQ(tk::mouse_capture(), l);
    ASSERT_TRUE(tk::send_mouse(l, tk::MouseAction::Move, 20, below, false, false));
    std::int32_t afterMove = list(v).rows.selected_row();
    EXPECT_EQ(afterMove, list(v).rows.visible_rows());
    pump(230);  // the held button repeats the move every 50 ms
    std::int32_t later = list(v).rows.selected_row();
    EXPECT_GT(later, afterMove);
    EXPECT_EQ(later, list(v).rows.top_row() + list(v).rows.visible_rows() - 1);
    ASSERT_TRUE(tk::send_mouse(l, tk::MouseAction::Release, 20, below, false, false));
    EXPECT_EQ(tk::mouse_capture(), nullptr);
    pump(120);
    EXPECT_EQ(list(v).rows.selected_row(), later);
    EXPECT_EQ(field(v), numbered_words(30000)[later]);
}

TEST_F(IndexWindowTest, HomeEndAndEscapeInTheSearchField) {
    ASSERT_EQ(open(shelf().small), 1);
    BookView& v = view(0);
    tk::TextField* f = search_field_of(v);
    tk::type_text("house");
    int a = -1;
    int b = -1;
    tk::send_key(tk::kVkHome, false, false, false);
    tk::field_selection(f, a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(0, 0));
    tk::send_key(tk::kVkEnd, true, false, false);
    tk::field_selection(f, a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(0, 5));
    tk::send_key(tk::kVkEscape, false, false, false);
    EXPECT_EQ(field(v), "");
}

// Cut, Copy, Paste and Clear follow the search field's selection and the
// clipboard while the field has the focus, not what the list or an entry
// window left in the menu.
TEST_F(IndexWindowTest, TheEditItemsFollowTheSearchFieldsOwnState) {
    ASSERT_EQ(open(shelf().small), 1);
    BookView& v = view(0);
    tk::TextField* f = search_field_of(v);
    tk::clipboard_put_text("");
    tk::type_text("house");
    pump();
    // A caret and an empty clipboard: nothing to cut, copy, clear or paste.
    for (int id : {515, 516, 517, 518}) {
        EXPECT_FALSE(tk::menu_item_enabled(id)) << id;
    }
    tk::set_field_selection(f, 0, 3);
    tk::clipboard_put_text("home");
    pump();
    for (int id : {515, 516, 517, 518}) {
        EXPECT_TRUE(tk::menu_item_enabled(id)) << id;
    }
    ASSERT_TRUE(tk::choose_menu_command(515));
    pump();
    EXPECT_EQ(field(v), "se");
    EXPECT_FALSE(tk::menu_item_enabled(515));
    EXPECT_TRUE(tk::menu_item_enabled(517));
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

// Every pixel of a window's client area.
std::vector<unsigned> pixels_of(tk::Win w) {
    std::vector<unsigned> out;
    const tk::Rect c = tk::client_rect(w);
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x)
            out.push_back(tk::pixel(w, x, y));
    return out;
}

TEST_F(IndexWindowTest, TheListsPixelsAreItsRowsAfterScrollingAndResizing) {
    ASSERT_EQ(open(shelf().rows100k()), 1);
    BookView& v = view(0);
    tk::Win l = v.headwordList;
    auto fresh = [&] {
        tk::invalidate(l);
        tk::update_now(l);
        pump();
        return pixels_of(l);
    };
    for (int action :
         {int(tk::kLineDown), int(tk::kLineDown), int(tk::kPageDown), int(tk::kLineUp)}) {
        tk::send_scroll(l, true, action, 0);
        pump();
        const std::vector<unsigned> scrolled = pixels_of(l);
        EXPECT_EQ(scrolled, fresh()) << "action " << action;
    }
    // The selected row is wholly in view, also at the end.
    tk::bring_to_front(l);
    pump();
    select_row(l, 99999, false);
    pump();
    const HeadwordListState& s = list(v);
    EXPECT_LT(s.rows.selected_row(), s.rows.top_row() + s.rows.visible_rows());
    EXPECT_EQ(visible_row_texts(l).back(), numbered_words(100000).back());
}

}  // namespace
}  // namespace quillon::testing
