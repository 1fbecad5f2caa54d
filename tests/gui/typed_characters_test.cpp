// Characters the display code page lacks, typed or pasted into the search
// field of a real index window: the field shows their close forms at once and
// Enter looks those up; one without a close form is no wildcard.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "books_fixture.h"
#include "entryview/entry_window.h"
#include "indexview/headword_list.h"
#include "indexview/lookup.h"
#include "toolkit/clipboard.h"

namespace quillon::testing {
namespace {

using TypedCharactersTest = BooksTest;

const fs::path& book_path() {
    // Headwords in the book code page: "\x94rt" is "ört", "caf\x82" "café".
    static fs::path p = Shelf::book("typed.vlx", "Typed Words",
                                    {"ab", "abc", "caf\x82", "EUR", "lodz", "\x94rt", "star"});
    return p;
}

std::int32_t row_of(BookView& v, const std::string& headword) {
    for (std::int32_t n = 0; n < v.index->index_count(); ++n) {
        if (v.index->index_headword_at(n) == headword) {
            return n;
        }
    }
    return -1;
}

// Back in the field with its text cleared.
void fresh_field(BookView& v) {
    tk::bring_to_front(v.indexWindow);
    pump();
    tk::send_key(tk::kVkEscape, false, false, false);
    pump();
}

TEST_F(TypedCharactersTest, TypedCharactersTakeTheirCloseFormsInTheFieldAndTheLookup) {
    ASSERT_EQ(open(book_path()), 1);
    BookView& v = view(0);
    struct Case {
        const char* typed;     // UTF-8, one key per character
        const char* field;     // display bytes the field then holds
        const char* headword;  // what Enter opens, in book bytes; null: nothing
    };
    const Case cases[] = {
        {"\xC4\x81"
         "b",
         "ab", "ab"},                            // ā
        {"\xC5\x91rt", "\xF6rt", "\x94rt"},      // ő takes ö
        {"\xC5\xBFtar", "star", "star"},         // long s
        {"\xE2\x82\xAC", "EUR", "EUR"},          // the euro sign
        {"cafe\xCC\x81", "caf\xE9", "caf\x82"},  // a combining acute
        {"\xD0\xB6", "\x80", nullptr},           // Cyrillic: no close form
        {"\xCE\xA9", "\x80", nullptr},           // Greek
        {"\xF0\xA0\x80\x80", "\x80", nullptr},   // past the first plane
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        fresh_field(v);
        boxes.clear();
        tk::type_text(c.typed);
        pump();
        EXPECT_EQ(tk::field_text(search_field_of(v)), c.field);
        tk::send_key(tk::kVkReturn, false, false, false);
        pump();
        EXPECT_EQ(v.results, nullptr);  // never a pattern search
        if (c.headword != nullptr) {
            ASSERT_NE(v.entryWindow, nullptr);
            EXPECT_EQ(entry_window_shown_entry(v.entryWindow), row_of(v, c.headword));
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_EQ(boxes, std::vector<std::string>{"Nothing found"});
        }
    }

    // A character without a close form after a word's beginning: Enter
    // shows the nearest headword, as for any other miss, and a typed "?"
    // still makes a pattern.
    fresh_field(v);
    const int shownBefore = entry_window_shown_entry(v.entryWindow);
    tk::type_text("ab\xD0\xB6");
    tk::send_key(tk::kVkReturn, false, false, false);
    pump();
    EXPECT_EQ(v.results, nullptr);
    EXPECT_EQ(entry_window_shown_entry(v.entryWindow), shownBefore);  // "ab" is not opened
    EXPECT_EQ(headword_list_state(v.headwordList)->rows.selected_row(), row_of(v, "ab"));
    fresh_field(v);
    tk::type_text("ab?");
    tk::send_key(tk::kVkReturn, false, false, false);
    pump();
    ASSERT_NE(v.results, nullptr);
    EXPECT_EQ(v.results->count(), 1);
}

TEST_F(TypedCharactersTest, PastedTextTakesTheCloseFormsAtTheCaret) {
    ASSERT_EQ(open(book_path()), 1);
    BookView& v = view(0);
    tk::TextField* f = search_field_of(v);
    fresh_field(v);
    tk::type_text("xy");
    tk::set_field_selection(f, 1, 1);
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8("\xC5\x82\xC3\xB3"
                          "d\xC5\xBA"));
    pump();
    ASSERT_TRUE(tk::choose_menu_command(517));  // Paste
    pump();
    EXPECT_EQ(tk::field_text(f),
              "xl\xF3"
              "dzy");  // "łódź": ó is in the code page
    int anchor = 0;
    int caret = 0;
    tk::field_selection(f, anchor, caret);
    EXPECT_EQ(caret, 5);  // after the pasted text, as it now reads

    fresh_field(v);
    QGuiApplication::clipboard()->setText(QString::fromUtf8("\xC5\x82od\xC5\xBA"));  // łodź
    tk::send_key('V', false, true, false);                                           // Ctrl+V
    tk::send_key(tk::kVkReturn, false, false, false);
    pump();
    EXPECT_EQ(tk::field_text(f), "lodz");
    ASSERT_NE(v.entryWindow, nullptr);
    EXPECT_EQ(entry_window_shown_entry(v.entryWindow), row_of(v, "lodz"));
}

}  // namespace
}  // namespace quillon::testing
