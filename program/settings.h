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

#include <string>

namespace quillon {

class ProfileDocument;

// Command 1026. Writes every key in one replacement of the file, so a crash
// leaves either the previous settings or the new ones; a failed write keeps
// the previous file and says so in a notice naming the file and the reason.
void save_settings();
// Reopens the saved books and places the main window (start-up).
void restore_session();
// Start-up reads velmor.ini once: the list font first, and the session or
// the Search menu's options take the same reading (a file of many
// megabytes is not held twice). The reading is let go when start-up ends.
const ProfileDocument& read_settings_for_start();
void forget_settings_read_at_start();

// Start-up's Book menu: reads the Search menu's options unless the session
// restore did, then builds the menu from the book shelf.
void build_book_menu_at_start();
// The settings file's path, for the script mode's dump ("settings").
std::string settings_json();

}  // namespace quillon
