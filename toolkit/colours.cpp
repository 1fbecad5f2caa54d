/*
 * Decides which colour is drawn for a colour the program asks for. screen_colour translates
 * through the palette, and shade_for_contrast searches for a readable shade by bisection over
 * contrast_ratio. text_colour uses both, since the shade depends on the background the text will
 * have.
 */
#include "toolkit/colours.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace quillon::tk {

namespace {

// Turns one sRGB channel, 0 to 255, into linear light from 0 to 1.
double channel(unsigned c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(unsigned rgb) {
    return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) +
           0.0722 * channel(rgb & 0xFF);
}

// At t = 0 the result is rgb, at t = 1 it is toward; 0xFF mixed halfway to 0 is 127.5, rounded to
// 128.
unsigned mix(unsigned rgb, unsigned toward, double t) {
    unsigned out = 0;
    for (int shift : {16, 8, 0}) {
        const double a = (rgb >> shift) & 0xFF;
        const double b = (toward >> shift) & 0xFF;
        const auto v = static_cast<unsigned>(std::lround(a + (b - a) * t));
        out |= std::min(v, 255u) << shift;
    }
    return out;
}

unsigned rgb_of(const QColor& c) {
    return c.rgb() & 0xFFFFFF;
}

}  // namespace

double contrast_ratio(unsigned a, unsigned b) {
    double la = luminance(a);
    double lb = luminance(b);
    if (la < lb) {
        std::swap(la, lb);
    }
    // The lighter colour is on top, so argument order does not matter; white and black give 1.05 /
    // 0.05 = 21.
    return (la + 0.05) / (lb + 0.05);
}

unsigned shade_for_contrast(unsigned rgb, unsigned background, double ratio) {
    if (contrast_ratio(rgb, background) >= ratio) {
        return rgb;
    }
    // At luminance 0.18 black and white both reach about 4.6, so a ratio of 4.5 is attainable on
    // every background.
    const unsigned toward = luminance(background) > 0.18 ? 0x000000 : 0xFFFFFF;
    // The least mix toward black (or white) that reaches the ratio.
    double lo = 0.0;
    double hi = 1.0;
    for (int i = 0; i < 20; ++i) {
        const double mid = (lo + hi) / 2;
        if (contrast_ratio(mix(rgb, toward, mid), background) >= ratio) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    // hi is the end that met the ratio; it stays at 1, pure black or white, if no mix did.
    return mix(rgb, toward, hi);
}

unsigned screen_colour(unsigned rgb) {
    if (qApp == nullptr) {
        return rgb;
    }
    const QPalette pal = QApplication::palette();
    const unsigned base = rgb_of(pal.color(QPalette::Base));
    if (base == 0xFFFFFF) {
        return rgb;  // a light palette: as the window gives it
    }
    const unsigned text = rgb_of(pal.color(QPalette::Text));
    switch (rgb) {
        case 0xFFFFFF:
            return base;
        case 0x000000:
            return text;
        case 0xC0C0C0:
            return rgb_of(pal.color(QPalette::Window));
        case 0xFF0000:
        case 0x0000FF:
        case 0xFF00FF:
            return shade_for_contrast(rgb, base, 4.5);
        default:
            return rgb;
    }
}

unsigned text_colour(unsigned rgb, bool printing) {
    switch (rgb) {
        case 0xFF0000:
        case 0x0000FF:
        case 0xFF00FF:
            return shade_for_contrast(rgb, printing ? 0xFFFFFF : screen_colour(0xFFFFFF), 4.5);
        default:
            return printing ? rgb : screen_colour(rgb);
    }
}

}  // namespace quillon::tk
