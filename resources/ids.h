#pragma once
// The numbers of the program's resources, named once and used by the
// resources and every part of the program: the menu commands (the item
// numbers of the menu bar and the accelerators), the key codes of character
// events, the string table's messages and the dialogs with their controls.
// Plain numbers without Qt, so the window-free layers use them too.

namespace quillon {

// The popup menus (low byte 0 names a whole popup).
inline constexpr int kMenuFile = 256;
inline constexpr int kMenuEdit = 512;
inline constexpr int kMenuSearch = 768;
inline constexpr int kMenuWindow = 1024;
inline constexpr int kMenuBook = 1280;
inline constexpr int kMenuFont = 5120;
inline constexpr int kMenuHelp = 1536;

namespace cmd {

// File menu.
inline constexpr int kOpen = 257;
inline constexpr int kClose = 258;
inline constexpr int kShowWindowMenu = 259;  // Alt+W
inline constexpr int kPrint = 261;
inline constexpr int kExit = 263;
inline constexpr int kQuit = 264;  // Ctrl+Q
inline constexpr int kAbout = 265;

// Edit menu.
inline constexpr int kUndo = 513;
inline constexpr int kCut = 515;
inline constexpr int kCopy = 516;
inline constexpr int kPaste = 517;
inline constexpr int kClear = 518;

// Search menu.
inline constexpr int kFindSelection = 769;
inline constexpr int kSearchOpenBooks = 770;
inline constexpr int kReturnToLast = 772;
inline constexpr int kViewHistory = 773;
inline constexpr int kNextWord = 775;
inline constexpr int kPreviousWord = 776;
inline constexpr int kSimilarWords = 777;
inline constexpr int kWordForms = 778;
inline constexpr int kMatchCaseInPatterns = 779;
inline constexpr int kSearchText = 780;
inline constexpr int kSwitchFieldAndList = 800;  // Ctrl+T

// Window menu: Close All, Save Settings, a separator, then one item per
// open book (Ctrl+1 to Ctrl+9 and Ctrl+0 reach the first ten).
inline constexpr int kCloseAll = 1025;
inline constexpr int kSaveSettings = 1026;
inline constexpr int kWindowSeparator = 1027;
inline constexpr int kFirstBookWindow = 1028;
inline constexpr int kLastBookWindow = kFirstBookWindow + 15;

// Book menu: Modify this Menu, then the shelf's books.
inline constexpr int kModifyBookMenu = 1281;
inline constexpr int kFirstShelfBook = 1283;
inline constexpr int kLastShelfBook = 1290;

// The Font menu's commands and Help Index are the toolkit's (toolkit/menu.h).

}  // namespace cmd

// The key codes that character events carry for keys that type nothing, as
// the key translation makes them (shell/core/key_translation.h). Typed
// characters keep their code-page byte.
namespace key {

// Typed characters the windows act on.
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kShiftDelete = 127;
inline constexpr int kUp = 301;
inline constexpr int kDown = 302;
inline constexpr int kRight = 303;
inline constexpr int kLeft = 304;
inline constexpr int kPageUp = 305;
inline constexpr int kPageDown = 306;
inline constexpr int kHome = 307;
inline constexpr int kEnd = 308;
inline constexpr int kCtrlHome = 309;
inline constexpr int kCtrlEnd = 310;
inline constexpr int kInsert = 312;
inline constexpr int kCtrlLeft = 313;
inline constexpr int kCtrlRight = 314;
inline constexpr int kShiftTab = 315;
inline constexpr int kHelp = 316;
inline constexpr int kDelete = 317;
inline constexpr int kF1 = 331;  // F2 to F15 follow

}  // namespace key

// The string table.
namespace msg {

inline constexpr int kNothingFound = 129;
inline constexpr int kNoPatternMatch = 130;
inline constexpr int kCannotOpenFile = 131;
inline constexpr int kTooManyWindows = 133;
// Also what an entry that cannot be read tells: the book is damaged.
inline constexpr int kNotABook = 134;
inline constexpr int kPatternSearchStopped = 135;  // out of memory while searching
inline constexpr int kTooManyMatches = 136;        // %d: the hit limit
inline constexpr int kAlreadyOnShelf = 137;        // %s: the book's title
inline constexpr int kOutOfMemory = 385;
inline constexpr int kNotEnoughMemory = 386;
inline constexpr int kCannotOpenIndexWindow = 387;  // %s: the book's title
inline constexpr int kWindowFailed = 388;           // no text: the fallback is shown
// The index section's errors: kIndexErrorBase minus the (negative) code.
inline constexpr int kIndexErrorBase = 512;
inline constexpr int kRemoveFromShelf = 1024;  // %s: the book's title
// The captions of the index window's buttons: kButtonCaptionBase + control.
inline constexpr int kButtonCaptionBase = 4096;
inline constexpr int kAppName = 9011;
inline constexpr int kHelpFileType = 9101;

}  // namespace msg

// The control numbers of the index window's buttons; their captions are
// strings msg::kButtonCaptionBase + number.
inline constexpr int kSearchButton = 1;
inline constexpr int kRevertButton = 2;
inline constexpr int kCloseButton = 3;

// The dialogs and their controls. Push buttons 1 and 2 are the default and
// the cancelling button where a dialog has them.
namespace dlg {

namespace about {
inline constexpr int kId = 9050;
inline constexpr int kHelp = 1;
inline constexpr int kOk = 2;
inline constexpr int kIcon = 100;
inline constexpr int kProgram = 107;
inline constexpr int kHelpFile = 109;
inline constexpr int kDemoLine = 110;
}  // namespace about

namespace history {
inline constexpr int kId = 1967;
inline constexpr int kGoto = 1;
inline constexpr int kCancel = 2;
inline constexpr int kList = 9083;
}  // namespace history

namespace search_text {
inline constexpr int kId = 1980;
inline constexpr int kSearch = 1;
inline constexpr int kCancel = 2;
inline constexpr int kQuery = 4;
inline constexpr int kAllBooks = 5;
}  // namespace search_text

namespace indexing {
inline constexpr int kId = 1981;
inline constexpr int kCancel = 2;
inline constexpr int kText = 3;
}  // namespace indexing

namespace shelf_editor {
inline constexpr int kId = 1974;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kAdd = 3;
inline constexpr int kRemove = 4;
inline constexpr int kList = 9083;
}  // namespace shelf_editor

namespace remove_question {
inline constexpr int kId = 1976;
inline constexpr int kYes = 1;
inline constexpr int kNo = 4;
inline constexpr int kText = 5;
inline constexpr int kIcon = 100;
}  // namespace remove_question

namespace help_topics {
inline constexpr int kId = 9057;
inline constexpr int kHelp = 1;
inline constexpr int kCancel = 2;
inline constexpr int kList = 4;
inline constexpr int kFreshWindow = 6;
}  // namespace help_topics

namespace help_text {
inline constexpr int kId = 9058;
inline constexpr int kTopics = 1;
inline constexpr int kCancel = 2;
inline constexpr int kList = 4;
inline constexpr int kNext = 5;
inline constexpr int kPrevious = 6;
}  // namespace help_text

}  // namespace dlg

}  // namespace quillon
