#include "resources/resources.h"

namespace quillon {

namespace {

// The moving bar of the search progress window: slanted stripes with a
// period of 16 pixels, so that copying the strip from x = 0, 4, 8 and 12 in
// turn makes them move.
unsigned progress_pixel(int x, int y) {
    bool stripe = ((x + y) / 8) % 2 == 0;
    bool edge = y == 0 || y == 19;
    if (edge) {
        return 0x000000;
    }
    return stripe ? 0x000080 : 0xC0C0FF;
}

}  // namespace

std::unique_ptr<tk::Bitmap> load_bitmap(std::string_view name) {
    if (name == "progress1") {
        return tk::make_bitmap(180, 20, progress_pixel);
    }
    return nullptr;
}

}  // namespace quillon
