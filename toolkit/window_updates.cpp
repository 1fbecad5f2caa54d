// Update events, scrolling pixels and scroll bars.
#include "toolkit/window.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

#include "toolkit/internal.h"

namespace quillon::tk {

// --- updates ------------------------------------------------------------------------------

void post_update(Win w) {
    // The flag folds repeated invalidations into one queued event; deliver_pending_update clears
    // it.
    if (!alive(w) || w->updatePosted) {
        return;
    }
    w->updatePosted = true;
    QCoreApplication::postEvent(w, new QEvent(static_cast<QEvent::Type>(kUpdateEventType)));
}

void deliver_pending_update(Win w) {
    ToolkitState& s = state();
    if (!alive(w)) {
        return;
    }
    // Cleared even when the update is held back, so that a later invalidation can post a fresh
    // event. The invalid region itself is left untouched in that case.
    w->updatePosted = false;
    if (w->invalid.isEmpty() || !s.started || s.polling || s.printing || w->inUpdate) {
        return;  // kept for later: start-up, a key poll, a print job or an update in progress
    }
    w->inUpdate = true;
    w->updateDepth = s.routeDepth + 1;
    // The region is taken over and emptied before the event is routed, so whatever the handler
    // invalidates gathers in a fresh region and is posted again below instead of being lost.
    w->updateClip = w->invalid;
    w->invalid = QRegion();
    Event e;
    e.type = kUpdate;
    route(w, e);
    // The handler may have destroyed the window, so nothing of it is touched before this test.
    if (alive(w)) {
        w->inUpdate = false;
        w->updateClip = QRegion();
        w->show_image();
        if (!w->invalid.isEmpty()) {
            post_update(w);  // invalidated again while it painted
        }
    }
}

void invalidate(Win w) {
    if (!alive(w)) {
        return;
    }
    w->invalid += w->client_rect();
    post_update(w);
}

void invalidate_rect(Win w, const Rect& r) {
    if (!alive(w)) {
        return;
    }
    // A rectangle wholly outside the client area adds nothing to the region; if nothing else is
    // invalid, delivery ends without an update event.
    w->invalid += to_qrect(r).intersected(w->client_rect());
    post_update(w);
}

void update_now(Win w) {
    if (alive(w) && !w->invalid.isEmpty()) {
        deliver_pending_update(w);
    }
}

void show_drawing_now(Win w) {
    if (alive(w) && w->surface->isVisible()) {
        // repaint() paints before it returns, whereas update() would wait for the event loop.
        w->surface->repaint();
    }
}

void scroll_rect(Win w, const Rect& r, int dv, int dh) {
    if (!alive(w)) {
        return;
    }
    QRect area = to_qrect(r).intersected(w->client_rect());
    if (area.isEmpty() || (dv == 0 && dh == 0)) {
        return;
    }
    // The copy is taken in the image's own pixels, so a high-density image
    // moves without losing sharpness.
    const qreal ratio = w->image.devicePixelRatio();
    // Source and target overlap in the same image, so the pixels are copied out before any are
    // drawn.
    QImage copy = w->image.copy(
        QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toAlignedRect());
    copy.setDevicePixelRatio(ratio);
    {
        // The inner block ends the painter before show_image uses the image.
        QPainter p(&w->image);
        p.setClipRect(area);
        p.drawImage(QPointF(area.topLeft() + QPoint(dh, dv)), copy);
    }
    QRegion moved = QRegion(area.translated(dh, dv)).intersected(area);
    QRegion pending = w->invalid.intersected(area).translated(dh, dv).intersected(area);
    // With an area of rows 0 to 99 and dv of -10, moved is rows 0 to 89, so rows 90 to 99 become
    // invalid. Parts still waiting to be painted travel with their pixels: rows 50 to 59 become 40
    // to 49. Invalid parts outside the area stay where they are.
    w->invalid = (w->invalid - QRegion(area)) + pending + (QRegion(area) - moved);
    w->show_image();
    if (!w->invalid.isEmpty()) {
        post_update(w);
        update_now(w);
    }
}

// --- scroll bars --------------------------------------------------------------------------

namespace {
QScrollBar* bar_of(Win w, bool vertical) {
    if (!alive(w)) {
        return nullptr;
    }
    return vertical ? w->vbar : w->hbar;
}
}  // namespace

void set_scroll_range(Win w, bool vertical, int min, int max) {
    if (QScrollBar* b = bar_of(w, vertical)) {
        // Blocks the bar's signals for a change the program makes itself; a new range can also
        // shift the value.
        QSignalBlocker block(b);
        // A maximum below the minimum collapses the range: 5 and 3 give 5 to 5.
        b->setRange(min, std::max(min, max));
    }
}

void set_scroll_position(Win w, bool vertical, int pos) {
    if (QScrollBar* b = bar_of(w, vertical)) {
        QSignalBlocker block(b);
        // Qt clamps the value to the current range, so a new range has to be set before a position
        // that depends on it.
        b->setValue(pos);
    }
}

int scroll_position(Win w, bool vertical) {
    QScrollBar* b = bar_of(w, vertical);
    return b != nullptr ? b->value() : 0;
}

void scroll_range(Win w, bool vertical, int& min, int& max) {
    QScrollBar* b = bar_of(w, vertical);
    min = b != nullptr ? b->minimum() : 0;
    max = b != nullptr ? b->maximum() : 0;
}

// Only routes the event: the bar does not move, and the window need not have one.
void send_scroll(Win w, bool vertical, int action, int position) {
    if (!alive(w)) {
        return;
    }
    Event e;
    e.type = vertical ? kVScroll : kHScroll;
    e.scrollAction = action;
    e.scrollPosition = position;
    route(w, e);
}

}  // namespace quillon::tk
