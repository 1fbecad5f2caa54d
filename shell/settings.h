#pragma once
// Save Settings and the restore of the last session: the open books, the
// entries their entry windows show, and the places of the main window, the
// index windows and the entry windows, kept in velmor.ini.
//
// Sections: "Quillon Main" (top, left, and the outer height as "bottom" and
// width as "right"), "Open Book N" for slot N (path, FileName, Story), and
// for a book with an entry window the title + "_Index" (index window) and the
// title alone (entry window), each with top, left, bottom and right relative
// to the main window's workspace.

namespace quillon {

// Command 1026. Writes every key in one replacement of the file, so a crash
// leaves either the previous settings or the new ones; a failed write keeps
// the previous file and says so in a notice naming the file and the reason.
void save_settings();
// Reopens the saved books and places the main window (start-up).
void restore_session();

// Hooks settings, the session, the book menu and the help viewer into the
// shell: start-up's seams, commands 1026, 1281 and 1283 to 1290, and the
// "settings" and "help" members of the script mode's dump.
void install_session_parts();

}  // namespace quillon
