#include "resources/resources.h"

namespace quillon {

namespace {

// The moving bar of the search progress window: slanted stripes with a
// period of 16 pixels, so that copying the strip from x = 0, 4, 8 and 12 in
// turn makes them move. Drawn in device pixels, `scale` to a bar pixel.
unsigned progress_pixel(int x, int y, int scale) {
    bool stripe = ((x + y) / (8 * scale)) % 2 == 0;
    bool edge = y < scale || y >= 19 * scale;
    if (edge) {
        return 0x000000;
    }
    return stripe ? 0x000080 : 0xC0C0FF;
}

// The program's icon: a closed book, dark red, with the edge of its pages.
unsigned icon_pixel(int x, int y) {
    bool cover = x >= 6 && x < 24 && y >= 3 && y < 29;
    bool pages = x >= 24 && x < 27 && y >= 5 && y < 28;
    bool spine = x >= 6 && x < 9 && y >= 3 && y < 29;
    bool label = x >= 12 && x < 21 && y >= 9 && y < 13;
    if (label) {
        return 0xE8D8A0;
    }
    if (spine) {
        return 0x501010;
    }
    if (cover) {
        return 0x8C1C1C;
    }
    if (pages) {
        return (y % 2) == 0 ? 0xF4F0E0 : 0xD8D0B8;
    }
    return 0xC0C0C0;
}

}  // namespace

std::unique_ptr<tk::Bitmap> load_bitmap(std::string_view name) {
    if (name == "progress1") {
        return tk::make_dense_bitmap(180, 20, progress_pixel);
    }
    if (name == "appicon") {
        return tk::make_bitmap(32, 32, icon_pixel);
    }
    return nullptr;
}

std::vector<std::string> application_icon_files() {
    std::vector<std::string> files;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        files.push_back(":/icons/quillon-" + std::to_string(size) + ".png");
    }
    return files;
}

}  // namespace quillon
