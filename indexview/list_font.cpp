/*
 * Keeps the one font that the index windows share in shell().listFont, and moves it to and from
 * the settings document. apply_list_font stores a new font and then has the open index windows
 * measure and lay themselves out again. The saved form is laid over the default font, so a missing
 * or unusable value falls back to the default for that field alone.
 */
#include "indexview/list_font.h"

#include <algorithm>
#include <string>

#include "indexview/index_window.h"
#include "shell/core/saved_place.h"
#include "shell/shell_state.h"
#include "toolkit/draw.h"
#include "toolkit/menu.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

constexpr const char* kSection = "Quillon Main";
constexpr const char* kSizeKey = "ListFontSize";
constexpr const char* kFamilyKey = "ListFontFamily";
constexpr const char* kCharSetKey = "ListFontCharSet";
constexpr const char* kOptionsKey = "ListFontOptions";
constexpr const char* kStyleKey = "ListFontStyle";

constexpr int kSmallestPoints = 6;
constexpr int kLargestPoints = 72;

// A saved number in [0, limit], else none.
std::optional<int> saved_field(const ProfileDocument& doc, const char* key, int limit) {
    // Negative numbers are refused here, because the casts to unsigned types in saved_list_font
    // would turn -1 into a large value.
    auto n = saved_number(doc, kSection, key, limit);
    if (!n || *n < 0) {
        return std::nullopt;
    }
    return static_cast<int>(*n);
}

}  // namespace

// Worked out afresh at each call, so what counts as the default follows the desktop's text size.
tk::FontDesc default_list_font() {
    tk::FontDesc f = tk::default_font();
    f.options |= tk::kFixedPitch;
    f.family = tk::kFamilyRoman;
    f.pointSize = static_cast<std::uint16_t>(tk::desktop_font_points(10));
    return f;
}

int list_font_line_height(tk::Win target) {
    // Measuring needs target as the draw target, so the earlier one is put back afterwards if
    // there was one. The result is at least 1, which lets callers divide by it.
    tk::Win before = tk::draw_target();
    tk::set_draw_target(target);
    tk::set_font(shell().listFont);
    const tk::FontMetrics m = tk::font_metrics();
    if (before != nullptr) {
        tk::set_draw_target(before);
    }
    return std::max(1, m.leading + m.ascent + m.descent);
}

void apply_list_font(const tk::FontDesc& font) {
    // Stored before the loop, because index_window_refont reads the font from the shell. Slots
    // without a book or an open window are skipped.
    shell().listFont = font;
    tk::set_font_menu_font(font);
    for (const auto& book : shell().books) {
        if (book != nullptr && tk::is_window(book->indexWindow)) {
            index_window_refont(book->indexWindow);
        }
    }
}

void save_list_font(ProfileDocument& doc) {
    const tk::FontDesc& f = shell().listFont;
    // No keys are left for the default font, so a later start takes the default of that time and
    // not a frozen copy.
    if (f == default_list_font()) {
        for (const char* key : {kSizeKey, kFamilyKey, kCharSetKey, kOptionsKey, kStyleKey}) {
            doc.remove_key(kSection, key);
        }
        return;
    }
    doc.set(kSection, kSizeKey, std::to_string(f.pointSize));
    doc.set(kSection, kFamilyKey, std::to_string(f.family));
    doc.set(kSection, kCharSetKey, std::to_string(f.charset));
    doc.set(kSection, kOptionsKey, std::to_string(f.options));
    doc.set(kSection, kStyleKey, std::to_string(f.style));
}

tk::FontDesc saved_list_font(const ProfileDocument& doc) {
    tk::FontDesc f = default_list_font();
    if (auto n = saved_field(doc, kSizeKey, kLargestPoints)) {
        // A size below the smallest is raised, not refused: a saved 3 becomes 6.
        f.pointSize = static_cast<std::uint16_t>(std::max(*n, kSmallestPoints));
    }
    if (auto n = saved_field(doc, kFamilyKey, 255)) {
        f.family = static_cast<std::uint8_t>(*n);
    }
    if (auto n = saved_field(doc, kCharSetKey, 255)) {
        f.charset = static_cast<std::uint8_t>(*n);
    }
    if (auto n = saved_field(doc, kOptionsKey, 255)) {
        f.options = static_cast<std::uint8_t>(*n & (tk::kFixedPitch | tk::kBestAppearance));
    }
    if (auto n = saved_field(doc, kStyleKey, 65535)) {
        // Keeps the four lowest style bits, so a saved 21 becomes 5.
        f.style = static_cast<std::uint16_t>(*n & 15);
    }
    return f;
}

}  // namespace quillon
