// Toolkit services the windows rely on: key polling, print jobs, the
// clipboard, modeless dialogs, the open-file seam and scroll bars.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QScrollBar>
#include <QWheelEvent>

#include <filesystem>
#include <fstream>

#include "gui_fixture.h"
#include "shell/shell_state.h"
#include "toolkit/colours.h"
#include "toolkit/internal.h"
#include "toolkit/toolkit.h"

namespace quillon::testing {
namespace {

using ToolkitTest = GuiTest;

// A long loop can look for a key without letting window handlers run in the middle of its work.
// Keys are taken from the queue by the poll, while other events wait for the next pump.
TEST_F(ToolkitTest, PollingTakesPendingKeysWithoutRunningHandlers) {
    Probe& w = make_document(kEntryWindow);
    tk::bring_to_front(w.win);
    pump();
    // Coming to the front has logged events of its own; they are dropped so that the checks below
    // see just what the poll causes.
    w.log.clear();
    // -1 means that no key is waiting.
    EXPECT_EQ(tk::take_pending_key(), -1);
    // A key the user presses while a long loop runs.
    tk::schedule(0, [] { tk::send_key(tk::kVkEscape, false, false, false); });
    int code = -1;
    // The scheduled key arrives while the loop polls, perhaps not on the first turn. The limit of
    // 50 turns a lost key into a failed check instead of an endless loop.
    for (int i = 0; i < 50 && code == -1; ++i) {
        code = tk::take_pending_key();
    }
    EXPECT_EQ(code, 27);
    EXPECT_TRUE(w.log.empty());
    // Updates that arrived meanwhile are delivered afterwards.
    tk::invalidate(w.win);
    // This poll runs with an update pending and must leave it for the pump below.
    tk::take_pending_key();
    EXPECT_TRUE(w.log.empty());
    pump();
    // One update and no "char 27": the Escape taken by the poll isn't delivered a second time.
    EXPECT_EQ(w.log, (std::vector<std::string>{"update"}));
}

// Taking one key must not swallow those queued behind it: they go to the focus window in the order
// they were typed.
TEST_F(ToolkitTest, KeysALoopDidNotTakeReachTheFocusWindowAfterIt) {
    Probe& w = make_document(kEntryWindow);
    tk::bring_to_front(w.win);
    pump();
    w.log.clear();
    // Two Escapes and a letter typed while one loop polls; the loop takes the
    // first Escape and stops.
    tk::schedule(0, [] {
        tk::send_key(tk::kVkEscape, false, false, false);
        tk::send_key(tk::kVkEscape, false, false, false);
        tk::type_text("x");
    });
    int code = -1;
    for (int i = 0; i < 50 && code == -1; ++i) {
        code = tk::take_pending_key();
    }
    EXPECT_EQ(code, 27);
    EXPECT_TRUE(w.log.empty());
    pump();
    // The second Escape, 27, comes before the letter x, 120.
    EXPECT_EQ(w.log, (std::vector<std::string>{"char 27", "char 120"}));
    // Nothing is left for the next loop.
    EXPECT_EQ(tk::take_pending_key(), -1);
}

// Runs a whole job in the order document, page, bands, end of page, end of document, and checks
// that the window drawn to before is the target again afterwards.
TEST_F(ToolkitTest, PrintJobsDrawIntoAPdfAndRestoreTheTarget) {
    Probe& w = make_document(kEntryWindow);
    // Set before the job so that there is a known target to come back to.
    tk::set_draw_target(w.win);
    auto file = std::filesystem::temp_directory_path() / "quillon-print-test.pdf";
    // A file left by an earlier run could otherwise satisfy the "%PDF" check.
    std::filesystem::remove(file);
    tk::PrintRecord record;
    record.pdfFile = file.string();
    // The callback's value becomes the job's result, so 1 means done and the early return of 0
    // means that the document didn't start.
    int result = tk::run_print_job(record, [] {
        if (!tk::print_start_document("Velmor Orvane")) {
            return 0;
        }
        tk::PageInfo page = tk::print_page_info();
        EXPECT_GT(page.width, 1000);
        EXPECT_GT(page.dpiX, 96);
        tk::set_font(tk::FontDesc{});
        tk::FontMetrics m = tk::font_metrics();
        EXPECT_GT(m.ascent, 20);  // printer pixels, not screen pixels
        EXPECT_TRUE(tk::print_start_page());
        tk::Rect band;
        int bands = 0;
        // The page is handed out in bands until the call returns false, and what is to be printed
        // is drawn within each one. Here a single band comes.
        while (tk::print_next_band(band)) {
            ++bands;
            tk::draw_text(100, 100 + m.ascent, "abandon");
        }
        EXPECT_EQ(bands, 1);
        tk::print_end_page();
        tk::print_end_document();
        return 1;
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(tk::draw_target(), w.win);
    std::ifstream in(file);
    // Filled with zero bytes, so a missing or short file fails the comparison.
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
    // The default record names no PDF file. The result is 0 although the callback would return 1.
    EXPECT_EQ(tk::run_print_job(tk::PrintRecord{}, [] { return 1; }), 0);
}

// A value beginning with "pdf:" gives the output file, without that prefix; a plain name goes into
// the printer field. The printer's name itself keeps the whole value.
TEST_F(ToolkitTest, DefaultPrinterComesFromTheEnvironment) {
    // The last argument makes setenv replace a value that is already there.
    setenv("PRINTER", "pdf:/tmp/out.pdf", 1);
    tk::PrintRecord r = tk::default_print_record();
    EXPECT_EQ(r.pdfFile, "/tmp/out.pdf");
    EXPECT_EQ(tk::default_printer_name(), "pdf:/tmp/out.pdf");
    setenv("PRINTER", "laser", 1);
    EXPECT_EQ(tk::default_print_record().printer, "laser");
    // The environment belongs to the whole process, so the name would otherwise stay for the tests
    // that follow.
    unsetenv("PRINTER");
}

// The accented letters are single bytes, 0xE9 and 0xEF, and must come back as the same bytes with
// the CR LF between them kept.
TEST_F(ToolkitTest, ClipboardCarriesDisplayBytes) {
    ASSERT_TRUE(tk::clipboard_put_text("caf\xe9\r\nna\xefve"));
    EXPECT_EQ(tk::clipboard_text().value_or("?"), "caf\xe9\r\nna\xefve");
}

// The handler captures the local events list by reference, so the dialog has to be closed before
// the test returns.
TEST_F(ToolkitTest, ModelessDialogsReportTheirEventsAndClose) {
    std::vector<std::string> events;
    tk::Dialog* d = tk::run_modeless_dialog(
        9058,
        [&](tk::Dialog* dlg, const tk::DialogEvent& e) {
            // The list is filled on the creation event, so both rows are there when the test first
            // counts them.
            if (e.type == tk::kDialogCreated) {
                tk::list_add(dlg, 4, "first line");
                tk::list_add(dlg, 4, "second line");
            }
            if (e.type == tk::kDialogControl) {
                events.push_back("control " + std::to_string(e.control.id) +
                                 (e.control.doubleClick ? " double" : ""));
                // False closes the dialog: control 2 is Cancel, and its event is followed by the
                // destroy event. True for the other controls keeps it open.
                return e.control.id != 2;
            }
            if (e.type == tk::kDialogDestroy) {
                events.push_back("destroy");
            }
            if (e.type >= tk::kDialogUser) {
                events.push_back("user " + std::to_string(e.type));
            }
            return true;
        },
        7);
    ASSERT_NE(d, nullptr);
    pump();
    EXPECT_EQ(tk::dialog_app_value(d), 7);
    EXPECT_EQ(tk::list_count(d, 4), 2);
    // No row is selected until someone picks one.
    EXPECT_EQ(tk::list_selected(d, 4), -1);
    tk::DialogSnapshot snap;
    ASSERT_TRUE(tk::topmost_dialog(snap));
    EXPECT_EQ(snap.title, "Help Text");
    // Selects row 1, counted from 0, with a double click. The handler gets two events for it, the
    // plain one first and then the double one.
    EXPECT_TRUE(tk::dialog_select(1, true));
    EXPECT_EQ(tk::list_selected(d, 4), 1);
    EXPECT_EQ(tk::list_text(d, 4, 1), "second line");
    // The event arrives as 101 in the list, so user events start at 100.
    tk::send_dialog_event(d, tk::DialogEvent{tk::kDialogUser + 1, {}});
    EXPECT_TRUE(tk::dialog_push("&Next"));
    EXPECT_TRUE(tk::dialog_push("Cancel"));
    EXPECT_FALSE(tk::is_dialog(d));
    EXPECT_EQ(events, (std::vector<std::string>{"control 4", "control 4 double", "user 101",
                                                "control 5", "control 2", "destroy"}));
    EXPECT_FALSE(
        tk::run_modal_dialog(4242, [](tk::Dialog*, const tk::DialogEvent&) { return false; }));
}

// Answers are used in the order they were queued: the path first, then the empty one, which counts
// as Cancel.
TEST_F(ToolkitTest, OpenFileDialogAnswersComeFromTheSeam) {
    tk::answer_next_file_dialog(std::string("/books/oxford.vlx"));
    tk::answer_next_file_dialog(std::nullopt);
    tk::FileSpec spec;
    EXPECT_EQ(tk::open_file_dialog(spec, "VLX", ""), tk::FileDialogResult::Ok);
    // The path is split at the last slash into folder and name. The type keeps the capitals of the
    // argument, not the small letters of the extension.
    EXPECT_EQ(spec.dir, "/books");
    EXPECT_EQ(spec.name, "oxford.vlx");
    EXPECT_EQ(spec.type, "VLX");
    EXPECT_EQ(tk::open_file_dialog(spec, "VLX", ""), tk::FileDialogResult::Cancel);
}

// The bar reports where an action would lead, but the thumb stays until the program sets the
// position itself.
TEST_F(ToolkitTest, ScrollBarActionsReportWithoutMovingTheThumb) {
    Probe& w = make_document(kEntryWindow);
    tk::set_scroll_range(w.win, true, 0, 100);
    tk::set_scroll_position(w.win, true, 10);
    QScrollBar* bar = w.win->vbar;
    ASSERT_NE(bar, nullptr);
    pump();
    w.log.clear();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    // Each target is worked out from 10, the unmoved position: one step on is 11, a page back
    // stops at the low end 0, and the maximum is 100. Had the first action moved the thumb, the
    // final position check would fail.
    EXPECT_EQ(w.log, (std::vector<std::string>{"scroll 8 2 11", "scroll 8 3 0", "scroll 8 5 100"}));
    EXPECT_EQ(tk::scroll_position(w.win, true), 10);

    // The wheel scrolls three lines a notch, over the client area and the bar.
    w.log.clear();
    // An angle of 120 is one notch of the wheel, and the minus sign means towards the user. It
    // gives three separate reports with the same code as a single step down.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.win->surface, &wheel);
    EXPECT_EQ(w.log, (std::vector<std::string>(3, "scroll 8 2 0")));
    w.log.clear();
    QWheelEvent up(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    // This time the event goes to the bar itself, which must not fall back on Qt's own wheel
    // scrolling.
    QCoreApplication::sendEvent(bar, &up);
    // Needed because the loop below passes on an empty log.
    EXPECT_FALSE(w.log.empty());
    for (const std::string& entry : w.log) {
        EXPECT_EQ(entry, "scroll 8 1 0");
    }
    EXPECT_EQ(tk::scroll_position(w.win, true), 10);
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

// Cancel is honoured between bands: the next request for a band returns false, so the job's own
// loop ends and the page and document are still closed in order.
TEST_F(ToolkitTest, CancelInTheAbortDialogStopsThePrintJob) {
    auto file = std::filesystem::temp_directory_path() / "quillon-print-abort.pdf";
    tk::PrintRecord record;
    record.pdfFile = file.string();
    std::string shownTitle;
    int bands = 0;
    int result = tk::run_print_job(record, [&] {
        EXPECT_TRUE(tk::print_start_document("Velmor Orvane"));
        EXPECT_TRUE(tk::print_start_page());
        tk::DialogSnapshot snap;
        // The abort dialog is already up once the document and page have started.
        EXPECT_TRUE(tk::topmost_dialog(snap));
        shownTitle = snap.title;
        // Scheduled, not called here, so that the press comes while the job is asking for its
        // band.
        tk::schedule(0, [] { tk::dialog_push("Cancel"); });
        tk::Rect band;
        while (tk::print_next_band(band)) {
            ++bands;
        }
        tk::print_end_page();
        tk::print_end_document();
        return 1;
    });
    // The callback returns 1, but a cancelled job gives 0.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(bands, 0);
    EXPECT_EQ(shownTitle, "Printing");
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

// The handler replaces menu 1024 while the trigger of its item 1025 is still running. The QAction
// must therefore outlive that call, or the return from the handler would touch a destroyed object.
TEST_F(ToolkitTest, AMenuCommandMayRebuildItsOwnMenu) {
    // A copy, not a reference, since the handler overwrites these items and the end of the test
    // puts them back.
    auto original = tk::menu_bar()->at(3).children;
    std::vector<int> seen;
    shell_parts().dispatchCommand = [&](int command, bool, bool) {
        seen.push_back(command);
        tk::MenuItem only;
        only.id = 1026;
        only.text = "&Save Settings";
        tk::set_menu_items(1024, {only});
    };
    // QAction::trigger does nothing on a disabled action, so without this the handler wouldn't
    // run.
    tk::enable_menu_item(1025, true);
    QAction* closeAll = tk::state().actions.at(1025);
    closeAll->trigger();
    pump();
    EXPECT_EQ(seen, (std::vector<int>{1025}));
    // The pump has run, so closeAll may point to a deleted action; from here the item is looked up
    // by number.
    EXPECT_EQ(tk::find_menu_item(*tk::menu_bar(), 1025), nullptr);
    tk::set_menu_items(1024, original);
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

// Close requests, focus changes and menu commands must wait like keys do, since their handlers
// could alter what the polling loop is working on.
TEST_F(ToolkitTest, NoHandlerRunsUnderAKeyPoll) {
    // Named windows log into one shared sequence, which shows the order across both.
    Probe& w = make_document(kEntryWindow, "w");
    Probe& other = make_document(kEntryWindow, "other");
    tk::bring_to_front(w.win);
    pump();
    sequence().clear();
    // Things that happen while a long loop polls: a close request, a focus
    // change and a menu command.
    tk::schedule(0, [&] {
        tk::request_close(w.win);
        tk::bring_to_front(other.win);
    });
    std::vector<std::string> commands;
    shell_parts().dispatchCommand = [&](int c, bool, bool) {
        commands.push_back(std::to_string(c));
    };
    tk::schedule(0, [] { tk::choose_menu_command(257); });
    // No key is sent, so the results don't matter; the polls just give the scheduled calls a
    // chance to run.
    for (int i = 0; i < 5; ++i) {
        tk::take_pending_key();
    }
    EXPECT_TRUE(sequence().empty());
    EXPECT_TRUE(commands.empty());
    // They reach their handlers once the program waits for input again.
    pump();
    // The order is that in which things happened: the close request first, then the two halves of
    // the focus change.
    EXPECT_EQ(sequence(),
              (std::vector<std::string>{"w: close", "w: focus lost", "other: focus gained"}));
    EXPECT_EQ(commands, (std::vector<std::string>{"257"}));
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

// Alt or F10 gives the keyboard to the menu bar: the focus window, which the
// menu's commands act on, stays the window the user was in.
TEST_F(ToolkitTest, TheMenuBarTakingTheKeyboardKeepsTheFocusWindow) {
    // With a second window open, a wrong change of focus has somewhere to go and would show in the
    // sequence.
    Probe& index = make_document(kIndexWindow, "index");
    Probe& entry = make_document(kEntryWindow, "entry");
    (void)index;
    tk::bring_to_front(entry.win);
    pump();
    ASSERT_EQ(tk::focus_window(), entry.win);
    sequence().clear();
    // Gives Qt's keyboard focus to the menu bar directly. The toolkit's own focus window is
    // tracked apart from it and must not follow.
    tk::state().mainWindow->menuBar()->setFocus(Qt::ShortcutFocusReason);
    pump();
    EXPECT_EQ(tk::focus_window(), entry.win);
    EXPECT_TRUE(sequence().empty());
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

// Ctrl+F6 and Ctrl+Tab visit every shown document window in turn, hidden
// ones left out; Shift turns the direction.
TEST_F(ToolkitTest, ControlF6AndControlTabCycleTheShownDocumentWindows) {
    // The cycle follows the order in which the windows are made: a, b, c, with the hidden one
    // standing between a and b to be skipped.
    Probe& a = make_document(kIndexWindow, "a");
    Probe& hidden = make_document(kEntryWindow, "hidden");
    Probe& b = make_document(kEntryWindow, "b");
    Probe& c = make_document(kIndexWindow, "c");
    tk::show_window(hidden.win, false);
    tk::bring_to_front(a.win);
    pump();
    ASSERT_EQ(tk::focus_window(), a.win);
    // One key press, with or without Shift, and the window that should have the focus after it.
    struct Step {
        int vk;
        bool shift;
        tk::Win then;
    };
    // Every step starts where the one before ended: a to b, c and round to a, back with Shift to c
    // and b, then forward to c and a. One wrong step therefore upsets those after it. kVkF1 + 5 is
    // F6.
    const Step steps[] = {
        {tk::kVkF1 + 5, false, b.win}, {tk::kVkF1 + 5, false, c.win},
        {tk::kVkF1 + 5, false, a.win},                              // Ctrl+F6
        {tk::kVkF1 + 5, true, c.win},  {tk::kVkTab, true, b.win},   // with Shift
        {tk::kVkTab, false, c.win},    {tk::kVkTab, false, a.win},  // Ctrl+Tab
    };
    for (const Step& s : steps) {
        tk::send_key(s.vk, s.shift, true, false);
        pump();
        EXPECT_EQ(tk::focus_window(), s.then) << "key " << s.vk << (s.shift ? " shift" : "");
    }
    // The keys reach no handler as characters.
    for (Probe* p : {&a, &b, &c}) {
        for (const std::string& entry : p->log) {
            // rfind from position 0 tests just the beginning of the entry, so "char" further on
            // doesn't count.
            EXPECT_EQ(entry.rfind("char", 0), std::string::npos) << p->name << ": " << entry;
        }
    }
}

// Alt with a push button's mnemonic presses the button of the window the user
// is in, never one of another window; a caption without '&' takes its first
// letter, and a disabled button stays unpressed.
TEST_F(ToolkitTest, AltWithAMnemonicPressesAButtonOfTheFocusWindowOnly) {
    // Both windows get the same buttons, so a press that lands in the wrong window shows in its
    // log.
    Probe& first = make_document(kIndexWindow, "first");
    Probe& second = make_document(kIndexWindow, "second");
    for (Probe* p : {&first, &second}) {
        tk::create_button(p->win, 1, tk::Rect{10, 10, 30, 80}, "Search");
        tk::create_button(p->win, 2, tk::Rect{10, 90, 30, 160}, "Revert");
    }
    tk::enable_control(second.win, 1, false);
    tk::bring_to_front(first.win);
    pump();
    first.log.clear();
    second.log.clear();
    // The last argument is Alt. R is the first letter of "Revert", which is button 2.
    tk::send_key('R', false, false, true);
    pump();
    EXPECT_EQ(first.log, (std::vector<std::string>{"control 2"}));
    EXPECT_TRUE(second.log.empty());
    tk::bring_to_front(second.win);
    pump();
    first.log.clear();
    second.log.clear();
    tk::send_key('S', false, false, true);
    pump();
    // The first window has an enabled "Search" button; the disabled one in front must not pass the
    // key on to it.
    EXPECT_TRUE(first.log.empty());
    for (const std::string& entry : second.log) {
        // Other entries are allowed; what is ruled out is a press of button 1.
        EXPECT_NE(entry, "control 1");
    }
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

// F10 opens the menu bar's first menu; Alt+- the focus window's system menu
// (move, size, minimize, maximize, close); neither reaches a handler.
TEST_F(ToolkitTest, F10OpensTheMenuBarAndAltMinusTheSystemMenu) {
    Probe& doc = make_document(kEntryWindow, "doc");
    tk::bring_to_front(doc.win);
    pump();
    doc.log.clear();
    QMenuBar* bar = tk::state().mainWindow->menuBar();
    // kVkF1 + 9 is F10.
    tk::send_key(tk::kVkF1 + 9, false, false, false);
    pump();
    ASSERT_NE(bar->activeAction(), nullptr);
    EXPECT_EQ(bar->activeAction(), bar->actions().value(0));
    // An open popup would get in the way of the key sent next. There may be none, since the bar's
    // active action alone is what the test requires.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    pump();
    QMenu* system = doc.win->sub->systemMenu();
    ASSERT_NE(system, nullptr);
    // Sent straight to the window's drawing surface, where keys arrive while the document has the
    // focus.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Minus, Qt::AltModifier, QStringLiteral("-"));
    QCoreApplication::sendEvent(doc.win->surface, &press);
    pump();
    EXPECT_TRUE(system->isVisible());
    // Closed here so that no popup stays open for the tests that follow.
    system->close();
    pump();
    for (const std::string& entry : doc.log) {
        EXPECT_EQ(entry.rfind("char", 0), std::string::npos) << entry;
    }
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

TEST(Colours, ShadesOfTheMeaningColoursReachTheRatio) {
    // The ratio is the lighter luminance plus 0.05 over the darker plus 0.05. Red has 0.2126, so
    // on white 1.05 / 0.2626 is about 4.0; magenta has 0.2848, giving 3.14; black gives 1.05 /
    // 0.05 = 21.
    EXPECT_NEAR(tk::contrast_ratio(0xFF0000, 0xFFFFFF), 4.0, 0.01);
    EXPECT_NEAR(tk::contrast_ratio(0xFF00FF, 0xFFFFFF), 3.14, 0.01);
    EXPECT_NEAR(tk::contrast_ratio(0x000000, 0xFFFFFF), 21.0, 0.01);
    struct Case {
        unsigned colour;
        unsigned background;
    };
    // Red and magenta on white must get darker, blue on black, at about 2.4, must get lighter. Red
    // on black, about 5.25, and magenta on 0x202020 reach 4.5 as they are.
    for (Case c : {Case{0xFF0000, 0xFFFFFF}, Case{0xFF00FF, 0xFFFFFF}, Case{0x0000FF, 0x000000},
                   Case{0xFF0000, 0x000000}, Case{0xFF00FF, 0x202020}}) {
        const unsigned s = tk::shade_for_contrast(c.colour, c.background, 4.5);
        EXPECT_GE(tk::contrast_ratio(s, c.background), 4.5) << std::hex << c.colour;
        // Still the same hue: red stays without green, magenta keeps red
        // and blue equal.
        const unsigned r = s >> 16;
        // The colours are 0xRRGGBB: red in the top byte, then green, then blue.
        const unsigned g = (s >> 8) & 0xFF;
        const unsigned b = s & 0xFF;
        if (c.colour == 0xFF0000) {
            EXPECT_GT(r, std::max(g, b)) << std::hex << s;
            // Green and blue must stay equal, so a shade that gets lighter doesn't drift towards
            // orange or pink.
            EXPECT_EQ(g, b);
        } else if (c.colour == 0xFF00FF) {
            EXPECT_EQ(r, b);
            EXPECT_GT(r, g);
        }
    }
    // A colour that already reaches the ratio stays.
    EXPECT_EQ(tk::shade_for_contrast(0x0000FF, 0xFFFFFF, 4.5), 0x0000FFu);
}

// Text in red or magenta reaches 4.5:1 on the ordinary white window and on
// paper; blue, black and fills are drawn as given.
TEST(Colours, MeaningColouredTextReachesTheRatioOnScreenAndPaper) {
    for (bool printing : {false, true}) {
        for (unsigned c : {0xFF0000u, 0xFF00FFu}) {
            const unsigned t = tk::text_colour(c, printing);
            // Red at 4.0 and magenta at 3.14 both miss 4.5 on white, so a changed colour is
            // required.
            EXPECT_NE(t, c);
            EXPECT_GE(tk::contrast_ratio(t, 0xFFFFFF), 4.5) << std::hex << c << printing;
        }
        EXPECT_EQ(tk::text_colour(0x0000FF, printing), 0x0000FFu);
        EXPECT_EQ(tk::text_colour(0x000000, printing), 0x000000u);
    }
    // The same red that is darkened as text stays as it is for a fill.
    EXPECT_EQ(tk::screen_colour(0xFF0000), 0xFF0000u);
}

// A dark desktop palette: the drawn areas follow it and red keeps 4.5:1 on
// its base; the light palette leaves every colour as drawn.
TEST_F(ToolkitTest, DrawnAreasFollowADarkPalette) {
    Probe& w = make_document(kEntryWindow);
    // The palette belongs to the whole application, so it is kept here to be put back.
    const QPalette saved = QApplication::palette();
    // Draws a white and a red square side by side; a Rect gives top, left, bottom, right. The
    // hollow pen leaves out the outline.
    auto draw = [&] {
        tk::set_draw_target(w.win);
        tk::set_draw_mode(tk::DrawMode::Copy);
        tk::set_pen(tk::Pen{0, 1, tk::PenStyle::Hollow});
        tk::set_brush(tk::Brush{0xFFFFFF, tk::BrushStyle::Solid});
        tk::draw_rect(tk::Rect{0, 0, 20, 20});
        tk::set_brush(tk::Brush{0xFF0000, tk::BrushStyle::Solid});
        tk::draw_rect(tk::Rect{0, 20, 20, 40});
    };
    draw();
    // The light palette first: x 5 lies in the white square, x 25 in the red one.
    EXPECT_EQ(tk::pixel(w.win, 5, 5), 0xFFFFFFu);
    EXPECT_EQ(tk::pixel(w.win, 25, 5), 0xFF0000u);
    QPalette dark = saved;
    dark.setColor(QPalette::Base, QColor(0x10, 0x10, 0x10));
    dark.setColor(QPalette::Text, QColor(0xFF, 0xFF, 0xFF));
    QApplication::setPalette(dark);
    draw();
    // Both pixels are read while the dark palette is still in force.
    const unsigned base = tk::pixel(w.win, 5, 5);
    const unsigned red = tk::pixel(w.win, 25, 5);
    // Put back before the last check, which expects black to stay black under the light palette.
    QApplication::setPalette(saved);
    EXPECT_EQ(base, 0x101010u);
    // Plain red on 0x101010 has about 4.76, so it may stay as it is here.
    EXPECT_GE(tk::contrast_ratio(red, base), 4.5);
    EXPECT_EQ(tk::screen_colour(0x000000), 0x000000u);
}

}  // namespace
}  // namespace quillon::testing
