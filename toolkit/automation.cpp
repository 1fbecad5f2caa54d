/*
 * Feeds synthetic keyboard and mouse input to Qt's widgets and reads back window geometry and
 * pixels, so that a script can drive the program. Keys go through press_release, which looks up
 * the receiving widget afresh for each key; mouse events are built in send_mouse from a window and
 * a client position. Both send their events synchronously, so the handlers have run by the time
 * the call returns, while schedule puts work off to the event loop. The functions that take a
 * window test alive first and return a neutral result for a dead one.
 */
#include "toolkit/automation.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>

#include <cmath>

#include "bookdata/codepage.h"
#include "toolkit/internal.h"
#include "toolkit/keys.h"

namespace quillon::tk {

// The application object is the timer's context, so a pending fn is dropped, not run, once that
// object is gone.
void schedule(int ms, std::function<void()> fn) {
    QTimer::singleShot(ms, qApp, std::move(fn));
}

namespace {

QWidget* key_target() {
    // A modal dialog on top has the keyboard, also where the platform has
    // not activated it.
    if (QWidget* m = QApplication::activeModalWidget(); m != nullptr && m->focusWidget()) {
        return m->focusWidget();
    }
    // Outside that case the normal focus widget comes first, then the modal dialog itself, then
    // the active window; the workspace is the last resort.
    if (QWidget* w = QApplication::focusWidget()) {
        return w;
    }
    if (QWidget* w = QApplication::activeModalWidget()) {
        return w;
    }
    if (QWidget* w = QApplication::activeWindow()) {
        return w;
    }
    // Null without a main window; press_release then drops the key.
    return state().mainWindow != nullptr ? state().workspace->viewport() : nullptr;
}

void press_release(int qtKey, Qt::KeyboardModifiers mods, const QString& text) {
    QWidget* target = key_target();
    if (target == nullptr) {
        return;
    }
    // The press runs handlers at once, and they may destroy the target. The guard turns null in
    // that case, and the release goes to whichever widget has the keyboard by then.
    QPointer<QWidget> guard(target);
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
    QCoreApplication::sendEvent(target, &press);
    QWidget* releaseTarget = guard ? target : key_target();
    if (releaseTarget != nullptr) {
        QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
        QCoreApplication::sendEvent(releaseTarget, &release);
    }
}

}  // namespace

void send_key(int vk, bool shift, bool control, bool alt) {
    int qtKey = qt_key_of_virtual(vk);
    // Qt reports Shift+Tab as a key of its own, and moving the focus backwards depends on it.
    if (vk == kVkTab && shift) {
        qtKey = Qt::Key_Backtab;
    }
    Qt::KeyboardModifiers mods;
    if (shift) {
        mods |= Qt::ShiftModifier;
    }
    if (control) {
        mods |= Qt::ControlModifier;
    }
    if (alt) {
        mods |= Qt::AltModifier;
    }
    // Qt's edit fields insert the event's text, not its key number, so the text has to match the
    // key and modifiers.
    QString text;
    switch (vk) {
        case kVkReturn:
            text = QStringLiteral("\r");
            break;
        case kVkTab:
            text = shift ? QString() : QStringLiteral("\t");
            break;
        case kVkEscape:
            text = QString(QChar(27));
            break;
        case kVkBack:
            text = QStringLiteral("\b");
            break;
        case kVkSpace:
            text = QStringLiteral(" ");
            break;
        default:
            // For letters and digits the virtual-key number is the ASCII code. Control with a
            // letter gives a control character: C is 67, and 67 - 65 + 1 = 3. Control with a
            // digit, or Alt alone, gives no text. Shift changes letters only, so Shift+1 still
            // carries "1".
            if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
                QChar c(static_cast<char16_t>(vk));
                if (control) {
                    text =
                        vk >= 'A' ? QString(QChar(static_cast<char16_t>(vk - 'A' + 1))) : QString();
                } else if (!alt) {
                    text = vk >= 'A' && !shift ? QString(c.toLower()) : QString(c);
                }
            }
            break;
    }
    press_release(qtKey, mods, text);
}

void type_text(const std::string& utf8) {
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // The loop relies on next_utf8 to move pos past the character it decodes.
        char32_t c = next_utf8(utf8, pos);
        QString text = QString::fromUcs4(&c, 1);
        // Characters outside ASCII keep this key and are carried by their text alone.
        int qtKey = Qt::Key_unknown;
        Qt::KeyboardModifiers mods;
        if (c < 0x80) {
            char ch = static_cast<char>(c);
            int vk = virtual_key_of_name(std::string(1, ch));
            if (vk != 0) {
                qtKey = qt_key_of_virtual(vk);
            } else if (ch == ' ') {
                qtKey = Qt::Key_Space;
            } else {
                qtKey = static_cast<int>(c);  // Qt's keys for ASCII symbols are their codes
            }
            // Only capitals get the Shift modifier; a symbol such as '!' is sent without it, since
            // its text already says what was typed.
            if (ch >= 'A' && ch <= 'Z') {
                mods |= Qt::ShiftModifier;
            }
        }
        press_release(qtKey, mods, text);
    }
}

// Returns false only for a dead window. If a handler destroys the target halfway, the remaining
// events are skipped and the result is still true.
bool send_mouse(Win w, MouseAction action, int x, int y, bool shift, bool control) {
    if (!alive(w)) {
        return false;
    }
    QWidget* surface = w->surface;
    QPoint local(x, y);
    QWidget* target = surface;
    if (action == MouseAction::Click || action == MouseAction::DoubleClick ||
        action == MouseAction::Press) {
        // A press goes to the child under the point, with the point converted to the child's own
        // coordinates. Where there is no child, the surface itself gets it.
        if (QWidget* child = surface->childAt(local)) {
            target = child;
            local = child->mapFrom(surface, local);
        }
    } else if (QWidget* grabber = QWidget::mouseGrabber()) {
        // During a drag the widget that holds the mouse grab gets moves and releases wherever the
        // point is. Without a grabber they go to the surface, not to a child.
        local = grabber->mapFrom(surface, local);
        target = grabber;
    }
    QPointer<QWidget> guard(target);
    QPoint global = target->mapToGlobal(local);
    Qt::KeyboardModifiers mods;
    if (shift) {
        mods |= Qt::ShiftModifier;
    }
    if (control) {
        mods |= Qt::ControlModifier;
    }
    // Here button is the one that changed and buttons are those still down afterwards, which is
    // why a release passes NoButton for the second.
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
        if (guard.isNull()) {
            return;
        }
        QMouseEvent e(type, QPointF(local), QPointF(global), button, buttons, mods);
        QApplication::sendEvent(target, &e);
    };
    // Qt gives the focus on a press only for real input; a press sent here
    // does the same as a real one.
    if (action == MouseAction::Click || action == MouseAction::DoubleClick ||
        action == MouseAction::Press) {
        QWidget* f = target;
        // Climbs to the nearest ancestor that accepts focus by clicking, but not beyond the
        // window. The test is repeated below because the loop may also end at a window that does
        // not accept it.
        while (f != nullptr && (f->focusPolicy() & Qt::ClickFocus) == 0 && !f->isWindow()) {
            f = f->parentWidget();
        }
        if (f != nullptr && (f->focusPolicy() & Qt::ClickFocus) != 0) {
            f->setFocus(Qt::MouseFocusReason);
        }
    }
    switch (action) {
        case MouseAction::Click:
            send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
            break;
        // Qt's order for a real double click: the second press arrives as a DblClick event instead
        // of a press.
        case MouseAction::DoubleClick:
            send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
            send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
            break;
        case MouseAction::Press:
            send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
            break;
        case MouseAction::Move:
            // No button changes in a move; the held button comes from the toolkit's state, so that
            // handlers can tell a drag from a plain move.
            send(QEvent::MouseMove, Qt::NoButton,
                 state().buttonHeld ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons());
            break;
        case MouseAction::Release:
            send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
            break;
    }
    return true;
}

bool resize_client(Win w, int width, int height) {
    ToolkitState& s = state();
    if (!alive(w) || width < 0 || height < 0) {
        return false;
    }
    if (w->kind == WindowKind::Main) {
        // What surrounds the client area is measured and added to the wanted size. With a window
        // of 1024 by 720 around a viewport of 1020 by 690, asking for 800 by 600 resizes the
        // window to 804 by 630.
        QSize delta = s.mainWindow->size() - s.workspace->viewport()->size();
        s.mainWindow->resize(delta + QSize(width, height));
        return true;
    }
    QWidget* outer = w->sub != nullptr ? static_cast<QWidget*>(w->sub) : w->frame;
    QSize delta = outer->size() - w->surface->size();
    QRect r = outer->geometry();
    r.setSize(delta + QSize(width, height));
    // Rect takes top, left, bottom, right. The top left corner stays where it is, and only the
    // size changes.
    Rect rect{r.top(), r.left(), r.top() + r.height(), r.left() + r.width()};
    move_window(w, rect);
    return true;
}

bool save_shot(Win w, const std::string& file) {
    ToolkitState& s = state();
    if (!alive(w)) {
        return false;
    }
    QWidget* widget = w->kind == WindowKind::Main ? static_cast<QWidget*>(s.mainWindow)
                      : w->sub != nullptr         ? static_cast<QWidget*>(w->sub)
                                                  : w->frame;
    // grab renders the widget itself, so windows covering it do not show up in the picture. The
    // result is false when the file cannot be written.
    return widget->grab().save(QString::fromStdString(file), "PNG");
}

bool save_dialog_shot(const std::string& file) {
    QWidget* d = topmost_dialog_widget();
    if (d == nullptr) {
        return false;
    }
    return d->grab().save(QString::fromStdString(file), "PNG");
}

// Returns 0 for a dead window or a point outside the client area, which looks the same as a black
// pixel.
unsigned pixel(Win w, int x, int y) {
    if (!alive(w) || !w->client_rect().contains(x, y)) {
        return 0;
    }
    // The image is stored in device pixels, the arguments are logical ones: at a ratio of 1.5 the
    // point (10, 4) is read at (15, 6). The mask drops the alpha byte.
    const qreal ratio = w->image.devicePixelRatio();
    QPoint at = (QPointF(x, y) * ratio).toPoint();
    return w->image.pixel(at.x(), at.y()) & 0xFFFFFF;
}

Rect rect_in_main(Win w) {
    ToolkitState& s = state();
    if (!alive(w)) {
        return {};
    }
    if (w->kind == WindowKind::Main) {
        QSize size = s.workspace->viewport()->size();
        return Rect{0, 0, size.height(), size.width()};
    }
    QWidget* outer = w->sub != nullptr ? static_cast<QWidget*>(w->sub) : w->frame;
    // mapTo works only towards an ancestor, so the corner goes to the main window first and from
    // there into the viewport.
    QPoint topLeft = outer->mapTo(s.mainWindow, QPoint(0, 0));
    topLeft = s.workspace->viewport()->mapFrom(s.mainWindow, topLeft);
    return Rect{topLeft.y(), topLeft.x(), topLeft.y() + outer->height(),
                topLeft.x() + outer->width()};
}

Rect rect_on_screen(Win w) {
    ToolkitState& s = state();
    if (!alive(w)) {
        return {};
    }
    QWidget* outer = w->kind == WindowKind::Main ? s.workspace->viewport()
                     : w->sub != nullptr         ? static_cast<QWidget*>(w->sub)
                                                 : w->frame;
    const qreal ratio = outer->devicePixelRatioF();
    QPoint topLeft = outer->mapToGlobal(QPoint(0, 0));
    // Each edge is scaled and rounded by itself, so windows that touch in logical units still
    // touch in pixels. At 1.25 a left edge of 10 and a width of 101 give 13 and 139.
    auto px = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
    return Rect{px(topLeft.y()), px(topLeft.x()), px(topLeft.y() + outer->height()),
                px(topLeft.x() + outer->width())};
}

std::string window_state(Win w) {
    if (!alive(w) || w->sub == nullptr) {
        return "normal";
    }
    Qt::WindowStates st = w->sub->windowState();
    // Qt can keep both bits set for a window minimized from the maximized state, so minimized is
    // tested first.
    return (st & Qt::WindowMinimized) != 0   ? "minimized"
           : (st & Qt::WindowMaximized) != 0 ? "maximized"
                                             : "normal";
}

}  // namespace quillon::tk
