// The window-free tables: file types, menu and accelerator
// data, Font menu commands, message texts and the script parser.
#include <gtest/gtest.h>

#include "resources/resources.h"
#include "shell/messages.h"
#include "shell/router.h"
#include "shell/script.h"
#include "toolkit/files.h"
#include "toolkit/menu.h"

namespace quillon {
namespace {

// Compares the results of table lookups and parsers with literal values, so the numbers and texts
// here are a second copy of the program's data and must change along with it. Command numbers tie
// the tables together: an accelerator yields the same number that finds a menu item, and the Font
// menu's numbers are what apply_font_command takes. The script tests feed single lines to the
// parser and check acceptance, arguments and error text without running a command.
TEST(FileTypes, DerivedFromExtensionCaseBlind) {
    EXPECT_EQ(tk::file_type_of("oxford.vlx"), "VLX");
    EXPECT_EQ(tk::file_type_of("OXFORD.VLX"), "VLX");
    EXPECT_EQ(tk::file_type_of("last.VlxP"), "VLXP");
    EXPECT_EQ(tk::file_type_of("notes.txt"), "TXT");
    EXPECT_EQ(tk::file_type_of("README"), "");
    // A relative path is joined to the given base, and the folder part of the path moves into dir:
    // books/a.vlx under /home/u gives /home/u/books and a.vlx.
    tk::FileSpec s = tk::file_spec_of("books/a.vlx", "/home/u");
    EXPECT_EQ(s.dir, "/home/u/books");
    EXPECT_EQ(s.name, "a.vlx");
    EXPECT_EQ(s.type, "VLX");
}

TEST(MenuBar, TextsAndGrayedItems) {
    auto tree = program_menu_bar();
    ASSERT_EQ(tree.size(), 7u);
    const char* tops[] = {"&File", "&Edit", "&Search", "&Window", "&Book", "Fon&t", "&Help"};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(tree[i].text, tops[i]);
    }
    EXPECT_EQ(tk::find_menu_item(tree, 257)->text, "&Open...\tCtrl+O");
    EXPECT_EQ(tk::find_menu_item(tree, 776)->text, "Prev&ious Word\tCtrl+I");
    EXPECT_EQ(tk::find_menu_item(tree, 5133)->text, "Conform to Si&ze");
    EXPECT_EQ(tk::find_menu_item(tree, 5148)->text, " 72 Point");
    // Grayed in the menu, yet the accelerator table below still maps keys to these same numbers.
    for (int grayed : {513, 515, 516, 517, 518}) {
        EXPECT_FALSE(tk::find_menu_item(tree, grayed)->enabled) << grayed;
    }
    for (int enabled : {257, 258, 261, 263, 769, 1025, 1026, 1281, 5376, 265}) {
        EXPECT_TRUE(tk::find_menu_item(tree, enabled)->enabled) << enabled;
    }
    // The Window menu starts with its two fixed items only.
    EXPECT_EQ(tree[3].children.size(), 2u);
}

TEST(Accelerators, Table9001) {
    auto t = program_accelerators();
    auto find = [&](int key, bool shift, bool ctrl, bool alt) {
        // No command is -1, so a missing entry shows up as a plain mismatch.
        return tk::find_accelerator(t, key, shift, ctrl, alt).value_or(-1);
    };
    EXPECT_EQ(find(8, false, false, true), 513);   // Alt+Backspace
    EXPECT_EQ(find(46, true, false, false), 515);  // Shift+Delete
    EXPECT_EQ(find(45, false, true, false), 516);  // Ctrl+Insert
    EXPECT_EQ(find(45, true, false, false), 517);  // Shift+Insert
    // Modifiers must match exactly: the same key with Shift is 515, without it 518.
    EXPECT_EQ(find(46, false, false, false), 518);
    EXPECT_EQ(find(112, false, false, false), 5376);
    EXPECT_EQ(find(116, false, false, false), 5121);
    EXPECT_EQ(find(115, false, true, false), 258);
    EXPECT_EQ(find('W', false, false, true), 259);
    EXPECT_EQ(find('1', false, true, false), 1028);
    EXPECT_EQ(find('9', false, true, false), 1036);
    // The digit 0 follows 9 rather than preceding 1: Ctrl+1 to Ctrl+9 run from 1028 to 1036, and
    // Ctrl+0 is the tenth.
    EXPECT_EQ(find('0', false, true, false), 1037);
    EXPECT_EQ(find('O', false, false, false), -1);
}

TEST(FontMenu, CommandsChangeOneAspect) {
    struct Case {
        // Tells the caller which aspect changed: 0 for style, 1 for family, character set or
        // options, 2 for size.
        int command;
        int change;
        int family;
        int charset;
        int options;
        int size;
    };
    // The order here is style, options, charset, family, size, unlike Case, which puts family
    // first. Family 20 equals none of the families the commands set, so each family change is
    // visible.
    const tk::FontDesc base{tk::kStyleBold | tk::kStyleStrikeOut, tk::kBestAppearance, 0, 20, 12};
    // Fields a command does not touch keep the base values: 5134 changes only the size, 12 to 6,
    // while 5133 and 5149 change only the options, from 2 to 0 and from 2 to 3.
    const Case cases[] = {
        {5126, 1, 48, 255, 2, 12}, {5127, 1, 16, 255, 2, 12}, {5128, 1, 64, 255, 2, 12},
        {5129, 1, 48, 0, 2, 12},   {5130, 1, 32, 0, 2, 12},   {5131, 1, 16, 0, 2, 12},
        {5133, 1, 20, 0, 0, 12},   {5149, 1, 20, 0, 3, 12},   {5134, 2, 20, 0, 2, 6},
        {5148, 2, 20, 0, 2, 72},   {5140, 2, 20, 0, 2, 16},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one command's change cannot hide or feed the next.
        tk::FontDesc f = base;
        int change = -1;
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(tk::apply_font_command(c.command, f, change));
        EXPECT_EQ(change, c.change);
        EXPECT_EQ(f.family, c.family);
        EXPECT_EQ(f.charset, c.charset);
        EXPECT_EQ(f.options, c.options);
        EXPECT_EQ(f.pointSize, c.size);
    }
    tk::FontDesc f = base;
    f.style |= tk::kStyleItalic | tk::kStyleUnderline;
    int change = -1;
    ASSERT_TRUE(tk::apply_font_command(5121, f, change));
    EXPECT_EQ(change, 0);
    // With all four styles set, 5121 clears bold, italic and underline but leaves strike-out
    // alone.
    EXPECT_EQ(f.style, tk::kStyleStrikeOut);
    EXPECT_FALSE(tk::apply_font_command(65500, f, change));
}

TEST(Messages, TextsFallbackAndPlaceholders) {
    EXPECT_EQ(message_text(129), "Nothing found");
    EXPECT_EQ(message_text(385), "Out of Memory");
    // 388 and the index section's errors (512 minus the code) have no text.
    EXPECT_EQ(message_text(388), kFallbackMessage);
    // Code -2 gives 512 + 2 = 514, and code -100 gives 612.
    EXPECT_EQ(message_text(514), kFallbackMessage);
    EXPECT_EQ(message_text(612), kFallbackMessage);
    EXPECT_EQ(fill_placeholder(load_string(136), "5000"),
              "There are more then =5000 items matching the wild card pattern.\n"
              "Please try to be more specific.");
    // A text without a placeholder comes back unchanged and the argument is dropped.
    EXPECT_EQ(fill_placeholder(load_string(131), "/books/a.vlx"), "Could not open file");
    EXPECT_EQ(fill_placeholder(load_string(1024), "Oxford"),
              "Do you wish to remove the Oxford book from the book menu?");
    // Unlike printf, the doubled percent sign stays doubled; only %d is replaced.
    EXPECT_EQ(fill_placeholder("100%% of %d", "7"), "100%% of 7");
    EXPECT_EQ(load_string(4096 + 1), "Search");
    EXPECT_EQ(load_string(4096 + 3), "Close");
    EXPECT_EQ(load_string(9011), "Quillon");
}

TEST(ScriptParser, AcceptsEveryCommand) {
    const char* good[] = {
        "key a",
        "key Up shift",
        "key F16",
        "key Delete shift ctrl alt",
        "key ;",
        "type hello world",
        "type ",
        "menu 257",
        "click index:0 10 20 shift ctrl",
        "dblclick list:3 1 2",
        "press entry:15 0 0",
        "move main -5 900",
        "release focus 1 1",
        "button index:0 Search",
        "dialog &Yes",
        "dialog-select 2",
        "dialog-double 0",
        "dialog-check Fresh Window",
        "answer-file /tmp/a b.vlx",
        "answer-file cancel",
        "resize main 640 480",
        "scroll list:0 5 100",
        "scroll entry:0 2",
        "wait 100",
        "quit",
        "shot main out.png",
        "dump",
        "# a comment",
        "   ",
        "",
    };
    // Blank lines and comments count as valid, so a script may contain them anywhere.
    for (const char* line : good) {
        ScriptCommand c;
        std::string error;
        EXPECT_TRUE(parse_script_line(line, 1, c, error)) << line << ": " << error;
    }
    ScriptCommand c;
    std::string error;
    ASSERT_TRUE(parse_script_line("button index:2   Close All  ", 4, c, error));
    // The label is trimmed at both ends but keeps its inner blank, as one argument.
    EXPECT_EQ(c.args, (std::vector<std::string>{"index:2", "Close All"}));
    ASSERT_TRUE(parse_script_line("type  two  spaces", 4, c, error));
    // Only the single blank after the command is taken off; the rest is text to type, so the
    // second blank stays in front of "two".
    EXPECT_EQ(c.args[0], " two  spaces");
}

TEST(ScriptParser, RejectsMalformedLines) {
    // Many of these are near misses of accepted lines: window numbers stop at 15, so index:16
    // fails; click takes modifiers but dblclick does not; a list scrolls by two numbers, an entry
    // window by one.
    const char* bad[] = {
        "jump 3",
        "key",
        "key Nowhere",
        "key a meta",
        "menu",
        "menu open",
        "click index:0 1",
        "click index:16 1 2",
        "click book:0 1 2",
        "dblclick main 1 2 shift",
        "dialog",
        "dialog-select x",
        "resize main 10",
        "scroll list:0 7",
        "scroll list:0",
        "wait",
        "wait -1",
        "quit now",
        "dump all",
        "shot main",
        "button main",
        "answer-file",
    };
    for (const char* line : bad) {
        ScriptCommand c;
        std::string error;
        EXPECT_FALSE(parse_script_line(line, 7, c, error)) << line;
        // Refusal alone is not enough: the parser must also give a reason.
        EXPECT_FALSE(error.empty()) << line;
    }
}

}  // namespace
}  // namespace quillon
