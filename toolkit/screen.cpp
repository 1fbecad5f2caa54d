#include "toolkit/screen.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include "toolkit/internal.h"

namespace quillon::tk {

Rect screen_area_at(Point at) {
    QScreen* screen = QGuiApplication::screenAt(QPoint(at.h, at.v));
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return {};
    }
    QRect area = screen->availableGeometry();
    // outer_rect reports the main window without its frame; the frame's
    // widths are known once the window manager has framed the window.
    if (QWidget* main = state().mainWindow; main != nullptr && main->isVisible()) {
        const QRect frame = main->frameGeometry();
        const QRect inner = main->geometry();
        area = area.marginsRemoved(QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                                            frame.right() - inner.right(),
                                            frame.bottom() - inner.bottom()));
    }
    return Rect{area.top(), area.left(), area.top() + area.height(), area.left() + area.width()};
}

}  // namespace quillon::tk
