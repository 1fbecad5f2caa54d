/*
 * Creates, places and destroys the toolkit's windows and turns Qt's events into toolkit events.
 * Each window made here is a Container holding a Surface and optional scroll bars; a document
 * wraps that in an MDI frame, while a child sits on its parent's surface. Drawing is kept in an
 * image that the surface copies to the screen, and areas without valid content collect in
 * `invalid` until an update is delivered. Handles are checked against the live set first, since
 * any event handler may destroy a window. Destruction tells the window, then its children, and
 * leaves the deletion of the widgets to the event loop.
 */
#include "toolkit/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

#include "toolkit/internal.h"

namespace quillon::tk {

namespace {

Rect from_qrect(const QRect& r) {
    // Adds the size to the origin because QRect's own bottom() and right() lie one pixel inside
    // the exclusive edge: top 10 and height 5 give bottom 15, where QRect says 14.
    return Rect{r.top(), r.left(), r.top() + r.height(), r.left() + r.width()};
}

// Marks a widget with its window's handle as a number, so that the window can be found from the
// widget.
void tag(QWidget* w, Win win) {
    w->setProperty("quillonWin", QVariant::fromValue(reinterpret_cast<quintptr>(win)));
}

// Holds a client area and its scroll bars, and places them itself so that the
// client size is known as soon as the window is made.
class Container : public QWidget {
  public:
    explicit Container(QWidget* parent) : QWidget(parent) {}
    Win win = nullptr;
    // Bars take their strip from the right and the bottom. At 300 by 200 with both bars 16 thick,
    // the surface gets 284 by 184, the vertical bar starts at x 284 and the horizontal one at y
    // 184, and the corner square stays free.
    void place() {
        // A resize can arrive before make_window has set the window.
        if (win == nullptr) {
            return;
        }
        int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        int w = width() - (win->vbar ? extent : 0);
        int h = height() - (win->hbar ? extent : 0);
        // A container narrower or lower than a bar gives a client area of size 0 rather than a
        // negative one.
        w = std::max(w, 0);
        h = std::max(h, 0);
        win->surface->setGeometry(0, 0, w, h);
        if (win->vbar) {
            win->vbar->setGeometry(w, 0, extent, h);
        }
        if (win->hbar) {
            win->hbar->setGeometry(0, h, w, extent);
        }
        win->fit_image();
    }

  protected:
    void resizeEvent(QResizeEvent*) override { place(); }
};

class DocFrame : public QMdiSubWindow {
  public:
    explicit DocFrame(QWidget* parent) : QMdiSubWindow(parent) {}
    Win win = nullptr;

  protected:
    // The frame never closes by itself. The request is queued for the program, which decides
    // whether to call destroy_window.
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        // The handle is captured instead of the frame, because the window may be destroyed before
        // the queued call runs.
        Win w = win;
        QTimer::singleShot(0, qApp, [w] {
            Event close;
            close.type = kCloseRequest;
            if (alive(w)) {
                deliver_from_queue(w, close);
            }
        });
    }
};

int to_action(int qtAction) {
    switch (qtAction) {
        case QAbstractSlider::SliderSingleStepSub:
            return kLineUp;
        case QAbstractSlider::SliderSingleStepAdd:
            return kLineDown;
        case QAbstractSlider::SliderPageStepSub:
            return kPageUp;
        case QAbstractSlider::SliderPageStepAdd:
            return kPageDown;
        // A jump to either end is reported as a released thumb, with the end position as its
        // place. Actions not listed give 0 and are ignored.
        case QAbstractSlider::SliderToMinimum:
        case QAbstractSlider::SliderToMaximum:
            return kThumbReleased;
        case QAbstractSlider::SliderMove:
            return kThumbDragged;
        default:
            return 0;
    }
}

// Line scroll events, as the wheel gives them: negative lines scroll up.
void scroll_lines(Win w, bool vertical, int lines) {
    // The handler of one line may destroy the window, so it is checked before every step.
    for (int i = 0; i < std::abs(lines) && alive(w); ++i) {
        send_scroll(w, vertical, lines < 0 ? kLineUp : kLineDown, 0);
    }
}

QScrollBar* make_bar(Win w, Qt::Orientation o, QWidget* parent) {
    auto* bar = new QScrollBar(o, parent);
    bar->setFocusPolicy(Qt::NoFocus);
    // The bar has nothing to scroll until the program sets a range.
    bar->setRange(0, 0);
    bool vertical = o == Qt::Vertical;
    // The program moves the thumb itself: an action reports where the thumb
    // would go and puts it back.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [w, bar, vertical](int a) {
        int action = to_action(a);
        if (action == 0 || !alive(w)) {
            return;
        }
        // During this signal the slider position already shows the result of the action while
        // value() is still the old one. Qt takes over the slider position as the new value
        // afterwards, so putting it back cancels the move.
        int pos = bar->sliderPosition();
        // A move without the thumb held down comes from the wheel. A value of 10 and a slider
        // position of 13 give three line-down events.
        if (action == kThumbDragged && !bar->isSliderDown()) {
            // The wheel over the bar: lines, as over the client area.
            int lines = pos - bar->value();
            bar->setSliderPosition(bar->value());
            scroll_lines(w, vertical, lines);
            return;
        }
        // While the user drags, the thumb must stay under the mouse, so only the other actions are
        // put back.
        if (action != kThumbDragged) {
            bar->setSliderPosition(bar->value());
        }
        send_scroll(w, vertical, action, pos);
    });
    // Ends a drag: the program gets the final position as a released thumb.
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [w, bar, vertical] {
        if (alive(w)) {
            send_scroll(w, vertical, kThumbReleased, bar->sliderPosition());
        }
    });
    return bar;
}

// Builds the parts that document and child windows share and returns the container through
// `container`. The caller still has to size the container and call place(), since nothing has a
// proper geometry yet.
Win make_window(WindowKind kind, QWidget* containerParent, const WindowStyle& style,
                Container*& container) {
    container = new Container(containerParent);
    auto* surface = new Surface(container);
    Win w = new Window(kind, surface);
    // The surface owns the Window object, so the object lives exactly until the widgets are
    // deleted.
    w->setParent(surface);
    surface->win = w;
    container->win = w;
    tag(container, w);
    tag(surface, w);
    if (style.vscroll) {
        w->vbar = make_bar(w, Qt::Vertical, container);
    }
    if (style.hscroll) {
        w->hbar = make_bar(w, Qt::Horizontal, container);
    }
    w->frame = container;
    // From here on alive() accepts the handle.
    state().live.insert(w);
    return w;
}

}  // namespace

// --- Window and Surface ----------------------------------------------------------

void Window::fit_image() {
    // At least one pixel each way, so that the image is never null and can be painted on.
    const QSize size = surface->size().expandedTo(QSize(1, 1));
    const qreal ratio = surface->devicePixelRatioF();
    if (!image.isNull() && client_rect().size() == size && image.devicePixelRatio() == ratio) {
        return;
    }
    // The image is sized in device pixels: 100 by 50 at ratio 1.5 makes 150 by 75. With the ratio
    // set on it, painting still uses the 100 by 50 coordinates.
    QImage next((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    next.setDevicePixelRatio(ratio);
    next.fill(Qt::white);
    QRect grown = QRect(QPoint(0, 0), size);
    if (!image.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, image);
        // Old content is kept and only the newly uncovered part is asked for. Growing from 200 by
        // 100 to 250 by 100 invalidates the 50 pixel strip on the right; shrinking uncovers
        // nothing.
        QRegion uncovered = QRegion(grown) - QRegion(client_rect());
        if (!uncovered.isEmpty()) {
            invalid += uncovered;
        }
        if (image.devicePixelRatio() != ratio) {
            invalid += grown;  // drawn again at the new density
        }
    } else {
        invalid += grown;
    }
    image = next;
    if (!invalid.isEmpty()) {
        post_update(this);
    }
}

void Window::show_image() {
    surface->update();
}

// Updates arrive as an event of their own, so drawing happens from the event loop and not inside
// the call that invalidated an area.
void Window::customEvent(QEvent* e) {
    if (e->type() == static_cast<QEvent::Type>(kUpdateEventType)) {
        deliver_pending_update(this);
    }
}

Surface::Surface(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, Qt would report mouse moves only while a button is down.
    setMouseTracking(true);
    // The image covers the whole surface, so Qt need not clear the background first, which would
    // flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Surface::paintEvent(QPaintEvent*) {
    if (win == nullptr) {
        return;
    }
    QPainter p(this);
    p.drawImage(0, 0, win->image);
    // The caret is painted over the image and never into it, so hiding it takes only a repaint.
    if (caret_shown_now(win)) {
        p.fillRect(win->caretRect, Qt::black);
    }
}

void Surface::resizeEvent(QResizeEvent*) {
    if (win == nullptr || !alive(win)) {
        return;
    }
    // This event can come while place() is still setting the geometry. Fitting the image now lets
    // the size handler draw at the new size; the later call from place() then finds nothing to do.
    win->fit_image();
    Event e;
    e.type = kSize;
    e.height = height();
    e.width = width();
    route(win, e);
}

void Surface::mousePressEvent(QMouseEvent* e) {
    deliver_mouse(win, kMouseDown, e);
}
void Surface::mouseReleaseEvent(QMouseEvent* e) {
    deliver_mouse(win, kMouseUp, e);
}
void Surface::mouseMoveEvent(QMouseEvent* e) {
    deliver_mouse(win, kMouseMove, e);
}
void Surface::mouseDoubleClickEvent(QMouseEvent* e) {
    deliver_mouse(win, kMouseDouble, e);
}
void Surface::wheelEvent(QWheelEvent* e) {
    if (win == nullptr || !alive(win)) {
        return;
    }
    // Three lines a notch, on the bar the window has.
    int notches = e->angleDelta().y() / 120;
    bool vertical = win->vbar != nullptr;
    // Without bars the event is ignored, so that Qt offers it to the parent widget.
    if (win->vbar == nullptr && win->hbar == nullptr) {
        e->ignore();
        return;
    }
    if (!vertical) {
        // With only a horizontal bar, a sideways wheel movement counts first, and an ordinary one
        // scrolls sideways too.
        notches = (e->angleDelta().x() != 0 ? e->angleDelta().x() : e->angleDelta().y()) / 120;
    }
    // Qt counts 120 per notch, positive away from the user, while negative lines scroll up: one
    // notch of +120 gives -3, thus three line-up events.
    scroll_lines(win, vertical, -3 * notches);
}

bool Surface::event(QEvent* e) {
    return QWidget::event(e);
}

bool mouse_button_held() {
    return state().buttonHeld;
}

void deliver_mouse(Win w, int type, QMouseEvent* me) {
    ToolkitState& s = state();
    if (!alive(w)) {
        return;
    }
    // A window that captured the mouse gets all mouse events, with the position converted to its
    // own client coordinates by way of the screen.
    Win target = alive(s.capture) ? s.capture : w;
    QPoint p = me->position().toPoint();
    if (target != w) {
        p = target->surface->mapFromGlobal(w->surface->mapToGlobal(p));
    }
    int button = me->button() == Qt::RightButton ? 2 : me->button() == Qt::MiddleButton ? 1 : 0;
    if (type == kMouseDown || type == kMouseDouble) {
        s.buttonHeld = true;
        s.heldButton = button;
    } else if (type == kMouseUp) {
        // Releasing one button while another is still down leaves the mouse held.
        s.buttonHeld = me->buttons() != Qt::NoButton;
    } else {
        // Qt names no button for a move, so the one pressed last is reported.
        button = s.heldButton;
    }
    s.lastMouse = p;
    s.lastModifiers = me->modifiers();
    Event e;
    e.type = type;
    e.where = Point{p.y(), p.x()};
    e.shift = (me->modifiers() & Qt::ShiftModifier) != 0;
    e.control = (me->modifiers() & Qt::ControlModifier) != 0;
    e.button = button;
    route(target, e);
}

// --- creation and destruction -------------------------------------------------------

Win create_document_window(const Rect& outer, const std::string& title, const WindowStyle& style) {
    ToolkitState& s = state();
    if (s.workspace == nullptr) {
        return nullptr;
    }
    auto* sub = new DocFrame(nullptr);
    Container* container = nullptr;
    Win w = make_window(WindowKind::Document, sub, style, container);
    sub->win = w;
    w->sub = sub;
    tag(sub, w);
    sub->setWidget(container);
    // Only destroy_window may delete the frame, because it also has to clear the handle from the
    // toolkit's state.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    Qt::WindowFlags flags = Qt::SubWindow;
    if (style.dialogFrame || !style.closable) {
        // The customize hint switches off the default title bar buttons. A closable dialog frame
        // then gets back just its close button, and a window that cannot be closed gets none;
        // other windows keep the defaults.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (style.closable) {
            flags |= Qt::WindowCloseButtonHint;
        }
    }
    sub->setWindowFlags(flags);
    s.workspace->addSubWindow(sub);
    w->titleBytes = title;
    sub->setWindowTitle(to_qt(title));
    sub->setGeometry(to_qrect(outer));
    if (!style.resizable || style.dialogFrame) {
        sub->setFixedSize(outer.width(), outer.height());
    }
    if (style.visible) {
        sub->show();
    }
    // The layout would otherwise size the container only on a later pass of the event loop, and
    // the client size must be right when this returns.
    if (sub->layout() != nullptr) {
        sub->layout()->activate();
    }
    container->place();
    s.documents.push_back(w);
    return w;
}

Win create_child_window(Win parent, const Rect& rect, const WindowStyle& style) {
    if (!alive(parent) || parent->kind == WindowKind::Main) {
        return nullptr;
    }
    Container* container = nullptr;
    Win w = make_window(WindowKind::Child, parent->surface, style, container);
    w->parentWin = parent;
    container->setGeometry(to_qrect(rect));
    // Qt puts off the resize event of a hidden widget until it is shown, so the parts are placed
    // directly.
    container->place();
    if (style.visible) {
        container->show();
    }
    return w;
}

namespace {

// Collects into a separate list because destroy_tree removes windows from the live set while it
// walks the children.
void collect_children(Win w, std::vector<Win>& out) {
    for (Win c : state().live) {
        if (c->parentWin == w) {
            out.push_back(c);
        }
    }
}

void destroy_tree(Win w) {
    ToolkitState& s = state();
    // The destroy handler may ask for the same window to be destroyed again; the flag stops that
    // recursion.
    if (!alive(w) || w->destroying) {
        return;
    }
    w->destroying = true;
    Event e;
    e.type = kDestroy;
    // Sent while the handle is still live, so the handler can still use the window and its
    // children.
    route(w, e);
    std::vector<Win> children;
    collect_children(w, children);
    for (Win c : children) {
        destroy_tree(c);
    }
    s.live.erase(w);
    // The shared state must not keep the dead handle: a capture is released, and drawing falls
    // back to the main window.
    if (s.capture == w) {
        release_mouse();
    }
    if (s.target == w) {
        s.target = s.mainWin;
    }
    if (s.reportedFocus == w) {
        s.reportedFocus = nullptr;
    }
}

}  // namespace

void destroy_window(Win w) {
    ToolkitState& s = state();
    if (!alive(w) || w->kind == WindowKind::Main) {
        return;
    }
    destroy_tree(w);
    s.documents.erase(std::remove(s.documents.begin(), s.documents.end(), w), s.documents.end());
    // The handle is no longer live, but the Window object still exists, since its surface is
    // deleted only later.
    QWidget* outer = w->sub != nullptr ? static_cast<QWidget*>(w->sub) : w->frame;
    outer->hide();
    if (w->sub != nullptr && s.workspace != nullptr) {
        s.workspace->removeSubWindow(w->sub);
    }
    // Deferred because the call may come from one of this window's own event handlers.
    outer->deleteLater();
    focus_changed();
}

// Asks at once, in contrast to the frame's close button, which goes through the queue. The window
// itself stays open.
void request_close(Win w) {
    if (!alive(w)) {
        return;
    }
    Event e;
    e.type = kCloseRequest;
    route(w, e);
}

bool is_window(Win w) {
    return alive(w);
}
bool is_document_window(Win w) {
    return alive(w) && w->kind == WindowKind::Document;
}
std::vector<Win> document_windows() {
    return state().documents;
}

// --- placement and state --------------------------------------------------------------

void bring_to_front(Win w) {
    ToolkitState& s = state();
    if (!alive(w)) {
        return;
    }
    if (w->kind == WindowKind::Main) {
        s.mainWindow->raise();
        s.mainWindow->activateWindow();
        s.workspace->viewport()->setFocus();
        return;
    }
    if (w->sub != nullptr) {
        w->sub->show();
        w->sub->raise();
        s.workspace->setActiveSubWindow(w->sub);
    } else {
        w->frame->raise();
    }
    // The focus child is stored unchecked, so it is used only if it is still alive and still
    // belongs to this window.
    Win target = alive(w->focusChild) && w->focusChild->parentWin == w ? w->focusChild : w;
    target->surface->setFocus(Qt::OtherFocusReason);
}

void set_focus_child(Win w, Win child) {
    if (alive(w)) {
        w->focusChild = child;
    }
}

// Focuses exactly this window and does not pass on to its focus child, as bring_to_front does.
void set_focus(Win w) {
    if (alive(w)) {
        if (w->kind == WindowKind::Main) {
            state().workspace->viewport()->setFocus();
        } else {
            w->surface->setFocus(Qt::OtherFocusReason);
        }
    }
}

void show_window(Win w, bool show) {
    if (!alive(w) || w->kind == WindowKind::Main) {
        return;
    }
    QWidget* outer = w->sub != nullptr ? static_cast<QWidget*>(w->sub) : w->frame;
    outer->setVisible(show);
}

bool is_visible(Win w) {
    if (!alive(w)) {
        return false;
    }
    if (w->kind == WindowKind::Main) {
        return state().mainWindow->isVisible();
    }
    QWidget* outer = w->sub != nullptr ? static_cast<QWidget*>(w->sub) : w->frame;
    // Qt calls a widget visible only when its parents are too. A child that is itself shown counts
    // as visible here even while its document is hidden.
    return outer->isVisible() || (!outer->isHidden() && w->parentWin != nullptr);
}

void move_window(Win w, const Rect& rect) {
    if (!alive(w)) {
        return;
    }
    if (w->kind == WindowKind::Main) {
        state().mainWindow->setGeometry(to_qrect(rect));
        return;
    }
    if (w->sub != nullptr) {
        // A window the user cannot resize can still be resized by the program.
        if (w->sub->minimumSize() == w->sub->maximumSize()) {
            w->sub->setFixedSize(rect.width(), rect.height());
        }
        w->sub->setGeometry(to_qrect(rect));
        if (w->sub->layout() != nullptr) {
            w->sub->layout()->activate();
        }
    } else {
        w->frame->setGeometry(to_qrect(rect));
    }
    // The cast holds because make_window sets the frame to a Container and the main window has
    // returned above.
    static_cast<Container*>(w->frame)->place();
}

void set_title(Win w, const std::string& title) {
    if (!alive(w)) {
        return;
    }
    w->titleBytes = title;
    if (w->kind == WindowKind::Main) {
        state().mainWindow->setWindowTitle(to_qt(title));
    } else if (w->sub != nullptr) {
        w->sub->setWindowTitle(to_qt(title));
    }
}

std::string title(Win w) {
    if (!alive(w)) {
        return {};
    }
    if (w->kind == WindowKind::Main) {
        return from_qt(state().mainWindow->windowTitle());
    }
    // The stored bytes are returned, which spares a round trip through Qt's text.
    return w->titleBytes;
}

// The coordinates depend on the kind: the screen for the main window, the workspace for a
// document, the parent's client area for a child.
Rect outer_rect(Win w) {
    if (!alive(w)) {
        return {};
    }
    if (w->kind == WindowKind::Main) {
        return from_qrect(state().mainWindow->geometry());
    }
    return from_qrect(w->sub != nullptr ? w->sub->geometry() : w->frame->geometry());
}

Rect client_rect(Win w) {
    if (!alive(w)) {
        return {};
    }
    return Rect{0, 0, w->surface->height(), w->surface->width()};
}

// Gives the client area in the coordinates of the workspace's viewport, going by way of the main
// window, which contains both. The main window's own area starts at 0, 0 there.
Rect client_rect_in_main(Win w) {
    ToolkitState& s = state();
    if (!alive(w) || s.workspace == nullptr) {
        return {};
    }
    QWidget* viewport = s.workspace->viewport();
    QPoint topLeft =
        w->kind == WindowKind::Main ? QPoint(0, 0) : w->surface->mapTo(s.mainWindow, QPoint(0, 0));
    if (w->kind != WindowKind::Main) {
        topLeft = viewport->mapFrom(s.mainWindow, topLeft);
    }
    return Rect{topLeft.y(), topLeft.x(), topLeft.y() + w->surface->height(),
                topLeft.x() + w->surface->width()};
}

SystemMetrics system_metrics() {
    ToolkitState& s = state();
    QStyle* st = s.workspace != nullptr ? s.workspace->style() : QApplication::style();
    SystemMetrics m;
    m.captionHeight = st->pixelMetric(QStyle::PM_TitleBarHeight);
    m.frameWidth = st->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    m.frameHeight = m.frameWidth;
    return m;
}

Win parent(Win w) {
    return alive(w) ? w->parentWin : nullptr;
}

void enable_window(Win w, bool enable) {
    if (alive(w)) {
        // Disables the client area only; the scroll bars are its siblings and keep working.
        w->surface->setEnabled(enable);
    }
}

// The pointer is kept as given and destroy_window does not free it. The destroy event is the last
// chance to fetch it, since app_value gives null once the window is no longer live.
void set_app_value(Win w, void* value) {
    if (alive(w)) {
        w->appValue = value;
    }
}

void* app_value(Win w) {
    return alive(w) ? w->appValue : nullptr;
}

}  // namespace quillon::tk
