#include "shell/window_place.h"

#include "shell/core/private_profile.h"
#include "shell/core/saved_place.h"
#include "toolkit/app.h"
#include "toolkit/window.h"

namespace quillon {
namespace {

constexpr int kMinWidth = 160;
// The index window's search line, buttons and a few list rows of the list
// font (about 16 pixels a row).
constexpr int kMinClientHeight = 200;

}  // namespace

tk::Rect saved_window_place(const std::string& section, const tk::Rect& fallback) {
    tk::Win main = tk::main_window();
    if (main == nullptr) {
        return fallback;
    }
    const tk::Rect area = tk::client_rect(main);
    const tk::SystemMetrics sys = tk::system_metrics();
    const int minHeight = sys.captionHeight + 2 * sys.frameHeight + kMinClientHeight;
    const PlaceRect r = saved_document_place(
        load_profile(settings_file_path()), section,
        PlaceRect{fallback.top, fallback.left, fallback.bottom, fallback.right},
        PlaceRect{area.top, area.left, area.bottom, area.right}, kMinWidth, minHeight);
    return tk::Rect{r.top, r.left, r.bottom, r.right};
}

}  // namespace quillon
