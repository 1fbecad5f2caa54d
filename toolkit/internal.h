#pragma once
// Toolkit internals shared by its source files. Not for use outside toolkit/.

#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "toolkit/app.h"
#include "toolkit/draw.h"
#include "toolkit/menu.h"
#include "toolkit/types.h"
#include "toolkit/window.h"

class QMdiSubWindow;
class QPushButton;
class QLineEdit;
class QMenuBar;
class QAction;

namespace quillon::tk {

class Surface;

enum class WindowKind { Main, Document, Child };

// Drawing state that belongs to a drawing target.
struct DrawState {
    Pen pen;
    Brush brush;
    DrawMode mode = DrawMode::Copy;
    unsigned textColor = 0x000000;
    FontDesc font = default_font();
};

class Window : public QObject {
  public:
    Window(WindowKind windowKind, QWidget* client) : kind(windowKind), surface(client) {}
    WindowKind kind;
    QWidget* surface;              // the client area's widget
    QWidget* frame = nullptr;      // outermost widget (sub-window, container)
    QMdiSubWindow* sub = nullptr;  // document windows
    QScrollBar* vbar = nullptr;
    QScrollBar* hbar = nullptr;
    Win parentWin = nullptr;
    Win focusChild = nullptr;  // takes the focus when the window is brought forward
    QImage image;
    QRegion invalid;
    QRegion updateClip;  // drawing clip while an update event is delivered
    bool updatePosted = false;
    bool inUpdate = false;
    int updateDepth = 0;  // the routing depth of its update handler
    bool destroying = false;
    void* appValue = nullptr;
    DrawState draw;
    std::string titleBytes;
    std::map<int, QPushButton*> buttons;
    // Caret in client coordinates.
    bool caretVisible = false;
    QRect caretRect;
    // Resizes the backing image to the client size, keeping the pixels. The
    // image has the screen's device pixel ratio, so drawing on it is sharp
    // on a high-density screen while its coordinates stay client pixels.
    void fit_image();
    // The backing image's extent in client pixels.
    QRect client_rect() const {
        return QRect(QPoint(0, 0), image.deviceIndependentSize().toSize());
    }
    // Asks Qt to show the backing image again.
    void show_image();

  protected:
    void customEvent(QEvent* e) override;
};

// The widget of a client area: shows the backing image and the caret, and
// forwards input to the toolkit.
class Surface : public QWidget {
  public:
    explicit Surface(QWidget* parent);
    Win win = nullptr;

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    bool focusNextPrevChild(bool) override { return false; }
    bool event(QEvent*) override;
};

// The main window's workspace: paints the main window's backing image behind
// the document windows.
class Workspace : public QMdiArea {
  public:
    explicit Workspace(QWidget* parent) : QMdiArea(parent) {}

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool viewportEvent(QEvent*) override;
};

class MainWindow : public QMainWindow {
  public:
    MainWindow();

  protected:
    void closeEvent(QCloseEvent*) override;
};

// Input that arrived while no handler could run: a key a polling loop may
// still take (`key` >= 0; -2 for one that makes no character), or an event.
struct HeldInput {
    int key = -1;
    std::function<void()> deliver;
};

// Application-wide toolkit state.
struct ToolkitState {
    AppHooks hooks;
    std::vector<Accelerator> accelerators;
    MainWindow* mainWindow = nullptr;  // owned by ownedMainWindow
    std::unique_ptr<MainWindow> ownedMainWindow;
    Workspace* workspace = nullptr;
    Win mainWin = nullptr;
    std::set<Win> live;
    std::vector<Win> documents;  // creation order
    bool started = false;        // start-up returned: events may flow
    int routeDepth = 0;          // events being routed, nested
    bool quitting = false;
    int exitCode = 0;
    int beeps = 0;
    int lastError = 0;
    // Focus tracking: the last focus window reported to the router.
    Win reportedFocus = nullptr;
    std::vector<std::pair<Win, bool>> focusQueue;
    bool deliveringFocus = false;
    bool focusPosted = false;  // a reported change waits to be told
    // Mouse capture.
    Win capture = nullptr;
    bool buttonHeld = false;
    int heldButton = 0;
    QPoint lastMouse;  // client coordinates of the capture window
    Qt::KeyboardModifiers lastModifiers;
    QTimer* captureTimer = nullptr;
    // Key polling (take_pending_key).
    bool polling = false;
    // What waits for the handlers to be free, oldest first.
    std::deque<HeldInput> held;
    bool quitRequested = false;
    // The key event being delivered, for the text field's pre-handling.
    const QKeyEvent* currentKey = nullptr;
    // Menus.
    QMenuBar* menuBar = nullptr;
    std::vector<MenuItem> menuTree;
    std::map<int, QAction*> actions;
    FontDesc fontMenuFont = default_font();
    // The drawing target.
    Win target = nullptr;
    bool printing = false;
};
ToolkitState& state();

bool alive(Win w);
// Delivers an event to the router once events may flow.
void route(Win w, Event& e);
// The toolkit window a widget belongs to (walking up its parents), or none.
Win window_of_widget(QWidget* w);
// Keys that move between windows or press a push button by its mnemonic
// (toolkit/keyboard_paths.cpp): whether `e` is one, and carrying it out.
bool is_keyboard_path(const QKeyEvent* e);
bool take_keyboard_path(const QKeyEvent* e);
// Handles a key press for the main window's tree; true when consumed.
bool handle_key_press(QKeyEvent* e);
void deliver_mouse(Win w, int type, QMouseEvent* e);
void deliver_pending_update(Win w);
void post_update(Win w);
void focus_changed();
// Routes an event that came through the event queue from outside the
// program (a close box, the quit event): while a handler is still running
// (a long loop, a box it shows) the event waits until that handler returns.
void deliver_from_queue(Win w, const Event& e);
// Qt reported a focus change. The handlers hear of it once the signal has
// reached every receiver: a handler that moves the focus from inside the
// signal would leave the receivers still to come with a stale focus widget,
// and QMdiSubWindow then moves the focus back, without end. Changes reported
// together are told as one.
void focus_signal();
// Tells a reported focus change now, if one is waiting.
void flush_focus_change();
// Whether the caret of `w` is to be painted now (it blinks).
bool caret_shown_now(Win w);
void build_menu_bar();
// The topmost modal dialog or box, else the most recent visible modeless
// dialog, or none.
QWidget* topmost_dialog_widget();
void reactivate_main_window();
inline QRect to_qrect(const Rect& r) {
    return QRect(r.left, r.top, r.width(), r.height());
}

// Converts display bytes to Qt text and back.
QString to_qt(std::string_view bytes);
std::string from_qt(const QString& s);
QFont qt_font(const FontDesc& f, int dpi);
// The screen's logical resolution that point sizes are measured in.
int screen_dpi();
// The drawing target's state and device.
DrawState& target_state();

// The deferred-event type used for posted update events.
constexpr int kUpdateEventType = 1000 + 5;  // QEvent::User + 5

}  // namespace quillon::tk
