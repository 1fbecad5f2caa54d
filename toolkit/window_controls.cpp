// Push buttons, mouse capture, cursors and the caret.
#include "toolkit/window.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

#include "toolkit/internal.h"

namespace quillon::tk {

// --- controls -----------------------------------------------------------------------------

bool create_button(Win w, int id, const Rect& rect, const std::string& caption) {
    // An id is unique within its window, because the buttons map is keyed by it; a second create
    // with the same id fails and leaves the first button as it was.
    if (!alive(w) || w->buttons.count(id) != 0) {
        return false;
    }
    // A caption without a mnemonic takes its first letter; the toolkit's key
    // handling presses the button (toolkit/keyboard_paths.cpp), only from the
    // window it belongs to, so Qt's own window-wide shortcut is dropped.
    QString text = to_qt(caption);
    // "OK" becomes "&OK", while a caption that has an ampersand anywhere is kept as given. An
    // empty caption stays empty.
    if (!text.contains(QLatin1Char('&')) && !text.isEmpty()) {
        text.prepend(QLatin1Char('&'));
    }
    auto* b = new QPushButton(text, w->surface);
    // Has to follow the setting of the text, since Qt derives a shortcut from the mnemonic
    // whenever a button's text is set.
    b->setShortcut(QKeySequence());
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(to_qrect(rect));
    b->show();
    // The lambda holds only the raw handle, so it tests that the window is still alive before it
    // builds the event.
    QObject::connect(b, &QPushButton::clicked, b, [w, id] {
        if (!alive(w)) {
            return;
        }
        Event e;
        e.type = kControl;
        e.controlData.id = id;
        e.controlData.kind = kPushButton;
        e.controlData.window = w;
        route(w, e);
    });
    w->buttons[id] = b;
    return true;
}

void move_control(Win w, int id, const Rect& rect) {
    if (alive(w) && w->buttons.count(id)) {
        w->buttons[id]->setGeometry(to_qrect(rect));
    }
}

void enable_control(Win w, int id, bool enable) {
    if (alive(w) && w->buttons.count(id)) {
        w->buttons[id]->setEnabled(enable);
    }
}

bool control_enabled(Win w, int id) {
    return alive(w) && w->buttons.count(id) && w->buttons[id]->isEnabled();
}

// Captions are compared without ampersands but with case, so "Save" finds "&Save". Disabled
// matches are passed over and the search goes on.
bool push_button(Win w, const std::string& caption) {
    if (!alive(w)) {
        return false;
    }
    QString wanted = to_qt(caption).remove(QLatin1Char('&'));
    for (auto& [id, b] : w->buttons) {
        if (b->text().remove(QLatin1Char('&')) == wanted && b->isEnabled()) {
            // click() runs the connected handler before it returns, and that handler may remove
            // buttons or destroy the window. Returning at once keeps the loop from using the map
            // afterwards.
            b->click();
            return true;
        }
    }
    return false;
}

// --- mouse, cursor, caret ----------------------------------------------------------------

void capture_mouse(Win w) {
    ToolkitState& s = state();
    if (!alive(w)) {
        return;
    }
    s.capture = w;
    // One timer serves all captures: its handler reads the capture window from the state on each
    // tick, so a new capture needs no new connection.
    if (s.captureTimer == nullptr) {
        s.captureTimer = new QTimer(s.mainWindow);
        s.captureTimer->setInterval(50);
        QObject::connect(s.captureTimer, &QTimer::timeout, s.captureTimer, [] {
            ToolkitState& st = state();
            // A skipped tick leaves the timer running, so the repeated moves resume once the
            // button is held and printing or polling has ended.
            if (!alive(st.capture) || !st.buttonHeld || st.printing || st.polling) {
                return;
            }
            Event e;
            e.type = kMouseMove;
            // Point takes the vertical coordinate first.
            e.where = Point{st.lastMouse.y(), st.lastMouse.x()};
            e.shift = (st.lastModifiers & Qt::ShiftModifier) != 0;
            e.control = (st.lastModifiers & Qt::ControlModifier) != 0;
            e.button = st.heldButton;
            route(st.capture, e);
        });
    }
    s.captureTimer->start();
}

void release_mouse() {
    ToolkitState& s = state();
    s.capture = nullptr;
    if (s.captureTimer != nullptr) {
        // The timer is stopped but kept for the next capture.
        s.captureTimer->stop();
    }
}

Win mouse_capture() {
    return alive(state().capture) ? state().capture : nullptr;
}

void set_cursor(Win w, Cursor c) {
    if (!alive(w)) {
        return;
    }
    Qt::CursorShape shape = c == Cursor::IBeam  ? Qt::IBeamCursor
                            : c == Cursor::Wait ? Qt::WaitCursor
                                                : Qt::ArrowCursor;
    w->surface->setCursor(shape);
}

namespace {

// The caret blinks at the desktop's cursor flash rate; every placement shows
// it at once.
bool gCaretPhase = true;

// Does nothing once the timer exists. A flash time of zero or less means no blinking, so the phase
// stays on and the caret is steady. Without a main window the next caret_on tries again.
void start_caret_blink() {
    static QTimer* timer = nullptr;
    int flash = QApplication::cursorFlashTime();
    if (timer != nullptr || flash <= 0 || state().mainWindow == nullptr) {
        return;
    }
    timer = new QTimer(state().mainWindow);
    // The flash time covers a full on and off cycle: 1000 ms gives a phase change every 500 ms.
    timer->setInterval(flash / 2);
    QObject::connect(timer, &QTimer::timeout, timer, [] {
        gCaretPhase = !gCaretPhase;
        for (Win w : state().live) {
            if (w->caretVisible) {
                w->surface->update(w->caretRect);
            }
        }
    });
    timer->start();
}

}  // namespace

bool caret_shown_now(Win w) {
    return alive(w) && w->caretVisible && gCaretPhase;
}

void caret_on(Win w, int x, int y, int height) {
    if (!alive(w)) {
        return;
    }
    start_caret_blink();
    QRect old = w->caretRect;
    w->caretVisible = true;
    gCaretPhase = true;
    // y is the row just below the bar: y 100 and height 16 cover rows 84 to 99. The repaint joins
    // the old and new places, so the bar left behind is erased.
    w->caretRect = QRect(x, y - height, 2, height);
    w->surface->update(old.united(w->caretRect));
}

void caret_off(Win w) {
    if (!alive(w) || !w->caretVisible) {
        return;
    }
    w->caretVisible = false;
    w->surface->update(w->caretRect);
}

}  // namespace quillon::tk
