#pragma once
// The program's resources as data: menu bar and accelerator table 9001, the
// string table, the dialog tables and the bitmaps.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "resources/ids.h"
#include "toolkit/dialog.h"
#include "toolkit/draw.h"
#include "toolkit/menu.h"

namespace quillon {

std::vector<tk::MenuItem> program_menu_bar();
std::vector<tk::Accelerator> program_accelerators();

// The string table: the text of `number`, or empty when it has none.
std::string_view resource_string(int number);

std::vector<tk::DialogResource> dialog_resources();

// A bitmap resource by name ("progress1"), or none.
std::unique_ptr<tk::Bitmap> load_bitmap(std::string_view name);

// The program's icon, one image file per size, compiled into the program.
std::vector<std::string> application_icon_files();

}  // namespace quillon
