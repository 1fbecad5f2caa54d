#pragma once
// Window places and positions read back from velmor.ini, made safe to use.
// The file may be hand-edited, stale (another screen, a shorter edition of a
// book) or damaged, so every number read here is bounded before any
// arithmetic, and every rectangle is fitted to the area it must show in.

#include <cstdint>
#include <optional>
#include <string_view>

#include "shell/core/private_profile.h"

namespace quillon {

// Saved coordinates beyond this are taken as this; no screen is that large
// and every sum of two such values fits an int.
inline constexpr int kSavedCoordinateLimit = 1 << 20;

// A rectangle (top, left, bottom, right), bottom and right exclusive.
struct PlaceRect {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    bool operator==(const PlaceRect&) const = default;
};

// The key's leading decimal integer (optional sign) saturated to
// `[-limit, limit]`; none when the key is missing or its value does not
// start with a number ("abc", "", "-").
std::optional<std::int64_t> saved_number(const ProfileDocument& doc, std::string_view section,
                                         std::string_view key, std::int64_t limit);

// `r` made to fit `area`: width and height at least `minWidth` and
// `minHeight` (or the area's, when it is smaller) and at most the area's,
// then moved the least distance that puts it inside the area, so its title
// bar can be reached. Never overflows, whatever `r` holds.
PlaceRect fit_place(const PlaceRect& r, const PlaceRect& area, int minWidth, int minHeight);

// A document window's saved place: the sides saved in `section` ("top",
// "left", "bottom", "right", each from 0 to 32767) replace those of
// `fallback`. When the section has at least one such side the result is
// fitted to `area` with fit_place; otherwise `fallback` is returned as it
// is. Values that are not numbers count as missing.
PlaceRect saved_document_place(const ProfileDocument& doc, std::string_view section,
                               const PlaceRect& fallback, const PlaceRect& area, int minWidth,
                               int minHeight);

// The main window's saved place as the file gives it, each value bounded by
// kSavedCoordinateLimit: "Quillon Main" "top" and "left" raised to 0 when
// negative or missing; "bottom" the height and "right" the width, used when
// above 0, else `fallbackHeight` and `fallbackWidth`. Fit it with fit_place to
// the screen it is on before use.
PlaceRect saved_main_rect(const ProfileDocument& doc, int fallbackHeight, int fallbackWidth);

// A saved headword position ("Story") as an entry number: its decimal value
// saturated to 32 bits, 0 when empty or not a number.
std::int32_t saved_story(std::string_view text);

}  // namespace quillon
