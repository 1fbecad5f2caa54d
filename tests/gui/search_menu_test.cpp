// History, word stepping, Search Open Books, the clipboard, printing and the
// menu states, driven on real books through the dispatcher and the toolkit.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "books_fixture.h"
#include "entryview/entry_commands.h"
#include "entryview/entry_window.h"
#include "entryview/entry_window_internal.h"
#include "indexview/headword_list.h"
#include "program/commands.h"
#include "program/search_menu.h"
#include "shell/menu_state.h"
#include "toolkit/keys.h"

namespace quillon::testing {
namespace {

// Command ids, used both to dispatch a command and to look up its menu item.
constexpr int kPrint = 261, kCopy = 516, kPaste = 517, kCut = 515, kClear = 518;
constexpr int kFindSelection = 769, kSearchOpenBooks = 770, kReturnToLast = 772, kViewHistory = 773,
              kNextWord = 775, kPreviousWord = 776;

// Writes a book of (headword, text) entries once per name.
fs::path book_with(const std::string& name, const std::vector<BookEntry>& entries,
                   bool doubleRule = false) {
    // The file name and title both come from name, so a repeated name replaces the earlier file.
    // The long print test looks for this title in its page headings.
    fs::path path = test_dir("history") / (name + ".vlx");
    BookInfo info;
    info.title = name;
    info.labels[8] = "Def.";
    info.labels[9] = "Ex.";
    info.doubleRule = doubleRule;
    auto bytes = write_book(info, entries, BookWriterOptions{});
    EXPECT_TRUE(bytes) << bytes.status().message();
    // Binary mode keeps the bytes unchanged, and the temporary stream closes the file before the
    // path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.value().data()),
               static_cast<std::streamsize>(bytes.value().size()));
    return path;
}

// Each text starts with its own headword, as in "cart explained.", so showing an entry, which
// selects the first word, also selects its headword.
fs::path words_book(const std::string& name, const std::vector<std::string>& words) {
    std::vector<BookEntry> entries;
    for (const std::string& w : words) {
        entries.push_back({w, w + " explained."});
    }
    return book_with(name, entries);
}

// Drives books by slot, their opening order from 0. The helpers pump events after each action, so
// that windows, focus and menu states have settled before a test reads them.
class HistoryTest : public BooksTest {
  protected:
    void SetUp() override {
        BooksTest::SetUp();
        install_program_parts();
    }
    void TearDown() override {
        // The environment belongs to the whole process; a printer set by one test would otherwise
        // reach the next.
        unsetenv("PRINTER");
        BooksTest::TearDown();
    }
    // Shows entry `n` of the book in `slot` as choosing a headword does and
    // gives its entry window the focus.
    tk::Win show(int slot, std::int32_t n) {
        show_entry(view(slot), n);
        pump();
        tk::Win w = view(slot).entryWindow;
        tk::bring_to_front(w);
        pump();
        return w;
    }
    // Goes straight to the dispatcher without asking whether the menu item is enabled. The tests
    // use this to send disabled commands and count the beeps.
    void command(int id) {
        dispatch_command(id, false, false);
        pump();
    }
    std::int32_t shown(int slot) { return entry_window_shown_entry(view(slot).entryWindow); }
    // Entry numbers with the newest first.
    std::vector<std::int32_t> history(int slot) {
        return history_items(*entry_window_history(view(slot).entryWindow));
    }
    // The live view, not a copy. Tests write a selection into it directly and then call
    // run_menu_state_update when the menu must follow.
    EntryView& ev(int slot) { return entry_window_of(view(slot).entryWindow)->state.view; }
    bool enabled(int id) { return tk::menu_item_enabled(id); }
    bool checked(int id) {
        auto tree = tk::menu_bar();
        const tk::MenuItem* m = tree ? tk::find_menu_item(*tree, id) : nullptr;
        // An item that is not in the menu reads as unchecked.
        return m != nullptr && m->checked;
    }
    std::int32_t row_of(int slot, const std::string& word) {
        return view(slot).index->index_find_exact(word);
    }
    std::int32_t selected_row(int slot) { return get_selected_row(view(slot).headwordList); }
};

TEST_F(HistoryTest, ReturnToLastWalksBackAndANewEntryGoesOnTop) {
    ASSERT_EQ(open(shelf().small), 1);
    tk::Win w = show(0, 1);
    // One entry leaves nothing to go back to; the second one enables both commands.
    EXPECT_FALSE(enabled(kReturnToLast));
    EXPECT_FALSE(enabled(kViewHistory));
    show(0, 2);
    EXPECT_TRUE(enabled(kReturnToLast));
    EXPECT_TRUE(enabled(kViewHistory));
    show(0, 3);

    command(kReturnToLast);
    EXPECT_EQ(shown(0), 2);
    command(kReturnToLast);
    EXPECT_EQ(shown(0), 1);
    // The cursor is already on the oldest entry, so a further step stays there.
    command(kReturnToLast);
    EXPECT_EQ(shown(0), 1);
    EXPECT_EQ(history(0), (std::vector<std::int32_t>{3, 2, 1}));  // stepping back cuts nothing

    show(0, 4);
    EXPECT_EQ(history(0), (std::vector<std::int32_t>{4, 3, 2, 1}));
    // The new entry also moved the cursor to the top: from 4 the step leads to 3, although the
    // walk had reached 1 before.
    command(kReturnToLast);
    EXPECT_EQ(shown(0), 3);
    EXPECT_EQ(view(0).entryWindow, w);
}

TEST_F(HistoryTest, HistoryListShowsTheLastTwentyAndGotoReopensARow) {
    ASSERT_EQ(open(words_book("numbered", numbered_words(130))), 1);
    // This shows 21 entries, one more than the history keeps.
    for (std::int32_t n = 100; n <= 120; ++n) {
        show(0, n);
    }
    ASSERT_EQ(history(0).size(), 20u);
    EXPECT_EQ(history(0).back(), 101);  // entry 100 dropped out

    std::vector<std::string> rows;
    // Opens the history list and lets act answer it. The observer has to be in place before the
    // command, because it plays the dialog while it is up. The rows are collected first, since act
    // may close the dialog.
    auto play = [&](std::function<void(tk::Dialog*)> act) {
        tk::DialogObserver o;
        o.playModal = [&rows, act](tk::Dialog* d) {
            rows.clear();
            for (int i = 0; i < tk::list_count(d, 9083); ++i) {
                rows.push_back(tk::list_text(d, 9083, i));
            }
            act(d);
        };
        tk::set_dialog_observer(o);
        command(kViewHistory);
    };
    // Imitates a control being used: 1 is Goto, 2 is Cancel, and 9083 with doubleClick is a
    // double-click in the list.
    auto control = [](tk::Dialog* d, int id, bool doubleClick = false) {
        tk::DialogEvent e;
        e.type = tk::kDialogControl;
        e.control.id = id;
        e.control.doubleClick = doubleClick;
        tk::send_dialog_event(d, e);
    };
    play([&](tk::Dialog* d) {
        tk::list_select(d, 9083, 2);
        control(d, 1);
    });
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[0], "w000120");
    EXPECT_EQ(rows[2], "w000118");
    EXPECT_EQ(rows[19], "w000101");
    EXPECT_EQ(shown(0), 118);
    EXPECT_EQ(history(0).front(), 120);  // Goto adds nothing
    EXPECT_EQ(tk::focus_window(), view(0).entryWindow);
    command(kReturnToLast);  // and leaves the cursor at the newest
    // Had Goto moved the cursor to row 2, which holds 118, this step would have shown 117.
    EXPECT_EQ(shown(0), 119);

    // A double-click chooses a row too; Goto without a row and Cancel close
    // the list and leave the entry alone.
    play([&](tk::Dialog* d) {
        tk::list_select(d, 9083, 5);
        control(d, 9083, true);
    });
    // Row 0 is entry 120, so row 5 is 115.
    EXPECT_EQ(shown(0), 115);
    // Starts as true, so the check below fails if the dialog was never played as well as if Goto
    // left it open.
    bool open = true;
    play([&](tk::Dialog* d) {
        control(d, 1);
        open = tk::is_dialog(d);
    });
    EXPECT_FALSE(open);
    play([&](tk::Dialog* d) {
        tk::list_select(d, 9083, 7);
        control(d, 2);
    });
    // Row 7 would have been entry 113; Cancel must ignore the selection.
    EXPECT_EQ(shown(0), 115);
    EXPECT_EQ(history(0).size(), 20u);
}

TEST_F(HistoryTest, NextAndPreviousWordStopAtTheEndsOfTheBook) {
    ASSERT_EQ(open(shelf().small), 1);
    std::int32_t last = view(0).index->index_count() - 1;
    show(0, last - 1);
    EXPECT_TRUE(enabled(kNextWord));
    command(kNextWord);
    EXPECT_EQ(shown(0), last);
    EXPECT_FALSE(enabled(kNextWord));
    EXPECT_EQ(beeps(), 0);
    // Sent although the item is disabled: the entry stays and the program beeps.
    command(kNextWord);
    EXPECT_EQ(shown(0), last);
    EXPECT_EQ(beeps(), 1);
    // Stepping to a word records it in the history like choosing it does.
    EXPECT_EQ(history(0).front(), last);

    show(0, 1);
    command(kPreviousWord);
    EXPECT_EQ(shown(0), 0);
    EXPECT_FALSE(enabled(kPreviousWord));
    command(kPreviousWord);
    EXPECT_EQ(shown(0), 0);
    // The count runs on from the first half of the test, so this is the second beep and not two
    // new ones.
    EXPECT_EQ(beeps(), 2);
}

TEST_F(HistoryTest, WordSteppingFollowsAResultListOfThree) {
    ASSERT_EQ(open(shelf().small), 1);
    // The pattern replaces the book's rows with a result list. Down then moves from ing to ring,
    // and Return opens that entry.
    tk::type_text("*ing");
    tk::send_key(tk::kVkReturn, false, false, false);
    pump();
    ASSERT_TRUE(view(0).results);
    ASSERT_EQ(view(0).results->count(), 3);  // ing, ring, sing
    tk::send_key(tk::kVkDown, false, false, false);
    tk::send_key(tk::kVkReturn, false, false, false);
    pump();
    ASSERT_EQ(shown(0), row_of(0, "ring"));
    // The menu states depend on the focused window, so the entry window needs the focus before
    // they are read.
    tk::bring_to_front(view(0).entryWindow);
    pump();
    EXPECT_TRUE(enabled(kNextWord));
    EXPECT_TRUE(enabled(kPreviousWord));

    command(kNextWord);
    EXPECT_EQ(shown(0), row_of(0, "sing"));
    // While a result list is up, the selected row counts within the three results, whereas shown()
    // gives the entry's row in the book.
    EXPECT_EQ(selected_row(0), 2);
    EXPECT_FALSE(enabled(kNextWord));
    command(kNextWord);  // nothing further: a beep, the entry stays
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(shown(0), row_of(0, "sing"));

    command(kPreviousWord);
    command(kPreviousWord);
    EXPECT_EQ(shown(0), row_of(0, "ing"));
    EXPECT_EQ(selected_row(0), 0);
    run_menu_state_update(false);
    EXPECT_FALSE(enabled(kPreviousWord));
    EXPECT_TRUE(enabled(kNextWord));
    command(kPreviousWord);
    EXPECT_EQ(beeps(), 2);
}

TEST_F(HistoryTest, SearchOpenBooksChecksTheBooksThatHaveTheWord) {
    // The three books differ only in the middle word, always at row 1: another case must match, a
    // longer word must not.
    ASSERT_EQ(open(words_book("capital", {"apple", "Colour", "zebra"})), 1);
    ASSERT_EQ(open(words_book("longer", {"apple", "colours", "zebra"})), 1);
    ASSERT_EQ(open(words_book("lower", {"apple", "colour", "zebra"})), 1);
    // A pattern result list in the second book is dropped by the search.
    tk::bring_to_front(index_window(1));
    pump();
    tk::type_text("*e*");
    tk::send_key(tk::kVkReturn, false, false, false);
    pump();
    ASSERT_TRUE(view(1).results);
    // Taken while the pattern results are up. The search drops the results object but must leave
    // the number of listed rows unchanged.
    std::int32_t rowsBefore = headword_list_state(view(1).headwordList)->rows.row_count();

    show(0, 1);  // "Colour explained.", its first word selected
    EXPECT_TRUE(enabled(kSearchOpenBooks));
    command(kSearchOpenBooks);
    // The books' menu items are numbered by slot from 1028, so 1029 is the second book, which has
    // only "colours".
    EXPECT_TRUE(checked(1028));
    EXPECT_FALSE(checked(1029));
    EXPECT_TRUE(checked(1030));
    EXPECT_EQ(selected_row(0), 1);
    EXPECT_EQ(selected_row(2), 1);
    EXPECT_FALSE(view(1).results);
    EXPECT_EQ(headword_list_state(view(1).headwordList)->rows.row_count(), rowsBefore);
    // The search field holds the lower-case word although "Colour" was the selection.
    EXPECT_EQ(tk::field_text(search_field_of(view(2))), "colour");
    EXPECT_EQ(shown(2), -1);  // no entry opened
    EXPECT_TRUE(boxes.empty());

    // The marks follow the next search.
    search_open_books("colours");
    // Marks from the previous search are cleared as well as new ones set.
    EXPECT_FALSE(checked(1028));
    EXPECT_TRUE(checked(1029));
    EXPECT_FALSE(checked(1030));
}

TEST_F(HistoryTest, MenuStatesFollowTheFocusedWindow) {
    ASSERT_EQ(open(shelf().small), 1);
    tk::Win w = show(0, 1);
    ASSERT_EQ(tk::focus_window(), w);
    EXPECT_TRUE(enabled(kCopy));  // the first word is selected
    EXPECT_TRUE(enabled(kFindSelection));
    EXPECT_FALSE(enabled(kSearchOpenBooks));  // one book only
    EXPECT_FALSE(enabled(kCut));
    EXPECT_FALSE(enabled(kPaste));

    ASSERT_EQ(open(words_book("second", {"apple", "zebra"})), 1);
    // Opening the second book leaves the first entry window without a guaranteed focus, so it is
    // brought back before its states are checked.
    tk::bring_to_front(w);
    pump();
    EXPECT_TRUE(enabled(kSearchOpenBooks));

    // A bare caret.
    ev(0).end = ev(0).anchor;
    run_menu_state_update(false);
    EXPECT_FALSE(enabled(kCopy));
    EXPECT_FALSE(enabled(kFindSelection));
    EXPECT_FALSE(enabled(kSearchOpenBooks));
    // From the end of one run to the same offset of the next is a selection.
    ev(0).anchor = text_position(0, 0);
    // Both offsets are 0 and only the runs differ; a comparison of offsets alone would take this
    // for an empty selection.
    ev(0).end = text_position(1, 0);
    run_menu_state_update(false);
    EXPECT_TRUE(enabled(kCopy));
    EXPECT_TRUE(enabled(kFindSelection));

    // The headword list: Copy, and Paste while the clipboard holds text
    // (following it as it changes); the index window itself leaves the Edit
    // items as they were.
    QGuiApplication::clipboard()->clear();
    tk::bring_to_front(view(0).headwordList);
    pump();
    EXPECT_TRUE(enabled(kCopy));
    EXPECT_FALSE(enabled(kCut));
    EXPECT_FALSE(enabled(kPaste));
    EXPECT_FALSE(enabled(kClear));
    EXPECT_FALSE(enabled(kReturnToLast));
    EXPECT_FALSE(enabled(kPrint));
    tk::clipboard_put_text("hound");
    pump();
    EXPECT_TRUE(enabled(kPaste));
    QGuiApplication::clipboard()->clear();
    pump();
    EXPECT_FALSE(enabled(kPaste));
    // Paste was just seen disabled. Enabling it by hand makes it visible whether focusing the
    // index window rewrites the item.
    tk::enable_menu_item(kPaste, true);
    tk::bring_to_front(view(0).indexWindow);
    pump();
    run_menu_state_update(false);
    // The focus may not rest on the index window itself, and then the states of another window
    // apply.
    if (tk::focus_window() == view(0).indexWindow) {
        EXPECT_TRUE(enabled(kPaste));
        EXPECT_TRUE(enabled(kCopy));
    }
}

TEST_F(HistoryTest, CopyPutsTheWholeSelectionOnTheClipboard) {
    std::string text;
    std::string expected;
    for (int i = 0; i < 120; ++i) {
        std::string line = "line " + std::to_string(i) + " of a long entry with words";
        // The literal is split because a hex escape takes in every hex digit that follows; joined,
        // the A would become part of the number.
        text +=
            "\x1b"
            "A" +
            line;
        expected += (i ? "\n" : "") + line;  // LF line ends on the clipboard
    }
    // Makes sure the text is really long: the 120 lines hold 4090 characters and the 119 line ends
    // bring it to 4209.
    ASSERT_GT(expected.size(), 4000u);
    ASSERT_EQ(open(book_with("long", {{"long", text}})), 1);
    show(0, 0);
    EntryView& v = ev(0);
    int lastRun = v.run_count() - 1;
    v.anchor = text_position(0, 0);
    // The offset equals the run's length, one past its last character, so the final character is
    // included.
    v.end = text_position(lastRun, v.run_length(lastRun));
    command(kCopy);
    auto clip = tk::clipboard_text();
    ASSERT_TRUE(clip);
    // The sizes are compared first, so a shortened copy shows up as a plain number before the long
    // texts are printed.
    EXPECT_EQ(clip->size(), expected.size());
    EXPECT_EQ(*clip, expected);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(HistoryTest, HeadwordListCopiesItsRowAndPastesUpToANul) {
    ASSERT_EQ(open(shelf().small), 1);
    tk::bring_to_front(view(0).headwordList);
    pump();
    auto* mime = new QMimeData;
    // The length of 10 covers hound, the NUL and junk. Without it the conversion would stop at the
    // NUL and the test would prove nothing.
    mime->setText(QString::fromLatin1("hound\0junk", 10));
    // The clipboard takes ownership of the object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
    command(kPaste);
    EXPECT_EQ(shown(0), row_of(0, "hound"));
    EXPECT_EQ(selected_row(0), row_of(0, "hound"));

    // The paste opened an entry, so the list needs the focus again for Copy to act on its row.
    tk::bring_to_front(view(0).headwordList);
    pump();
    command(kCopy);
    EXPECT_EQ(tk::clipboard_text(), "hound");
    EXPECT_TRUE(boxes.empty());

    // Ctrl+V in the list is Paste too.
    tk::clipboard_put_text("cart");
    tk::bring_to_front(view(0).headwordList);
    pump();
    ASSERT_TRUE(enabled(kPaste));
    tk::send_key('V', false, true, false);
    pump();
    EXPECT_EQ(selected_row(0), row_of(0, "cart"));

    tk::bring_to_front(view(0).headwordList);
    pump();
    QGuiApplication::clipboard()->clear();
    // Clearing the clipboard leaves nothing to paste; the dispatched command still runs and
    // reports it in a box.
    command(kPaste);
    EXPECT_EQ(boxes, std::vector<std::string>{"Could not get text from clipboard."});
}

// Returns the text of a PDF, or an empty string when pdftotext fails or is absent. The tool ends
// each page with a form feed, which the callers count. The paths stand in single quotes and so
// must not contain one.
std::string pdf_text(const fs::path& pdf) {
    fs::path txt = pdf;
    txt.replace_extension(".txt");
    std::string cmd = "pdftotext -layout '" + pdf.string() + "' '" + txt.string() + "'";
    if (std::system(cmd.c_str()) != 0) {
        return {};
    }
    std::ifstream in(txt);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(HistoryTest, PrintPutsAShortEntryOnOnePageOfThePdfPrinter) {
    std::string text =
        "\x1b"
        "Aone printed line"
        "\x1b"
        "Bsecond {line} here";
    ASSERT_EQ(open(book_with("print",
                             {{"printed", text},
                              {"other",
                               "\x1b"
                               "Aother"}},
                             true)),
              1);
    fs::path pdf = test_dir("history") / "printed.pdf";
    // A file left by an earlier run would satisfy the existence check below.
    fs::remove(pdf);
    // The printer has to be set before the default print record is made from it.
    setenv("PRINTER", ("pdf:" + pdf.string()).c_str(), 1);
    shell().printRecord = tk::default_print_record();
    show(0, row_of(0, "printed"));
    run_menu_state_update(false);
    EXPECT_TRUE(enabled(kPrint));
    ev(0).topLine = 1;  // the page starts at display line 0 all the same
    command(kPrint);
    ASSERT_TRUE(fs::exists(pdf));
    std::vector<PrintedJob> jobs = take_printed_jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].pages, 1);
    EXPECT_EQ(jobs[0].printer, "pdf:" + pdf.string());
    std::string printed = pdf_text(pdf);
    // Skips only if the tool is absent. With the tool present, empty output goes on to the checks
    // and fails there.
    if (printed.empty() && std::system("command -v pdftotext >/dev/null") != 0) {
        GTEST_SKIP() << "pdftotext is not installed";
    }
    EXPECT_NE(printed.find("Def."), std::string::npos) << printed;
    EXPECT_NE(printed.find("Ex."), std::string::npos) << printed;
    EXPECT_NE(printed.find("one printed line"), std::string::npos) << printed;
    // The braces in the entry's text are markup and do not reach the paper.
    EXPECT_NE(printed.find("second line here"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("other"), std::string::npos);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), 1) << "one page";
}

TEST_F(HistoryTest, PrintPutsALongEntryOnNumberedPagesLaidOutForThePage) {
    std::string text;
    for (int i = 0; i < 150; ++i)
        text +=
            "\x1b"
            "Aprinted line " +
            std::to_string(i) + " of a long entry";
    // Wider than the entry window, narrower than the page: one line on paper.
    text +=
        "\x1b"
        "Bthe last line is long enough to wrap in the narrow entry window";
    ASSERT_EQ(open(book_with("print", {{"long", text}}, true)), 1);
    fs::path pdf = test_dir("history") / "pages.pdf";
    fs::remove(pdf);
    setenv("PRINTER", ("pdf:" + pdf.string()).c_str(), 1);
    shell().printRecord = tk::default_print_record();
    show(0, 0);
    // There are 150 short lines and one long one, so more than 151 display lines means that the
    // long one wrapped in the window.
    ASSERT_GT(ev(0).lineCount, 151);  // the last line wraps on screen
    command(kPrint);
    ASSERT_TRUE(fs::exists(pdf));
    std::vector<PrintedJob> jobs = take_printed_jobs();
    ASSERT_EQ(jobs.size(), 1u);
    // The number of pages depends on the layout, so it is taken from the job and the footers,
    // headings and form feeds are measured against it.
    const int pages = jobs[0].pages;
    EXPECT_GE(pages, 2);
    std::string printed = pdf_text(pdf);
    if (printed.empty() && std::system("command -v pdftotext >/dev/null") != 0) {
        GTEST_SKIP() << "pdftotext is not installed";
    }
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), pages);
    for (int i = 0; i < 150; ++i)
        EXPECT_NE(printed.find("printed line " + std::to_string(i) + " of a long entry"),
                  std::string::npos)
            << i;
    // Finding the sentence unbroken shows that the lines were laid out again for the page width
    // instead of being taken from the window.
    EXPECT_NE(printed.find("the last line is long enough to wrap in the narrow entry window"),
              std::string::npos)
        << printed;
    for (int n = 1; n <= pages; ++n)
        EXPECT_NE(printed.find("Page " + std::to_string(n) + " of " + std::to_string(pages)),
                  std::string::npos)
            << n;
    std::size_t headings = 0;
    // Counts the headings, made of the book's title and the headword. Each pass moves one
    // character past the last match, or find would return the same place for ever.
    for (std::size_t at = 0; (at = printed.find("print: long", at)) != std::string::npos; ++at)
        ++headings;
    EXPECT_EQ(headings, static_cast<std::size_t>(pages)) << printed.substr(0, 400);
}

TEST_F(HistoryTest, PrintWithoutAPrinterBeeps) {
    setenv("PRINTER", "", 1);
    // An empty PRINTER does not rule out a default printer set up on the machine itself.
    if (!tk::default_printer_name().empty()) {
        GTEST_SKIP() << "this machine has a default printer";
    }
    ASSERT_EQ(open(shelf().small), 1);
    show(0, 0);
    EXPECT_FALSE(enabled(kPrint));
    WindowRecord* r = window_record(view(0).entryWindow);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->print, nullptr);
    // Calls the window's own print function, since the menu item is disabled; it returns 0, beeps
    // once and leaves no job.
    EXPECT_EQ(r->print(r->state), 0);
    EXPECT_EQ(beeps(), 1);
    EXPECT_TRUE(take_printed_jobs().empty());
}

}  // namespace
}  // namespace quillon::testing
