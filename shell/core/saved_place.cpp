/*
 * Parses numbers out of profile text and builds window rectangles from them. Every number read
 * from the profile goes through leading_number, which saturates while it reads the digits, so
 * later sums work on bounded values. saved_document_place lays the saved sides over a fallback and
 * hands the result to fit_place, while saved_main_rect leaves the fitting to its caller.
 */
#include "shell/core/saved_place.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace quillon {
namespace {

// The leading integer of `text` after blanks, saturated; none without digits.
std::optional<std::int64_t> leading_number(std::string_view text, std::int64_t limit) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return std::nullopt;
    std::int64_t v = 0;
    // Capping at each digit keeps v * 10 from growing with the length of the digit run: with a
    // limit of 1048576, "9999999" becomes 1048576 and further digits leave it there. Text after
    // the digits is ignored, so "12px" gives 12.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min(limit, v * 10 + (text[i] - '0'));
    return negative ? -v : v;
}

std::int64_t clamp_side(std::int64_t lo, std::int64_t v, std::int64_t hi) {
    // std::clamp is undefined when its high bound is below its low one, so an empty range gives
    // lo.
    return hi < lo ? lo : std::clamp(v, lo, hi);
}

}  // namespace

std::optional<std::int64_t> saved_number(const ProfileDocument& doc, std::string_view section,
                                         std::string_view key, std::int64_t limit) {
    auto value = doc.get(section, key);
    if (!value)
        return std::nullopt;
    return leading_number(*value, limit);
}

PlaceRect fit_place(const PlaceRect& r, const PlaceRect& area, int minWidth, int minHeight) {
    // Widened before subtracting, because the difference of two int sides can exceed an int. An
    // inverted area counts as empty.
    const std::int64_t areaWidth = std::max<std::int64_t>(0, std::int64_t{area.right} - area.left);
    const std::int64_t areaHeight = std::max<std::int64_t>(0, std::int64_t{area.bottom} - area.top);
    std::int64_t w = std::int64_t{r.right} - r.left;
    std::int64_t h = std::int64_t{r.bottom} - r.top;
    // The minimum is itself cut to the area's width to keep the clamp's bounds in order. An
    // inverted r has a negative width here and comes out at that minimum.
    w = std::clamp<std::int64_t>(w, std::min<std::int64_t>(minWidth, areaWidth), areaWidth);
    h = std::clamp<std::int64_t>(h, std::min<std::int64_t>(minHeight, areaHeight), areaHeight);
    // The size must be settled first, since the furthest allowed left depends on it: in an area
    // from 0 to 1000, a window from 900 to 1300 keeps its width of 400 and moves to 600.
    const std::int64_t left = clamp_side(area.left, r.left, area.left + areaWidth - w);
    const std::int64_t top = clamp_side(area.top, r.top, area.top + areaHeight - h);
    return PlaceRect{static_cast<int>(top), static_cast<int>(left), static_cast<int>(top + h),
                     static_cast<int>(left + w)};
}

PlaceRect saved_document_place(const ProfileDocument& doc, std::string_view section,
                               const PlaceRect& fallback, const PlaceRect& area, int minWidth,
                               int minHeight) {
    PlaceRect r = fallback;
    bool saved = false;
    const std::pair<const char*, int*> sides[] = {
        {"top", &r.top}, {"bottom", &r.bottom}, {"left", &r.left}, {"right", &r.right}};
    for (const auto& [key, side] : sides) {
        auto v = saved_number(doc, section, key, kSavedCoordinateLimit);
        // The reading limit lies above 32767, so a saturated number is still rejected here and the
        // fallback's side stays.
        if (v && *v >= 0 && *v <= 32767) {
            *side = static_cast<int>(*v);
            saved = true;
        }
    }
    return saved ? fit_place(r, area, minWidth, minHeight) : fallback;
}

PlaceRect saved_main_rect(const ProfileDocument& doc, int fallbackHeight, int fallbackWidth) {
    constexpr const char* kMain = "Quillon Main";
    constexpr std::int64_t kLimit = kSavedCoordinateLimit;
    const std::int64_t top =
        std::max<std::int64_t>(0, saved_number(doc, kMain, "top", kLimit).value_or(0));
    const std::int64_t left =
        std::max<std::int64_t>(0, saved_number(doc, kMain, "left", kLimit).value_or(0));
    std::int64_t height = saved_number(doc, kMain, "bottom", kLimit).value_or(0);
    std::int64_t width = saved_number(doc, kMain, "right", kLimit).value_or(0);
    // A size of 0 or below is no size: the default takes its place.
    height = height > 0 ? height : std::clamp<std::int64_t>(fallbackHeight, -kLimit, kLimit);
    width = width > 0 ? width : std::clamp<std::int64_t>(fallbackWidth, -kLimit, kLimit);
    // With "top" 50 and "bottom" 600, the rectangle's bottom is 650.
    return PlaceRect{static_cast<int>(top), static_cast<int>(left), static_cast<int>(top + height),
                     static_cast<int>(left + width)};
}

std::int32_t saved_story(std::string_view text) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // The limit is one above the largest 32-bit value so that -2147483648 keeps its value; a
    // positive 2147483648 is brought down to 2147483647 below.
    std::optional<std::int64_t> v = leading_number(text, kMax + 1);
    if (!v)
        return 0;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(*v, -kMax - 1, kMax));
}

}  // namespace quillon
