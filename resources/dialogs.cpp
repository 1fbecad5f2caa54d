/*
 * Describes the program's dialogs as plain data: a number, a title, a size and a list of controls
 * for each. One helper turns a row of arguments into a control, and one function gathers the
 * dialogs into a vector that run_program registers before the event loop starts. Code that opens a
 * dialog names it and its controls by the numbers in resources/ids.h, so those numbers tie the
 * layout to the behaviour. Texts and list rows that depend on the open books are left empty here.
 */
#include "resources/resources.h"

namespace quillon {

namespace {

// The four numbers are edges in the order top, left, bottom, right, not a position and a size. The
// About box's OK button, 250, 270, 280, 350, is thus 80 wide and 30 high. Swapping top and left
// still compiles, so a new row needs care.
tk::ControlResource control(int id, int kind, const char* caption, int top, int left, int bottom,
                            int right, bool isDefault = false) {
    tk::ControlResource c;
    c.id = id;
    c.kind = kind;
    c.caption = caption;
    c.rect = tk::Rect{top, left, bottom, right};
    c.isDefault = isDefault;
    return c;
}

}  // namespace

// The unqualified kinds such as kIcon and kPushButton come from tk, while names under dlg:: are
// control numbers. Both are plain values to control(), number first and kind second, and
// dlg::about::kIcon and kIcon are two different things.
std::vector<tk::DialogResource> dialog_resources() {
    using namespace tk;
    // In each entry width comes before height, the reverse of the top-before-left order in the
    // controls. The About box is 460 wide and 300 high; its controls reach 452 to the right and
    // 280 down, so they fit.
    std::vector<DialogResource> d;

    // About: the product, what the data is, and who to contact.
    d.push_back(
        {dlg::about::kId,
         "Velmor Orvane",
         460,
         300,
         {
             control(dlg::about::kIcon, kIcon, "program", 12, 12, 44, 44),
             control(101, kStaticText, "Velmor Orvane Version 1.0", 16, 60, 36, 440),
             control(102, kStaticText, "A reader for electronic dictionaries.", 44, 60, 62, 440),
             control(103, kStaticText, "The dictionary data of each book belongs to its publisher.",
                     62, 60, 80, 440),
             control(104, kStaticText, "Books are built with the vlx tool from dictionary sources.",
                     80, 60, 98, 440),
             control(105, kStaticText, "This program reads them; it does not change them.", 98, 60,
                     116, 440),
             control(106, kGroupRule, "", 126, 12, 130, 448),
             // The program's name and version, the books' data and where the
             // help file lies: the last two filled in when the box opens.
             control(dlg::about::kProgram, kStaticText, "Program\nQuillon", 140, 12, 210, 152),
             control(108, kStaticText, "Dictionary data\nSee each book's\ntitle page", 140, 162,
                     210, 302),
             control(dlg::about::kHelpFile, kStaticText, "Help file", 140, 312, 210, 452),
             // Where the demo book lies; filled in when the box opens.
             control(dlg::about::kDemoLine, kStaticText, "", 218, 12, 240, 448),
             control(dlg::about::kOk, kPushButton, "OK", 250, 270, 280, 350, true),
             control(dlg::about::kHelp, kPushButton, "Help", 250, 360, 280, 440),
         }});
    // The list is filled by fill_history_list once the dialog has been created. view_history
    // compares the control numbers to tell Goto, Cancel and a double click in the list apart, and
    // enables Goto only while a row is selected.
    d.push_back({dlg::history::kId,
                 "History List",
                 300,
                 260,
                 {
                     control(dlg::history::kList, kListBox, "", 12, 12, 200, 288),
                     control(dlg::history::kGoto, kPushButton, "Goto", 214, 120, 244, 200, true),
                     control(dlg::history::kCancel, kPushButton, "Cancel", 214, 208, 244, 288),
                 }});
    // Search Text: the words to find in the entries' text, and where.
    d.push_back(
        {dlg::search_text::kId,
         "Search Text",
         400,
         150,
         {
             control(3, kStaticText, "&Find entries whose text says:", 12, 12, 30, 388),
             control(dlg::search_text::kQuery, kEditText, "", 34, 12, 60, 388),
             control(dlg::search_text::kAllBooks, kCheckBox, "In &all open books", 68, 12, 90, 388),
             control(6, kStaticText, "Words, \"a phrase\", AND, OR, NOT, word*", 94, 12, 112, 388),
             control(dlg::search_text::kSearch, kPushButton, "&Search", 116, 220, 144, 300, true),
             control(dlg::search_text::kCancel, kPushButton, "Cancel", 116, 308, 144, 388),
         }});
    // The progress of a full-text index being built; it does not hold the
    // program up.
    d.push_back({dlg::indexing::kId,
                 "Quillon: Indexing",
                 320,
                 100,
                 {
                     control(dlg::indexing::kText, kStaticText, "", 12, 12, 30, 308),
                     control(4, kStaticText, "Escape or Cancel stops it.", 36, 12, 54, 308),
                     control(dlg::indexing::kCancel, kPushButton, "Cancel", 64, 228, 92, 308, true),
                 }});
    // The list has the same number, 9083, as the one in the history dialog. Control numbers need
    // to be unique only within their own dialog, since a control is looked up together with its
    // dialog. Add and Remove stand at the top of the button column, apart from OK and Cancel at
    // its bottom.
    d.push_back(
        {dlg::shelf_editor::kId,
         "Modify Book Menu",
         380,
         240,
         {
             control(dlg::shelf_editor::kList, kListBox, "", 12, 12, 228, 270),
             control(dlg::shelf_editor::kAdd, kPushButton, "&Add...", 12, 282, 40, 368),
             control(dlg::shelf_editor::kRemove, kPushButton, "&Remove...", 48, 282, 76, 368),
             control(dlg::shelf_editor::kOk, kPushButton, "OK", 164, 282, 192, 368, true),
             control(dlg::shelf_editor::kCancel, kPushButton, "Cancel", 200, 282, 228, 368),
         }});
    // No is the default button, so the question does not lean towards removing. Its number is 4,
    // not 1 or 2, so the default comes from the flag and cannot be told from the number. The text
    // is empty here and 80 high, with room for a message of several lines.
    d.push_back(
        {dlg::remove_question::kId,
         "Velmor Orvane",
         360,
         150,
         {
             control(dlg::remove_question::kIcon, kIcon, "", 16, 12, 48, 44),
             control(dlg::remove_question::kText, kStaticText, "", 16, 56, 96, 348),
             control(dlg::remove_question::kYes, kPushButton, "&Yes", 108, 180, 136, 260),
             control(dlg::remove_question::kNo, kPushButton, "&No", 108, 268, 136, 348, true),
         }});
    // The prompt's number, 3, has no name in resources/ids.h; it only has to differ from the
    // dialog's other controls. The default button is Help, which shares its row with Cancel.
    d.push_back(
        {dlg::help_topics::kId,
         "Help Topics",
         320,
         300,
         {
             control(3, kStaticText, "Select help topic...", 10, 12, 28, 308),
             control(dlg::help_topics::kList, kListBox, "", 32, 12, 220, 308),
             control(dlg::help_topics::kFreshWindow, kCheckBox, "Fresh Window", 228, 12, 250, 160),
             control(dlg::help_topics::kHelp, kPushButton, "&Help", 260, 140, 288, 220, true),
             control(dlg::help_topics::kCancel, kPushButton, "Cancel", 260, 228, 288, 308),
         }});
    // The help text goes into a list box rather than a static text. Prev stands to the left of
    // Next although its number, 6, is the higher one, so the buttons must be told apart by name
    // and not by position.
    d.push_back(
        {dlg::help_text::kId,
         "Help Text",
         440,
         340,
         {
             control(dlg::help_text::kList, kListBox, "", 12, 12, 290, 428),
             control(dlg::help_text::kTopics, kPushButton, "&Topics", 302, 12, 330, 92, true),
             control(dlg::help_text::kPrevious, kPushButton, "&Prev", 302, 168, 330, 248),
             control(dlg::help_text::kNext, kPushButton, "&Next", 302, 256, 330, 336),
             control(dlg::help_text::kCancel, kPushButton, "Cancel", 302, 348, 330, 428),
         }});
    // A dialog has to be added to this vector before the return to be registered at start-up; its
    // order here does not matter to the code that opens it by number.
    return d;
}

}  // namespace quillon
