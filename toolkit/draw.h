#pragma once
// Drawing. All drawing goes to the current drawing target: a window's backing
// image (shown by its widget) or, inside a print job, the printer page. Draw
// operations take effect at once, inside or outside update events; during an
// update event they are clipped to the region being updated.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/types.h"

namespace quillon::tk {

enum class DrawMode { Copy, Xor };
enum class PenStyle { Solid, Hollow };
enum class BrushStyle { Solid, Hollow };

struct Pen {
    unsigned color = 0x000000;  // 0xRRGGBB
    int width = 1;
    PenStyle style = PenStyle::Solid;
};
struct Brush {
    unsigned color = 0xFFFFFF;
    BrushStyle style = BrushStyle::Solid;
};

struct FontMetrics {
    int leading = 0;
    int ascent = 0;
    int descent = 0;
};

// Makes `w` the drawing target. The pen, brush, mode, text colour and font
// belong to the target and keep their values between calls.
void set_draw_target(Win w);
Win draw_target();

void set_pen(const Pen& p);
void set_brush(const Brush& b);
void set_draw_mode(DrawMode m);
void set_text_color(unsigned rgb);
void set_font(const FontDesc& f);
FontDesc current_font();
// The point size of the desktop's default font (the application font),
// held to 6..72 points; `fallback` when the desktop names none.
int desktop_font_points(int fallback);

// Metrics and widths of the current font on the current target. Text is in
// display bytes (Windows-1252).
FontMetrics font_metrics();
int text_width(std::string_view bytes);

// Text with its left edge at x and its baseline at y.
void draw_text(int x, int y, std::string_view bytes);
// Text with its baseline at y and the left edge of byte i at lefts[i], so
// that each glyph stands where the caller's widths put it (no kerning, no
// fractional advances). Bytes without an x are not drawn.
void draw_text_placed(int y, std::string_view bytes, const std::vector<int>& lefts);
// Outline with the pen and fill with the brush; in Xor mode the brush
// inverts what it covers (a white brush inverts every pixel).
void draw_rect(const Rect& r);
void draw_line(Point from, Point to);

// A bitmap: an image in memory that can be copied to the target.
class Bitmap {
  public:
    virtual ~Bitmap() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
};
// Makes a bitmap of the given size; `pixel(x, y)` gives each pixel's colour.
std::unique_ptr<Bitmap> make_bitmap(int width, int height, unsigned (*pixel)(int x, int y));
// The same at the screens' pixel density: `pixel(x, y, scale)` gives the
// colour at device pixel (x, y), with `scale` device pixels to a bitmap
// pixel, so a pattern stays sharp on a high-density screen. Its width,
// height and the `src` of draw_bitmap stay in bitmap pixels.
std::unique_ptr<Bitmap> make_dense_bitmap(int width, int height,
                                          unsigned (*pixel)(int x, int y, int scale));
// Copies the `src` part of `b` to (x, y) of the target.
void draw_bitmap(const Bitmap& b, const Rect& src, int x, int y);
// Makes `b` the icon of the program's windows.
void set_application_icon(const Bitmap& b);
// Makes the images in `files` (one per size) the icon of the program's
// windows. False, and nothing changes, when none of them can be read.
bool set_application_icon_files(const std::vector<std::string>& files);

}  // namespace quillon::tk
