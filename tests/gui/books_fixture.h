/*
 * Gives GUI tests real book files on disk and the program's own windows to open them in. SetUp
 * points the configuration folder at a directory of the test process, installs the program's parts
 * and registers an observer that answers boxes and keeps their texts. Tests then open books
 * through open(), which also drains the event queue, and look at the slots of the shared shell
 * state. TearDown closes the books before the base fixture goes down, so that the next test starts
 * with free slots.
 */
#pragma once
// The fixture of the tests that open books: test books written once, the
// program's parts installed, boxes answered and recorded.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "book_files.h"
#include "gui_fixture.h"
#include "indexview/index_window.h"
#include "program/books.h"
#include "program/program_parts.h"
#include "resources/resources.h"
#include "shell/book_view.h"
#include "shell/router.h"
#include "shell/shell_state.h"
#include "toolkit/toolkit.h"

namespace quillon::testing {

namespace fs = std::filesystem;

// The books the tests open, each written once per test process when first
// asked for.
struct Shelf {
    fs::path dir = test_dir("shelf");
    // The 18 words stand in index order, with "abbey" and "Abbey" side by side. Tests rely on the
    // count: 18 is the first entry number past the end.
    fs::path small =
        book("small.vlx", "Small Words",
             {"abacus", "abbey", "Abbey", "abbot", "b", "cart", "cat", "ct", "cut", "hound",
              "house", "household", "hover", "ing", "lake", "ring", "sing", "zebra"});
    // w000000 .. w029999 and w000000 .. w099999.
    const fs::path& words30k() const {
        static fs::path p = book("words30k.vlx", "Thirty Thousand", numbered_words(30000));
        return p;
    }
    const fs::path& rows100k() const {
        static fs::path p = book("rows100k.vlx", "Hundred Thousand", numbered_words(100000));
        return p;
    }
    static fs::path book(const std::string& name, const std::string& title,
                         const std::vector<std::string>& words) {
        fs::path p = test_dir("shelf") / name;
        write_book_file(p, title, words);
        return p;
    }
};

inline const Shelf& shelf() {
    static Shelf s;
    return s;
}

class BooksTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        fs::path config = test_dir("config");
        // Tests of one process share this folder, so an ini left by an earlier test has to go.
        fs::remove(config / "velmor.ini");
        setenv("QUILLON_CONFIG_DIR", config.c_str(), 1);
        install_program_parts();
        tk::DialogObserver o;
        o.shown = [this](tk::BoxKind, const std::string& text) { boxes.push_back(text); };
        o.answer = [](tk::BoxKind, const std::string&) { return std::string("OK"); };
        tk::set_dialog_observer(o);
        // The toolkit's counter runs on from test to test; beeps() reports the difference to this
        // value.
        beepsBefore = tk::beep_count();
    }
    void TearDown() override {
        close_all_books();
        pump();
        GuiTest::TearDown();
    }

    // Opens `path` as start-up does for a file on the command line.
    int open(const fs::path& path) {
        // The book is opened by its bare file name, so its folder must be made the current
        // directory first. It stays so afterwards.
        tk::set_current_directory(path.parent_path().string());
        int ok = book_open_file(path.filename().string());
        pump();
        return ok;
    }
    BookView& view(int slot) {
        BookView* v = book_view_of(shell().books[slot]->indexWindow);
        EXPECT_NE(v, nullptr);
        return *v;
    }
    tk::Win index_window(int slot) { return shell().books[slot]->indexWindow; }
    int beeps() const { return tk::beep_count() - beepsBefore; }
    std::vector<std::string> window_menu_texts() {
        std::vector<std::string> texts;
        auto tree = tk::menu_bar();
        const tk::MenuItem* w = tree ? tk::find_menu_item(*tree, kMenuWindow) : nullptr;
        for (const tk::MenuItem& m : w ? w->children : std::vector<tk::MenuItem>{}) {
            texts.push_back(m.separator ? "-" : std::to_string(m.id) + " " + m.text);
        }
        return texts;
    }

    std::vector<std::string> boxes;
    int beepsBefore = 0;
};

}  // namespace quillon::testing
