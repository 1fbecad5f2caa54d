#pragma once
// The Book menu: the book shelf shown as the fifth menu, opening its books,
// and the Modify Book Menu dialog (1974) that edits it.

namespace quillon {

// Replaces the items of the Book menu from the shelf in velmor.ini.
void build_book_menu();
// Opens (or brings forward) the book of shelf entry `i`, from 0.
void open_shelf_book(int i);
// Runs the Modify Book Menu dialog, then rebuilds the menu.
void edit_book_menu();

}  // namespace quillon
