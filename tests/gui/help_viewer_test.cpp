// The help viewer: finding the help file, the Help Topics and Help Text
// dialogs, and closing them with the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bookdata/byte_source.h"
#include "gui_fixture.h"
#include "help/core/help_file.h"
#include "help/help_viewer.h"
#include "program/commands.h"
#include "program/program_parts.h"
#include "resources/resources.h"
#include "shell/shell_state.h"
#include "toolkit/automation.h"
#include "toolkit/dialog.h"
#include "toolkit/files.h"
#include "toolkit/keys.h"
#include "toolkit/menu.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

class HelpViewerTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        // ctest runs tests side by side: each gets its own folder.
        root = fs::temp_directory_path() /
               ("quillon-help-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier process with the same id would otherwise bring its files
        // into this test.
        fs::remove_all(root);
        fs::create_directories(root / "empty");
        fs::create_directories(root / "other");
        fs::create_directories(root / "help");
        write_help(root / "help" / "VELRD.hlp");
        // The current directory belongs to the whole process, so it is saved here and put back in
        // TearDown.
        cwd = tk::current_directory();
        tk::DialogObserver o;
        // The observer holds a pointer to this fixture; GuiTest::TearDown replaces it before the
        // fixture goes away.
        o.shown = [this](tk::BoxKind, const std::string& text) { boxes.push_back(text); };
        o.answer = [](tk::BoxKind, const std::string&) { return std::string("OK"); };
        tk::set_dialog_observer(o);
    }
    void TearDown() override {
        // Help is reset while its file still exists, and the working directory is moved out of the
        // folder before that is deleted.
        help_reset();
        pump();
        tk::set_current_directory(cwd);
        fs::remove_all(root);
        GuiTest::TearDown();
    }

    // The three topics cover the cases the tests need: row 0 has no text, row 1 has tabs in its
    // title and text, and row 2 is the last one. The "@" in the first heading is shown as a space,
    // and each tab as six spaces.
    static void write_help(const fs::path& file) {
        std::vector<HelpTopicSource> topics = {
            {"Index", "Index@", {}},
            {"\tTabs", "Tabs", {"\t\tindented", "plain"}},
            {"Last", "Last topic", {"the end"}},
        };
        auto bytes = write_help_file(topics);
        ASSERT_TRUE(bytes);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()),
                   static_cast<std::streamsize>(bytes->size()));
    }

    // Opens help with the help file in the start-up directory.
    void open_help() {
        // With the file in the start-up directory no locate dialog is needed, so the tests that
        // use this queue no answer for one.
        shell().startupDirectory = (root / "help").string();
        help_open();
        pump();
        ASSERT_EQ(help_dialogs().size(), 1u);
    }

    static tk::DialogSnapshot::Control control(int id) {
        tk::DialogSnapshot d;
        // The function returns a value, so it cannot use the ASSERT macros; it records a failure
        // and hands back an empty control instead.
        EXPECT_TRUE(tk::topmost_dialog(d));
        for (const auto& c : d.controls) {
            if (c.id == id) {
                return c;
            }
        }
        ADD_FAILURE() << "no control " << id;
        return {};
    }

    // Works on the dialog in front, which has to be Help Topics. After a topic has been opened, a
    // test must push "&Topics" before calling this again.
    static void choose_topic(int row) {
        ASSERT_TRUE(tk::dialog_select(row, false));
        ASSERT_TRUE(tk::dialog_push("&Help"));
        pump();
    }

    fs::path root;
    std::string cwd;
    std::vector<std::string> boxes;
};

TEST_F(HelpViewerTest, LocatingTheFileIsSilentFirstThenSaysItCannotOpenIt) {
    shell().startupDirectory = (root / "empty").string();
    tk::set_current_directory((root / "other").string());
    // Any file chosen only names its directory.
    tk::answer_next_file_dialog((root / "other" / "notes.txt").string());
    tk::answer_next_file_dialog((root / "help" / "whatever.hlp").string());
    help_open();
    pump();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Can't open \"VELRD.hlp\""}));
    ASSERT_EQ(help_dialogs().size(), 1u);
    EXPECT_EQ(help_dialogs()[0].title, "Help Topics");
    EXPECT_EQ(help_dialogs()[0].lines, (std::vector<std::string>{"Index", "      Tabs", "Last"}));
    EXPECT_EQ(tk::current_directory(), (root / "other").string());

    // Cancelling the locate dialog stops quietly, back in the same directory.
    help_reset();
    boxes.clear();
    // An empty answer stands for cancelling the file dialog.
    tk::answer_next_file_dialog(std::nullopt);
    help_open();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(help_dialogs().empty());
    EXPECT_FALSE(help_file_open());
    EXPECT_EQ(tk::current_directory(), (root / "other").string());
}

TEST_F(HelpViewerTest, AFileThatIsNoHelpFileShowsNothing) {
    // The name is right, so the file is found without asking; its content is then refused without
    // a message.
    std::ofstream(root / "empty" / "VELRD.hlp") << std::string(80, 'x');
    shell().startupDirectory = (root / "empty").string();
    help_open();
    pump();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(help_dialogs().empty());
    EXPECT_FALSE(help_file_open());
}

TEST_F(HelpViewerTest, TopicTextsWithNextAndPrev) {
    open_help();
    choose_topic(0);
    ASSERT_EQ(help_dialogs().size(), 2u);
    EXPECT_EQ(help_dialogs()[1].title, "Index ");
    // The topic was written with no lines, so the viewer puts this sentence in their place.
    EXPECT_EQ(help_dialogs()[1].lines, (std::vector<std::string>{"No help on this topic yet."}));
    EXPECT_FALSE(control(6).enabled);  // &Prev on the first topic
    EXPECT_TRUE(control(5).enabled);

    ASSERT_TRUE(tk::dialog_push("&Next"));
    EXPECT_EQ(help_dialogs()[1].title, "Tabs");
    // Two tabs at six spaces each give the twelve leading spaces.
    EXPECT_EQ(help_dialogs()[1].lines, (std::vector<std::string>{"            indented", "plain"}));
    EXPECT_TRUE(control(6).enabled);
    ASSERT_TRUE(tk::dialog_push("&Next"));
    EXPECT_EQ(help_dialogs()[1].title, "Last topic");
    EXPECT_FALSE(control(5).enabled);  // &Next on the last topic
    ASSERT_TRUE(tk::dialog_push("&Prev"));
    EXPECT_EQ(help_dialogs()[1].title, "Tabs");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(HelpViewerTest, NextOntoATopicThatCannotBeReadKeepsTheTopicShown) {
    // A second topic long enough to lie past what the open file has read.
    const fs::path file = root / "help" / "VELRD.hlp";
    // 600 lines of 38 characters make 22,800 characters of topic text.
    std::vector<std::string> many(600, "a line of the long second topic's text");
    auto bytes = write_help_file(
        {{"Index", "Index@", {}}, {"Long", "Long topic", many}, {"Last", "Last", {"end"}}});
    ASSERT_TRUE(bytes);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes->data()),
               static_cast<std::streamsize>(bytes->size()));
    open_help();
    choose_topic(0);
    ASSERT_EQ(help_dialogs().size(), 2u);
    // The file loses the second topic's text while it is open.
    auto source = open_file_source(file.string());
    ASSERT_TRUE(source);
    auto topics = read_help_topics(*source);
    ASSERT_TRUE(topics);
    ASSERT_GE(topics->size(), 2u);
    source.reset();
    // Ten bytes of the second topic remain, so its start can still be reached but its text breaks
    // off; the first topic lies before the cut.
    fs::resize_file(file, (*topics)[1].offset + 10);

    ASSERT_TRUE(tk::dialog_push("&Next"));
    pump();
    EXPECT_EQ(boxes, std::vector<std::string>{"Can't access data in help file."});
    // Still the first topic, whole, with its buttons as they were.
    EXPECT_EQ(help_dialogs()[1].title, "Index ");
    EXPECT_EQ(help_dialogs()[1].lines, (std::vector<std::string>{"No help on this topic yet."}));
    EXPECT_FALSE(control(6).enabled);
    EXPECT_TRUE(control(5).enabled);
}

TEST_F(HelpViewerTest, FreshWindowDecidesWhetherATopicGetsANewDialog) {
    open_help();
    choose_topic(0);
    ASSERT_TRUE(tk::dialog_push("&Topics"));
    pump();
    choose_topic(2);
    // Still two dialogs: the open text dialog was reused and now shows the last topic instead of
    // the first.
    ASSERT_EQ(help_dialogs().size(), 2u);
    EXPECT_EQ(help_dialogs()[1].title, "Last topic");

    ASSERT_TRUE(tk::dialog_push("&Topics"));
    pump();
    ASSERT_TRUE(tk::dialog_check("Fresh Window"));
    choose_topic(1);
    // With the box checked a third dialog is added, and the earlier one keeps its topic.
    ASSERT_EQ(help_dialogs().size(), 3u);
    EXPECT_EQ(help_dialogs()[2].title, "Tabs");
    EXPECT_EQ(help_dialogs()[1].title, "Last topic");
}

TEST_F(HelpViewerTest, CancelInAnyHelpDialogClosesThemAllAndTheFile) {
    // The first round cancels from a text dialog, the second from Help Topics. The second also
    // needs the first to have closed everything, since open_help expects exactly one dialog.
    for (const char* from : {"text", "topics"}) {
        open_help();
        choose_topic(1);
        ASSERT_TRUE(tk::dialog_push("&Topics"));
        pump();
        choose_topic(2);
        ASSERT_GE(help_dialogs().size(), 2u);
        if (std::string(from) == "topics") {
            ASSERT_TRUE(tk::dialog_push("&Topics"));
            pump();
        }
        ASSERT_TRUE(tk::dialog_push("Cancel")) << from;
        pump();
        EXPECT_TRUE(help_dialogs().empty()) << from;
        EXPECT_FALSE(help_file_open()) << from;
    }
}

TEST_F(HelpViewerTest, F1WithTheTopicsOpenOnlyBringsThemForward) {
    // SetUp leaves the shell's parts empty, so a test that goes through the program's own keys,
    // menu or About box installs them first.
    install_program_parts();
    shell().startupDirectory = (root / "help").string();
    tk::send_key(tk::kVkF1, false, false, false);
    pump();
    ASSERT_EQ(help_dialogs().size(), 1u);
    // Row 2 serves as a marker: a list that was opened or filled afresh would not be expected to
    // keep it.
    ASSERT_TRUE(tk::dialog_select(2, false));
    // The file goes away under the open viewer: reading it again would fail.
    fs::remove(root / "help" / "VELRD.hlp");
    tk::send_key(tk::kVkF1, false, false, false);
    pump();
    ASSERT_TRUE(tk::choose_menu_command(5376));
    pump();
    ASSERT_EQ(help_dialogs().size(), 1u);
    EXPECT_EQ(control(4).selected, 2);
    EXPECT_EQ(help_dialogs()[0].lines.size(), 3u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(HelpViewerTest, TheAboutBoxHelpButtonOpensTheTopics) {
    install_program_parts();
    shell().startupDirectory = (root / "help").string();
    // This observer replaces the one from SetUp, so boxes are not recorded in this test. Its
    // playModal acts as the user and presses the button while the About box is up.
    tk::DialogObserver o;
    o.playModal = [](tk::Dialog* d) {
        tk::DialogEvent e;
        e.type = tk::kDialogControl;
        e.control.id = 1;  // Help
        tk::send_dialog_event(d, e);
    };
    tk::set_dialog_observer(o);
    run_about_dialog();
    pump();
    ASSERT_EQ(help_dialogs().size(), 1u);
    EXPECT_EQ(help_dialogs()[0].title, "Help Topics");
}

}  // namespace
}  // namespace quillon::testing
