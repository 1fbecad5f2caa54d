// Search Text through the script mode: the program run in its own process,
// its index folder in the test's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "book_files.h"
#include "program_run.h"

namespace quillon::testing {
namespace {

// Builds the book in memory, then writes its bytes to the path. Entries come by value, so a shared
// table such as kPress is copied and left whole for the next test. A failed build is recorded as a
// test failure with its message, and the false result lets the caller's ASSERT_TRUE stop before
// the program is run.
bool write_text_book(const std::filesystem::path& path, const std::string& title,
                     std::vector<BookEntry> entries) {
    BookInfo info;
    info.title = title;
    info.labels[8] = "Def.";
    auto bytes = write_book(info, std::move(entries), BookWriterOptions{});
    if (!bytes) {
        ADD_FAILURE() << bytes.status().message();
        return false;
    }
    // Binary mode keeps the book's bytes from being altered by line-end translation.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->data()),
              static_cast<std::streamsize>(bytes->size()));
    return static_cast<bool>(out);
}

// Writes the script into the test's folder, runs the program there and returns its standard output
// by lines. The tests count one line for each "dump" in their script. Books are given by bare file
// name, which works because the command first changes to that folder.
std::vector<std::string> run_script(const std::filesystem::path& dir, const std::string& script,
                                    const std::string& books) {
    // The unnamed stream is destroyed at the end of this statement, so the script is flushed and
    // closed before the program reads it.
    std::ofstream(dir / "script.txt") << script;
    // The cache folder is moved under the test's folder so that indexes of other runs play no
    // part. QUILLON_BINARY_DIR is a string literal joined to its neighbours, and stderr is dropped
    // so that stray warnings can't add to the lines.
    std::string cmd = "cd " + dir.string() + " && XDG_CACHE_HOME=" + (dir / "cache").string() +
                      " QT_QPA_PLATFORM=offscreen " QUILLON_BINARY_DIR
                      "/quillon --script script.txt " +
                      books + " 2>/dev/null";
    return lines_of(run_command(cmd).out);
}

// The tests look for fragments of a dump line, so they don't depend on the rest of its contents.
bool has(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

// Two entries hold the exact phrase "printing press": gutenberg at 1 and rotary at 3, counted from
// 0. The others are near misses, such as "prints" in foundry and "Pressed" with "press" in ink.
// Changing a text or the order changes the numbers expected below.
const std::vector<BookEntry> kPress = {
    {"foundry", "Where type is cast. A foundry prints nothing."},
    {"gutenberg", "He built the first printing press with movable type."},
    {"ink", "Pressed onto paper by a press."},
    {"rotary", "A machine: a printing press whose plates sit on a cylinder."},
    {"zinc", "A metal."},
};
// Both entries hold "metal", while kPress holds it once, under zinc.
const std::vector<BookEntry> kMetals = {
    {"iron", "A metal that rusts."},
    {"lead", "A soft metal for type."},
};

TEST(TextSearchScript, PhraseFindsEntriesAndOpeningOneSelectsTheMatch) {
    auto dir = test_dir("text-search-phrase");
    ASSERT_TRUE(write_text_book(dir / "press.vlx", "Press", kPress));
    // With its index made beforehand the search answers at once.
    ASSERT_EQ(run_command("XDG_CACHE_HOME=" + (dir / "cache").string() +
                          " " QUILLON_BINARY_DIR "/vlx index " + (dir / "press.vlx").string())
                  .exitCode,
              0);
    // The three dumps show the hit list, the entry opened from it, and the state after Revert.
    // Down moves from the first hit to the second before Enter opens it.
    auto lines = run_script(dir,
                            "wait 50\n"
                            "menu 780\n"
                            "type \"printing press\"\n"
                            "dialog &Search\n"
                            "wait 50\n"
                            "dump\n"
                            "key Down\n"
                            "key Enter\n"
                            "wait 50\n"
                            "dump\n"
                            "button index:0 Revert\n"
                            "dump\n",
                            "press.vlx");
    // A fatal check, since the lines are indexed below.
    ASSERT_EQ(lines.size(), 3u);
    // Ranked: the shorter entry first; the list shows the hits only.
    EXPECT_TRUE(
        has(lines[0], "\"revert\":true,\"flags\":2,\"results\":2,\"list\":{\"rowCount\":2,"))
        << lines[0];
    EXPECT_TRUE(has(lines[0], "\"rows\":[\"gutenberg\",\"rotary\"]")) << lines[0];
    EXPECT_TRUE(has(lines[0], "\"fulltext\":{\"building\":false}"));
    EXPECT_TRUE(has(lines[0], "\"messages\":[]"));
    // The second hit's entry, with the first matched word selected.
    EXPECT_TRUE(has(lines[1], "\"entry\":3,")) << lines[1];
    EXPECT_TRUE(has(lines[1], "\"text\":\"printing\"}")) << lines[1];
    // After Revert the results are null, which is not the same as a search with no hits.
    EXPECT_TRUE(has(lines[2], "\"results\":null")) << lines[2];
}

TEST(TextSearchScript, AllOpenBooksCheckTheBooksWithHitsAndBadQueriesSaySo) {
    auto dir = test_dir("text-search-all");
    ASSERT_TRUE(write_text_book(dir / "press.vlx", "Press", kPress));
    ASSERT_TRUE(write_text_book(dir / "metals.vlx", "Metals", kMetals));
    // A book without the word, to show that its menu item stays unchecked.
    ASSERT_TRUE(write_text_book(dir / "other.vlx", "Other", {{"oak", "A tree."}}));
    auto lines = run_script(dir,
                            "wait 50\n"
                            "menu 780\n"
                            "type metal\n"
                            "dialog-check In &all open books\n"
                            "dialog &Search\n"
                            // The three indexes are built first.
                            "wait 3000\n"
                            "dump\n"
                            // An empty query keeps the dialog open with a message.
                            "menu 780\n"
                            "key Backspace\n"
                            "key End\n"
                            "key Home shift\n"
                            "key Delete\n"
                            "dialog &Search\n"
                            "dialog OK\n"
                            "type qqqq\n"
                            "dialog &Search\n"
                            "wait 100\n"
                            "dump\n",
                            "press.vlx metals.vlx other.vlx");
    ASSERT_EQ(lines.size(), 2u);
    // Each open book has its own item: 1028 and 1029 are checked for the hits in Press and Metals,
    // 1030 for Other is not.
    EXPECT_TRUE(has(lines[0],
                    "\"1028\":{\"text\":\"&Press\\tCtrl+1\",\"enabled\":true,"
                    "\"checked\":true},\"1029\":{\"text\":\"&Metals\\tCtrl+2\",\"enabled\":"
                    "true,\"checked\":true},\"1030\":{\"text\":\"&Other\\tCtrl+3\",\"enabled\":"
                    "true,\"checked\":false}"));
    // Slot 1 is Metals, counting from 0, and its first hit is in the field.
    EXPECT_TRUE(has(lines[0], "\"slot\":1,\"field\":{\"text\":\"iron\"")) << lines[0];
    // The count belongs to this book: iron and lead make 2, though zinc in Press makes 3 hits over
    // all books.
    EXPECT_TRUE(has(lines[0], "\"results\":2,")) << lines[0];
    // Both boxes stand in the second dump: the error from the emptied field, then the notice for
    // "qqqq", which no entry holds.
    EXPECT_TRUE(has(lines[1], "{\"box\":\"error\",\"text\":\"Type the words to search for.\"}"))
        << lines[1];
    EXPECT_TRUE(has(lines[1], "{\"box\":\"notice\",\"text\":\"Nothing found\"}")) << lines[1];
}

// While a book is indexed the program goes on: type-ahead moves the list;
// Escape in the progress window stops the build and leaves no index.
TEST(TextSearchScript, TypeAheadGoesOnWhileTheIndexIsBuiltAndEscapeStopsIt) {
    auto dir = test_dir("text-search-busy");
    std::vector<BookEntry> entries;
    // So many entries keep the build running through the first two dumps, which both expect it
    // unfinished.
    for (const std::string& w : numbered_words(30000)) {
        entries.push_back({w, w + " is explained at length in a sentence of several words."});
    }
    ASSERT_TRUE(write_text_book(dir / "big.vlx", "Big", std::move(entries)));
    auto lines = run_script(dir,
                            "wait 50\n"
                            "menu 780\n"
                            "type explained\n"
                            "dialog &Search\n"
                            "wait 50\n"
                            "dump\n"
                            "type w0123\n"
                            "dump\n"
                            // Search Text again brings the progress window
                            // forward, where Escape stops the build.
                            "menu 780\n"
                            "wait 50\n"
                            "key Escape\n"
                            "wait 1000\n"
                            "dump\n",
                            "big.vlx");
    ASSERT_EQ(lines.size(), 3u);
    // The match ends before the percentage, because that figure depends on timing.
    EXPECT_TRUE(has(lines[0], "\"fulltext\":{\"building\":true,\"book\":\"Big\",\"percent\":"))
        << lines[0];
    EXPECT_TRUE(has(lines[0], "\"title\":\"Quillon: Indexing\"")) << lines[0];
    // The progress window is up, yet the focus stays in the search field, so the next typed text
    // goes there.
    EXPECT_TRUE(has(lines[0], "\"focus\":\"field:0\"")) << lines[0];
    EXPECT_TRUE(has(lines[1], "\"fulltext\":{\"building\":true")) << lines[1];
    // The typed beginning moves the list to row 12300, as top and selected row, before the build
    // has ended.
    EXPECT_TRUE(has(lines[1], "\"topRow\":12300,\"selectedRow\":12300")) << lines[1];
    EXPECT_TRUE(has(lines[2], "\"fulltext\":{\"building\":false}")) << lines[2];
    EXPECT_TRUE(has(lines[2], "\"results\":null")) << lines[2];
    EXPECT_TRUE(has(lines[2], "\"dialog\":null")) << lines[2];
    // The iterator throws if the folder doesn't exist, so the build must have got as far as making
    // it. A lock file may stay behind, an index may not.
    for (const auto& e : std::filesystem::directory_iterator(dir / "cache/quillon/fulltext")) {
        EXPECT_EQ(e.path().extension(), ".lock") << e.path();
    }
}

}  // namespace
}  // namespace quillon::testing
