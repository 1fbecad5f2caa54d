/*
 * Checks how ShelfEditor reads book entries from a ProfileDocument, edits them in memory and
 * writes them back. The tests build their documents as profile text through shelf_of, load them
 * into an editor and compare the titles shown with the entries held behind them. An entry that is
 * removed leaves the shown titles but keeps its place in the editor, and only store changes a
 * document.
 */
#include "shell/core/book_shelf.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

ProfileDocument shelf_of(int n) {
    std::string text = "[Book Shelf]\nNumber of Books=" + std::to_string(n) + "\n";
    for (int i = 1; i <= n; ++i) {
        std::string s = std::to_string(i);
        text += "[Book " + s + "]\nTitleW=Title " + s + "\npath=/books/" + s + "\nFileName=b" + s +
                ".vlx\n";
    }
    return ProfileDocument::parse(text);
}

TEST(BookShelf, LoadTakesAtMostEightEntriesAndKeepsLongFileNamesWhole) {
    // Nine books are one more than the shelf takes, so the count and the load must both stop at
    // eight.
    ProfileDocument doc = shelf_of(9);
    // The lower-case names must reach the section parsed as "Book 2" and its "FileName" key,
    // because both are read back below.
    doc.set("book 2", "filename", "averyveryverylongname.vlx");
    EXPECT_EQ(shelf_count(doc), 8);
    ShelfEditor editor;
    editor.load(doc);
    EXPECT_EQ(editor.shown_titles().size(), 8u);
    EXPECT_EQ(editor.entries()[1].fileName, "averyveryverylongname.vlx");
    EXPECT_EQ(editor.entries()[0].path, "/books/1");
    // Loading and storing unchanged gives the same entries back.
    ProfileDocument again = doc;
    editor.store(again);
    EXPECT_EQ(again.get("Book 2", "FileName"), "averyveryverylongname.vlx");

    // A negative count and a missing section both read as an empty shelf.
    EXPECT_EQ(shelf_count(ProfileDocument::parse("[Book Shelf]\nNumber of Books=-3\n")), 0);
    EXPECT_EQ(shelf_count(ProfileDocument::parse("")), 0);
}

TEST(BookShelf, AddingATitleAlreadyThereAddsNothingAndARemovedOneComesBack) {
    ShelfEditor editor;
    editor.load(shelf_of(2));
    EXPECT_EQ(editor.add("Title 2", "/elsewhere", "other.vlx"),
              ShelfEditor::AddResult::AlreadyThere);
    EXPECT_EQ(editor.shown_titles(), (std::vector<std::string>{"Title 1", "Title 2"}));

    editor.remove("Title 1");
    EXPECT_EQ(editor.shown_titles(), (std::vector<std::string>{"Title 2"}));
    EXPECT_EQ(editor.add("Title 1", "/elsewhere", "other.vlx"), ShelfEditor::AddResult::Restored);
    EXPECT_EQ(editor.shown_titles(), (std::vector<std::string>{"Title 1", "Title 2"}));
    // Restoring brings back the entry as it was loaded; the path and file name passed to add are
    // ignored.
    EXPECT_EQ(editor.entries()[0].path, "/books/1");
    EXPECT_EQ(editor.entries()[0].fileName, "b1.vlx");

    EXPECT_EQ(editor.add("New", "/new", "new.vlx"), ShelfEditor::AddResult::Added);
    EXPECT_EQ(editor.entries()[2].title, "New");
    EXPECT_EQ(editor.entries()[2].flags, kShelfInUse);
}

TEST(BookShelf, ARemovedEntryKeepsItsPlaceUntilTheEditorCloses) {
    ShelfEditor editor;
    editor.load(shelf_of(8));
    editor.remove("Title 4");
    // Only seven titles are shown, but the removed fourth still fills its place, so there is no
    // room for a ninth book.
    EXPECT_EQ(editor.add("Ninth", "/n", "n.vlx"), ShelfEditor::AddResult::Full);
    EXPECT_EQ(editor.shown_titles().size(), 7u);
}

TEST(BookShelf, StoreRenumbersTheShownEntriesAndDeletesTheRest) {
    ProfileDocument doc = shelf_of(3);
    ShelfEditor editor;
    editor.load(doc);
    editor.remove("Title 2");
    editor.store(doc);
    EXPECT_EQ(doc.get("Book Shelf", "Number of Books"), "2");
    EXPECT_EQ(doc.get("Book 1", "TitleW"), "Title 1");
    // Title 3 moves from section 3 to section 2 with all its keys, and its old section must go.
    EXPECT_EQ(doc.get("Book 2", "TitleW"), "Title 3");
    EXPECT_EQ(doc.get("Book 2", "path"), "/books/3");
    EXPECT_EQ(doc.get("Book 2", "FileName"), "b3.vlx");
    EXPECT_FALSE(doc.has_section("Book 3"));

    // Entries added and then removed in the same editing are deleted too.
    ShelfEditor again;
    again.load(doc);
    // The document now holds Title 1 and Title 3. With Extra and Title 1 removed, only Title 3 is
    // left to become Book 1.
    again.add("Extra", "/x", "x.vlx");
    again.remove("Extra");
    again.remove("Title 1");
    again.store(doc);
    EXPECT_EQ(doc.get("Book Shelf", "Number of Books"), "1");
    EXPECT_EQ(doc.get("Book 1", "TitleW"), "Title 3");
    EXPECT_FALSE(doc.has_section("Book 2"));
}

}  // namespace
}  // namespace quillon
