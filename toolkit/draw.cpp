/*
 * Paints text, shapes and bitmaps with QPainter on the current target, which is a window's backing
 * image or, while a job prints, the page. The setters only store values in the target's DrawState;
 * each draw operation opens a PainterScope, reads that state back through target_state() and
 * applies what it needs to the painter. Measuring uses the same font and resolution as drawing, so
 * widths match what is painted. Choose the target before setting its pen or font, because the
 * setters write to whichever target is current, and a running print job takes precedence over the
 * window.
 */
#include "toolkit/draw.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "toolkit/colours.h"
#include "toolkit/internal.h"
#include "toolkit/print_internal.h"

namespace quillon::tk {

namespace {

// Used when nothing prints and no live window is the target, so setters and measuring still work.
// Values stored here do not carry over to a window chosen later.
DrawState gNoTarget;

struct PainterScope {
    // A painter on the current target, set up with its state. Window images
    // get a painter per operation; a print job keeps one for the page.
    QPainter* painter = nullptr;
    // Engaged only for a window image; the destructor tells the window case from the print case by
    // it.
    std::optional<QPainter> own;
    Win win = nullptr;
    int dpi = screen_dpi();

    PainterScope() {
        ToolkitState& s = state();
        if (s.printing) {
            painter = print_painter();
            dpi = print_dpi();
            if (painter != nullptr) {
                // The page's painter outlives this operation, so its pen, font and mode are saved
                // here and put back by the destructor.
                painter->save();
            }
            return;
        }
        // With no live window the painter stays null and the scope tests false; callers must check
        // that before using it.
        if (!alive(s.target)) {
            return;
        }
        win = s.target;
        own.emplace(&win->image);
        painter = &*own;
        // Only the update handler's own drawing is clipped to the update
        // region, not that of events a nested loop delivers meanwhile.
        if (win->inUpdate && s.routeDepth == win->updateDepth) {
            painter->setClipRegion(win->updateClip);
        }
    }
    ~PainterScope() {
        if (painter != nullptr && !own) {
            painter->restore();
        }
        if (own) {
            // Painting has to be finished before the widget is told to show the image.
            own->end();
            win->show_image();
        }
    }
    explicit operator bool() const { return painter != nullptr; }
};

// The colour drawn for `rgb`: on a window, under the desktop's palette
// (toolkit/colours.h); exclusive-or and the printed page take it as given.
QColor color_of(unsigned rgb) {
    const DrawState& d = target_state();
    if (!state().printing && d.mode != DrawMode::Xor) {
        rgb = screen_colour(rgb);
    }
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QColor text_color_of(unsigned rgb) {
    if (target_state().mode == DrawMode::Xor) {
        return color_of(rgb);
    }
    // text_colour is told whether a job prints and decides for the page too, so screen_colour is
    // not applied on top of it.
    rgb = text_colour(rgb, state().printing);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// With exclusive-or, drawing the same shape twice brings back the pixels that were there before.
void apply_mode(QPainter& p, const DrawState& d) {
    p.setCompositionMode(d.mode == DrawMode::Xor ? QPainter::RasterOp_SourceXorDestination
                                                 : QPainter::CompositionMode_SourceOver);
}

// Must choose the same resolution as PainterScope, or measured text would differ in size from
// drawn text.
int current_dpi() {
    ToolkitState& s = state();
    return s.printing ? print_dpi() : screen_dpi();
}

}  // namespace

int screen_dpi() {
    // Qt scales by the device pixel ratio itself; what remains is the
    // desktop's logical resolution (96 unless the desktop sets another).
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi =
        screen != nullptr ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
    // A value outside 48..480 is replaced by 96, not moved to the nearest bound: 600 gives 96.
    return dpi >= 48 && dpi <= 480 ? dpi : 96;
}

int desktop_font_points(int fallback) {
    if (qApp == nullptr) {
        return fallback;
    }
    const QFont font = QApplication::font();
    double points = font.pointSizeF();
    // Qt reports a point size of -1 for a font specified in pixels. Such a size is converted: 16
    // pixels at 96 dpi is 16 * 72 / 96 = 12 points.
    if (points <= 0 && font.pixelSize() > 0) {
        points = font.pixelSize() * 72.0 / screen_dpi();
    }
    if (!(points > 0)) {
        return fallback;
    }
    return std::clamp(static_cast<int>(std::lround(points)), 6, 72);
}

// Only the high four bits of the family choose the typeface, and the fixed-pitch option overrides
// that choice with a monospace one. Generic family names are used, so the desktop decides the
// actual font.
QFont qt_font(const FontDesc& f, int dpi) {
    QFont font;
    bool fixed = (f.options & kFixedPitch) != 0;
    switch (f.family & 0xF0) {
        case kFamilyRoman:
            font.setFamilies({fixed ? QStringLiteral("monospace") : QStringLiteral("serif")});
            font.setStyleHint(fixed ? QFont::TypeWriter : QFont::Serif);
            break;
        case kFamilyModern:
            font.setFamilies({QStringLiteral("monospace")});
            font.setStyleHint(QFont::TypeWriter);
            break;
        case kFamilyScript:
            font.setFamilies({fixed ? QStringLiteral("monospace") : QStringLiteral("cursive")});
            font.setStyleHint(fixed ? QFont::TypeWriter : QFont::Cursive);
            break;
        default:
            font.setFamilies({fixed ? QStringLiteral("monospace") : QStringLiteral("sans-serif")});
            font.setStyleHint(fixed ? QFont::TypeWriter : QFont::SansSerif);
            break;
    }
    font.setFixedPitch(fixed);
    font.setBold((f.style & kStyleBold) != 0);
    font.setItalic((f.style & kStyleItalic) != 0);
    font.setUnderline((f.style & kStyleUnderline) != 0);
    font.setStrikeOut((f.style & kStyleStrikeOut) != 0);
    int points = f.pointSize > 0 ? f.pointSize : 12;
    // Set in pixels so that the result depends on the dpi passed in and not on Qt's own idea of
    // the resolution: 12 points is 16 pixels at 96 dpi and 50 at 300. The lower bound of 1 is
    // there because Qt rejects a pixel size of zero.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * dpi / 72.0))));
    return font;
}

// Returns the live record, not a copy, so the setters change it in place. The record differs once
// the target changes or a job starts, so fetch it anew for each operation.
DrawState& target_state() {
    ToolkitState& s = state();
    if (s.printing) {
        return print_draw_state();
    }
    return alive(s.target) ? s.target->draw : gNoTarget;
}

void set_draw_target(Win w) {
    // A dead window is ignored and the earlier target stays in force.
    if (alive(w)) {
        state().target = w;
    }
}

Win draw_target() {
    return alive(state().target) ? state().target : nullptr;
}

void set_pen(const Pen& p) {
    target_state().pen = p;
}
void set_brush(const Brush& b) {
    target_state().brush = b;
}
void set_draw_mode(DrawMode m) {
    target_state().mode = m;
}
void set_text_color(unsigned rgb) {
    target_state().textColor = rgb;
}
void set_font(const FontDesc& f) {
    target_state().font = f;
}
FontDesc current_font() {
    return target_state().font;
}

FontMetrics font_metrics() {
    QFontMetrics fm(qt_font(target_state().font, current_dpi()));
    // Some fonts report a negative leading; it counts as none, so line heights built from it do
    // not shrink.
    return FontMetrics{std::max(0, fm.leading()), fm.ascent(), fm.descent()};
}

int text_width(std::string_view bytes) {
    QFontMetrics fm(qt_font(target_state().font, current_dpi()));
    return fm.horizontalAdvance(to_qt(bytes));
}

void draw_text(int x, int y, std::string_view bytes) {
    PainterScope ps;
    if (!ps) {
        return;
    }
    const DrawState& d = target_state();
    QPainter& p = *ps.painter;
    apply_mode(p, d);
    p.setFont(qt_font(d.font, ps.dpi));
    p.setPen(text_color_of(d.textColor));
    p.drawText(QPoint(x, y), to_qt(bytes));
}

void draw_text_placed(int y, std::string_view bytes, const std::vector<int>& lefts) {
    // If the lengths differ, the shorter one wins; the bytes left without a position are dropped.
    const std::size_t n = std::min(bytes.size(), lefts.size());
    if (n == 0) {
        return;
    }
    PainterScope ps;
    if (!ps) {
        return;
    }
    const DrawState& d = target_state();
    QPainter& p = *ps.painter;
    apply_mode(p, d);
    const QFont font = qt_font(d.font, ps.dpi);
    p.setFont(font);
    p.setPen(text_color_of(d.textColor));
    // Every display byte is one UTF-16 unit.
    const QString text = to_qt(bytes.substr(0, n));
    // Positions are matched to characters by index, so when the counts differ they cannot be used.
    // The whole text is then drawn from the first position with Qt's own spacing.
    if (text.size() != static_cast<qsizetype>(n)) {
        p.drawText(QPoint(lefts[0], y), text);
        return;
    }
    // One glyph run with the positions given; a glyph the font lacks (which
    // Qt would take from a fallback font) is drawn on its own.
    const QRawFont raw = QRawFont::fromFont(font);
    QList<quint32> glyphs;
    if (raw.isValid()) {
        glyphs = raw.glyphIndexesForString(text);
    }
    QList<quint32> runGlyphs;
    QList<QPointF> positions;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QPointF at(lefts[static_cast<std::size_t>(i)], y);
        // Index 0 is the font's missing glyph. An invalid raw font leaves the list empty, so every
        // visible character then goes through drawText one by one.
        if (i < glyphs.size() && glyphs[i] != 0) {
            runGlyphs.push_back(glyphs[i]);
            positions.push_back(at);
        } else if (!text[i].isSpace()) {
            p.drawText(at, QString(text[i]));
        }
    }
    if (!runGlyphs.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(runGlyphs);
        run.setPositions(positions);
        // A glyph run does not take these lines from the painter's font, so they are passed on
        // explicitly.
        run.setUnderline(font.underline());
        run.setStrikeOut(font.strikeOut());
        // The positions are already in target coordinates, hence the zero origin.
        p.drawGlyphRun(QPointF(0, 0), run);
    }
}

void draw_rect(const Rect& r) {
    if (r.width() <= 0 || r.height() <= 0) {
        return;
    }
    PainterScope ps;
    if (!ps) {
        return;
    }
    const DrawState& d = target_state();
    QPainter& p = *ps.painter;
    apply_mode(p, d);
    p.setRenderHint(QPainter::Antialiasing, false);
    // A hollow pen has no width, so the brush then fills the whole rectangle.
    int pw = d.pen.style == PenStyle::Solid ? std::max(1, d.pen.width) : 0;
    QRect full(r.left, r.top, r.width(), r.height());
    if (d.brush.style == BrushStyle::Solid) {
        // The fill stays inside the frame, so exclusive-or does not hit the frame's pixels a
        // second time. A 10 by 10 rectangle with a pen of 1 fills 8 by 8; one only 2 wide has no
        // inside and is not filled.
        QRect inner = full.adjusted(pw, pw, -pw, -pw);
        if (inner.isValid()) {
            p.fillRect(inner, color_of(d.brush.color));
        }
    }
    if (pw > 0) {
        QColor c = color_of(d.pen.color);
        // The frame as four bands, so that exclusive-or touches each pixel once.
        p.fillRect(QRect(full.left(), full.top(), full.width(), pw), c);
        // QRect's bottom() is the last row inside, hence the + 1: for top 0, height 10 and pen 2
        // it is 9, and the band covers rows 8 and 9.
        p.fillRect(QRect(full.left(), full.bottom() - pw + 1, full.width(), pw), c);
        // The side bands run between the top and bottom ones and leave the corners to them: at
        // height 10 and pen 2 they take the 6 rows from row 2.
        if (full.height() > 2 * pw) {
            p.fillRect(QRect(full.left(), full.top() + pw, pw, full.height() - 2 * pw), c);
            p.fillRect(QRect(full.right() - pw + 1, full.top() + pw, pw, full.height() - 2 * pw),
                       c);
        }
    }
}

void draw_line(Point from, Point to) {
    PainterScope ps;
    if (!ps) {
        return;
    }
    const DrawState& d = target_state();
    if (d.pen.style != PenStyle::Solid) {
        return;
    }
    QPainter& p = *ps.painter;
    apply_mode(p, d);
    QPen pen(color_of(d.pen.color));
    pen.setWidth(std::max(1, d.pen.width));
    // Qt's default square cap would extend a wide line past both end points by half its width.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(QPoint(from.h, from.v), QPoint(to.h, to.v));
}

namespace {
// The one kind of Bitmap the makers here return. The icon and drawing functions cast to it without
// a check, so they must be given a bitmap from those makers.
class ImageBitmap : public Bitmap {
  public:
    explicit ImageBitmap(QImage img) : image(std::move(img)) {}
    // Divides by the pixel ratio, so a dense image 16 pixels wide at ratio 2 reports 8.
    int width() const override { return image.deviceIndependentSize().toSize().width(); }
    int height() const override { return image.deviceIndependentSize().toSize().height(); }
    QImage image;
};
}  // namespace

std::unique_ptr<Bitmap> make_bitmap(int width, int height, unsigned (*pixel)(int x, int y)) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            img.setPixel(x, y, 0xFF000000u | (pixel(x, y) & 0xFFFFFF));
        }
    }
    return std::make_unique<ImageBitmap>(std::move(img));
}

std::unique_ptr<Bitmap> make_dense_bitmap(int width, int height,
                                          unsigned (*pixel)(int x, int y, int scale)) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    // Rounded up to a whole number, so the image is never coarser than the densest screen: at
    // ratio 1.5 an 8 by 8 bitmap becomes 16 by 16 device pixels. The application object must
    // already exist.
    const int scale = std::max(1, static_cast<int>(std::ceil(qGuiApp->devicePixelRatio())));
    QImage img(width * scale, height * scale, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            img.setPixel(x, y, 0xFF000000u | (pixel(x, y, scale) & 0xFFFFFF));
        }
    }
    // From here on Qt treats the image as its bitmap size, which width(), height() and draw_bitmap
    // rely on.
    img.setDevicePixelRatio(scale);
    return std::make_unique<ImageBitmap>(std::move(img));
}

void set_application_icon(const Bitmap& b) {
    QApplication::setWindowIcon(
        QIcon(QPixmap::fromImage(static_cast<const ImageBitmap&>(b).image)));
}

bool set_application_icon_files(const std::vector<std::string>& files) {
    QIcon icon;
    // Unreadable files are skipped; one readable image is enough to replace the icon.
    for (const std::string& f : files) {
        QPixmap p;
        if (p.load(QString::fromStdString(f))) {
            icon.addPixmap(p);
        }
    }
    if (icon.isNull()) {
        return false;
    }
    QApplication::setWindowIcon(icon);
    return true;
}

// The stored draw mode is not applied, so a window gets a plain copy even while its mode is Xor.
void draw_bitmap(const Bitmap& b, const Rect& src, int x, int y) {
    PainterScope ps;
    if (!ps) {
        return;
    }
    const auto& img = static_cast<const ImageBitmap&>(b).image;
    const qreal ratio = img.devicePixelRatio();
    // Qt wants the source rectangle in image pixels while `src` is in bitmap pixels: at ratio 2,
    // left 4 and width 8 become 8 and 16.
    ps.painter->drawImage(
        QPointF(x, y), img,
        QRectF(src.left * ratio, src.top * ratio, src.width() * ratio, src.height() * ratio));
}

}  // namespace quillon::tk
