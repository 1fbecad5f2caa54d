// The Book menu and its editor, the Modify Book Menu dialog.
#include <gtest/gtest.h>

#include <functional>

#include "book_files.h"
#include "settings_fixture.h"
#include "shell/book_menu.h"
#include "toolkit/toolkit.h"

namespace quillon::testing {
namespace {

// Id of the dialog's list of titles, shared by the helpers that select a row and those that read
// the rows back.
constexpr int kList = 9083;

// A test that edits the shelf stores its steps in `play`; when the editor runs its dialog modally,
// the observer calls them with that dialog. push, select and add stand for the user's clicks, and
// book_menu and the ini file then show what the editor left behind.
class BookMenuTest : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        tk::DialogObserver o;
        o.shown = [this](tk::BoxKind, const std::string& text) { boxes.push_back(text); };
        // Boxes are answered with a button caption. While `yes` is false a question gets "OK",
        // which is not the Yes caption, and the editor takes it as a refusal.
        o.answer = [this](tk::BoxKind kind, const std::string&) {
            return std::string(kind == tk::BoxKind::Question && yes ? "&Yes" : "OK");
        };
        // The editor is played by `play`, without being shown.
        o.playModal = [this](tk::Dialog* d) {
            if (play) {
                play(d);
            }
        };
        tk::set_dialog_observer(o);
    }

    // Builds by hand the event of a pressed button. In this dialog 1 accepts, 2 cancels, 3 adds a
    // book and 4 removes the selected one.
    static void push(tk::Dialog* d, int id) {
        tk::DialogEvent e;
        e.type = tk::kDialogControl;
        e.control.id = id;
        e.control.kind = tk::kPushButton;
        tk::send_dialog_event(d, e);
    }
    // The row is set before the event goes out: the event carries the list's id and kind but no
    // row number, so the dialog has to find the row in the list itself.
    static void select(tk::Dialog* d, int row) {
        tk::list_select(d, kList, row);
        tk::DialogEvent e;
        e.type = tk::kDialogControl;
        e.control.id = kList;
        e.control.kind = tk::kListBox;
        tk::send_dialog_event(d, e);
    }
    static std::vector<std::string> rows(tk::Dialog* d) {
        std::vector<std::string> out;
        for (int i = 0; i < tk::list_count(d, kList); ++i) {
            out.push_back(tk::list_text(d, kList, i));
        }
        return out;
    }
    // Adds the book file `path` with the Add button.
    static void add(tk::Dialog* d, const fs::path& path) {
        // The answer must be waiting before the push, because the file dialog is asked for while
        // the button event is being handled.
        tk::answer_next_file_dialog(path.string());
        push(d, 3);
    }

    // Gives one text per item, such as "1283 &1 Small Words", and "-" for a separator. Without a
    // menu bar or a Book menu the result is empty, so a comparison fails instead of a null pointer
    // being read.
    std::vector<std::string> book_menu() {
        std::vector<std::string> texts;
        auto tree = tk::menu_bar();
        const tk::MenuItem* m = tree ? tk::find_menu_item(*tree, kMenuBook) : nullptr;
        for (const tk::MenuItem& i : m ? m->children : std::vector<tk::MenuItem>{}) {
            texts.push_back(i.separator ? "-" : std::to_string(i.id) + " " + i.text);
        }
        return texts;
    }

    // Sections count from 1 and titles from 0: {"One", "Two"} gives [Book 1] with f1.vlx and [Book
    // 2] with f2.vlx. No such files are written, so these entries serve for editing and not for
    // opening.
    static std::string shelf_text(const std::vector<std::string>& titles) {
        std::string text = "[Book Shelf]\nNumber of Books=" + std::to_string(titles.size()) + "\n";
        for (std::size_t i = 0; i < titles.size(); ++i) {
            text += "[Book " + std::to_string(i + 1) + "]\nTitleW=" + titles[i] +
                    "\npath=" + shelf().dir.string() + "\nFileName=f" + std::to_string(i + 1) +
                    ".vlx\n";
        }
        return text;
    }

    std::function<void(tk::Dialog*)> play;
    bool yes = true;
};

TEST_F(BookMenuTest, TheMenuMirrorsTheShelfAndItsEntriesOpenTheirBooks) {
    write_ini(
        "[Book Shelf]\nnumber of books=3\n"
        "[Book 1]\nTitleW=Small Words\npath=" +
        shelf().dir.string() +
        "\nFileName=small.vlx\n"
        "[Book 2]\ntitlew=Thirty\n"
        "[Book 3]\nTitleW=" +
        std::string(70, 'x') + "\n");
    build_book_menu();
    // Ids follow the entry number, 1282 + n, so the third entry is 1285. Its title of 70 letters
    // is cut to 61, which with the leading "&3 " makes 64 characters.
    EXPECT_EQ(book_menu(),
              (std::vector<std::string>{"1281 &Modify this Menu...", "-", "1283 &1 Small Words",
                                        "1284 &2 Thirty", "1285 &3 " + std::string(61, 'x')}));

    ASSERT_TRUE(tk::choose_menu_command(1283));
    pump();
    ASSERT_TRUE(shell().books[0]);
    EXPECT_EQ(shell().books[0]->title, "Small Words");
    ASSERT_EQ(open(shelf().words30k()), 1);
    EXPECT_EQ(shell().currentIndexWindow, index_window(1));
    // Already open: brought forward, not opened again.
    ASSERT_TRUE(tk::choose_menu_command(1283));
    pump();
    EXPECT_FALSE(shell().books[2]);
    EXPECT_EQ(shell().currentIndexWindow, index_window(0));
    // An entry without a file name does nothing.
    ASSERT_TRUE(tk::choose_menu_command(1284));
    pump();
    EXPECT_FALSE(shell().books[2]);
    EXPECT_TRUE(boxes.empty());
}

// An '&' of a title is doubled in both menus, so it is shown and not taken
// as the mark of the next letter.
TEST_F(BookMenuTest, AmpersandsOfTitlesShowInTheBookAndWindowMenus) {
    const fs::path dir = test_dir("ampersand");
    ASSERT_TRUE(write_book_file(dir / "wp.vlx", "Words & Phrases", {"alpha", "beta"}));
    write_ini("[Book Shelf]\nnumber of books=1\n[Book 1]\nTitleW=Words & Phrases\npath=" +
              dir.string() + "\nFileName=wp.vlx\n");
    build_book_menu();
    EXPECT_EQ(book_menu(), (std::vector<std::string>{"1281 &Modify this Menu...", "-",
                                                     "1283 &1 Words && Phrases"}));
    ASSERT_TRUE(tk::choose_menu_command(1283));
    pump();
    ASSERT_TRUE(shell().books[0]);
    EXPECT_EQ(window_menu_texts().back(), "1028 &Words && Phrases\tCtrl+1");
}

TEST_F(BookMenuTest, AddingABookAlreadyOnTheShelfAddsNothingAndCancelWritesNothing) {
    write_ini("; my shelf\n" + shelf_text({"Small Words", "Other"}));
    const std::string before = read_ini();
    play = [&](tk::Dialog* d) {
        EXPECT_EQ(rows(d), (std::vector<std::string>{"Small Words", "Other"}));
        // The entry names f1.vlx and the file added is small.vlx, so the match is made on the
        // title read from the book.
        add(d, shelf().small);
        EXPECT_EQ(rows(d), (std::vector<std::string>{"Small Words", "Other"}));
        add(d, shelf().words30k());
        select(d, 0);
        push(d, 4);
        EXPECT_EQ(rows(d), (std::vector<std::string>{"Other", "Thirty Thousand"}));
        push(d, 2);
    };
    ASSERT_TRUE(tk::choose_menu_command(1281));
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "Small Words has already been installed in the books menu.",
                         "Do you wish to remove the Small Words book from the book menu?"}));
    EXPECT_EQ(read_ini(), before);
    EXPECT_EQ(book_menu().size(), 4u);
}

TEST_F(BookMenuTest, RemoveThenAddBringsTheEntryBackWithItsOldPath) {
    write_ini(
        "[Book Shelf]\nNumber of Books=2\n"
        "[Book 1]\nTitleW=Small Words\npath=/old/place\nFileName=old.vlx\n"
        "[Book 2]\nTitleW=Other\npath=/x\nFileName=o.vlx\n");
    play = [&](tk::Dialog* d) {
        select(d, 0);
        push(d, 4);
        EXPECT_EQ(rows(d), (std::vector<std::string>{"Other"}));
        // The title matches the entry just removed, which returns to its old first place. Its path
        // stays /old/place, not the folder of the file picked here, so the entry is revived and
        // not made anew.
        add(d, shelf().small);
        EXPECT_EQ(rows(d), (std::vector<std::string>{"Small Words", "Other"}));
        push(d, 1);
    };
    edit_book_menu();
    EXPECT_EQ(key("Book 1", "path"), "/old/place");
    EXPECT_EQ(key("Book 1", "FileName"), "old.vlx");
    EXPECT_EQ(key("Book Shelf", "Number of Books"), "2");
}

TEST_F(BookMenuTest, RemovingTheSecondOfThreeRewritesTheSections) {
    write_ini(shelf_text({"One", "Two", "Three"}));
    play = [&](tk::Dialog* d) {
        // A No keeps the entry.
        yes = false;
        select(d, 1);
        push(d, 4);
        EXPECT_EQ(rows(d).size(), 3u);
        yes = true;
        // The row is selected again, so the second try does not depend on the selection having
        // outlived the No.
        select(d, 1);
        push(d, 4);
        push(d, 1);
    };
    edit_book_menu();
    EXPECT_EQ(key("Book Shelf", "Number of Books"), "2");
    EXPECT_EQ(key("Book 1", "TitleW"), "One");
    EXPECT_EQ(key("Book 2", "TitleW"), "Three");
    // f3.vlx shows that the third entry moved up with its file name and not its title alone; its
    // old section must then be gone.
    EXPECT_EQ(key("Book 2", "FileName"), "f3.vlx");
    EXPECT_FALSE(load_profile(ini).has_section("Book 3"));
    EXPECT_EQ(book_menu(), (std::vector<std::string>{"1281 &Modify this Menu...", "-",
                                                     "1283 &1 One", "1284 &2 Three"}));
}

TEST_F(BookMenuTest, OkKeepsLongFileNamesAndRemoveNeedsASelection) {
    write_ini(
        "[Book Shelf]\nNumber of Books=1\n"
        "[Book 1]\nTitleW=Long\npath=/p\nFileName=abcdefghijklmnop.vlx\n");
    play = [&](tk::Dialog* d) {
        push(d, 4);  // nothing selected: nothing asked
        select(d, 0);
        push(d, 1);
    };
    edit_book_menu();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(key("Book 1", "FileName"), "abcdefghijklmnop.vlx");
}

TEST_F(BookMenuTest, AQuestionThatCannotBeShownRemovesNothing) {
    write_ini(shelf_text({"One"}));
    // Without a seam answer the question dialog is built, and here the
    // toolkit cannot show it.
    tk::DialogObserver o;
    o.shown = [this](tk::BoxKind, const std::string& text) { boxes.push_back(text); };
    o.playModal = [&](tk::Dialog* d) {
        // playModal can be called for other dialogs too; the title check keeps these steps from
        // running again inside a box that they raise themselves.
        if (tk::dialog_title(d) != "Modify Book Menu") {
            return;
        }
        auto resources = dialog_resources();
        // Without resource 1976 the question has no dialog to be built from, which is what makes
        // it fail.
        std::erase_if(resources, [](const tk::DialogResource& r) { return r.id == 1976; });
        tk::register_dialogs(resources);
        select(d, 0);
        // The notice box is shown for real: the user closes it.
        tk::schedule(0, [] { tk::dialog_push("OK"); });
        // The push does not return until the notice is closed, so its OK has to be scheduled
        // beforehand.
        push(d, 4);
        // The full set is put back at once, as the registration is not tied to this dialog and
        // later boxes need it.
        tk::register_dialogs(dialog_resources());
        EXPECT_EQ(rows(d), (std::vector<std::string>{"One"}));
        push(d, 1);
    };
    tk::set_dialog_observer(o);
    edit_book_menu();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].rfind("Dialog Error ", 0), 0u) << boxes[1];
    EXPECT_EQ(key("Book Shelf", "Number of Books"), "1");
    EXPECT_EQ(key("Book 1", "TitleW"), "One");
}

}  // namespace
}  // namespace quillon::testing
