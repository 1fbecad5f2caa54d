#pragma once
// The numbers the program's parts share: the kinds of window record, the
// menu commands (the item numbers of the menu bar and the accelerators),
// and the popup menus. Every file names them from here.

namespace quillon {

// What a window record belongs to (WindowRecord::kind).
enum WindowKind : short {
    kEntryWindow = 2,
    kIndexWindow = 3,
    kSearchField = 4,
    kHeadwordList = 5,
};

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
inline constexpr int kSearchMenu = 768;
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

// Window menu: Close All, Save Settings, then one item per open book.
inline constexpr int kCloseAll = 1025;
inline constexpr int kSaveSettings = 1026;
inline constexpr int kFirstBookWindow = 1028;

// Book menu: Modify this Menu, then the shelf's books.
inline constexpr int kModifyBookMenu = 1281;
inline constexpr int kFirstShelfBook = 1283;
inline constexpr int kLastShelfBook = 1290;

// Font menu (the whole popup) and Help.
inline constexpr int kFontMenu = 5120;
inline constexpr int kHelpIndex = 5376;

}  // namespace cmd

// The key codes that character events carry for keys that type nothing, as
// the key translation makes them (shell/core/key_translation.h). Typed
// characters keep their code-page byte.
namespace key {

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

}  // namespace quillon
