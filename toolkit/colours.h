#pragma once
// Colours as drawn on the screen. Under a palette whose base is white (the
// ordinary light desktop) a window's colours are drawn as given. Under
// another palette (a high-contrast or dark desktop theme) the drawn areas
// follow it: white is
// the palette's base, the face grey its window colour, black its text, and
// the meaning colours (red, blue, magenta) become shades of their hue that
// keep at least 4.5:1 against the base. Printing never follows the palette.
// Text in a meaning colour keeps 4.5:1 against what it is drawn on under
// every palette and on paper: pure red (4.0:1 on white) and magenta (3.1:1)
// are drawn as darker shades of their hue.

namespace quillon::tk {

// WCAG contrast ratio of two colours (0xRRGGBB), 1 to 21.
double contrast_ratio(unsigned a, unsigned b);
// The shade of `rgb`'s hue nearest to it with at least `ratio` contrast
// against `background`: darker on a light background, lighter on a dark one.
unsigned shade_for_contrast(unsigned rgb, unsigned background, double ratio);
// What `rgb` is drawn as on the screen under the application's palette.
unsigned screen_colour(unsigned rgb);
// What text in `rgb` is drawn as: on the screen, or on white paper.
unsigned text_colour(unsigned rgb, bool printing);

}  // namespace quillon::tk
