#include "toolkit/app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>

#include <algorithm>
#include <cstdio>

#include "bookdata/codepage.h"
#include "toolkit/files.h"
#include "toolkit/internal.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/text_field.h"

namespace quillon::tk {

ToolkitState& state() {
    static ToolkitState s;
    return s;
}

bool alive(Win w) {
    return w != nullptr && state().live.count(w) != 0;
}

QString to_qt(std::string_view bytes) {
    std::string utf8 = cp1252_to_utf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string from_qt(const QString& s) {
    QByteArray utf8 = s.toUtf8();
    return utf8_to_cp1252(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

void route(Win w, Event& e) {
    ToolkitState& s = state();
    if (!s.started || !s.hooks.router) {
        return;
    }
    if (w != nullptr && !alive(w)) {
        return;
    }
    if (s.polling && e.type != kDestroy) {
        // A long loop is polling for keys: no handler may run under it. What
        // must not be lost waits for the loop to end.
        if (e.type == kCloseRequest || e.type == kQuit || e.type == kSize || e.type == kCommand ||
            e.type == kControl || e.type == kFontChosen) {
            Event later = e;
            QTimer::singleShot(0, [w, later]() mutable {
                if (w == nullptr || alive(w)) {
                    route(w, later);
                }
            });
        }
        return;
    }
    // A focus change Qt reported since the last event is told first, so that
    // a click's focus gain still comes before the click.
    if (e.type != kFocus) {
        flush_focus_change();
        if (w != nullptr && !alive(w)) {
            return;
        }
    }
    ++s.routeDepth;
    s.hooks.router(w, e);
    --s.routeDepth;
}

void deliver(Win w, Event& e) {
    route(w, e);
}

Win main_window() {
    return state().mainWin;
}

void set_main_title(const std::string& title) {
    if (state().mainWindow != nullptr) {
        state().mainWindow->setWindowTitle(to_qt(title));
    }
}

Win window_of_widget(QWidget* w) {
    ToolkitState& s = state();
    if (w == nullptr || s.mainWindow == nullptr || w->window() != s.mainWindow) {
        return nullptr;
    }
    for (QWidget* p = w; p != nullptr; p = p->parentWidget()) {
        QVariant v = p->property("quillonWin");
        if (v.isValid()) {
            Win found = reinterpret_cast<Win>(v.value<quintptr>());
            if (alive(found)) {
                return found;
            }
        }
    }
    return s.mainWin;
}

Win focus_window() {
    ToolkitState& s = state();
    if (s.mainWindow == nullptr) {
        return nullptr;
    }
    QWidget* fw = QApplication::focusWidget();
    if (fw != nullptr) {
        return window_of_widget(fw);
    }
    if (QApplication::activeModalWidget() != nullptr) {
        return nullptr;
    }
    // No focus while another application is active.
    return QApplication::activeWindow() == s.mainWindow ? s.mainWin : nullptr;
}

void focus_changed() {
    ToolkitState& s = state();
    if (!s.started) {
        return;
    }
    if (s.polling) {
        QTimer::singleShot(0, [] { focus_changed(); });
        return;
    }
    Win now = focus_window();
    if (now == s.reportedFocus) {
        return;
    }
    if (alive(s.reportedFocus)) {
        s.focusQueue.emplace_back(s.reportedFocus, false);
    }
    if (now != nullptr) {
        s.focusQueue.emplace_back(now, true);
    }
    s.reportedFocus = now;
    if (s.deliveringFocus) {
        return;
    }
    s.deliveringFocus = true;
    // Handlers may move the focus again; those changes queue behind this one
    // so every window sees its loss before the next window's gain.
    while (!s.focusQueue.empty()) {
        auto [w, gained] = s.focusQueue.front();
        s.focusQueue.erase(s.focusQueue.begin());
        if (!alive(w)) {
            continue;
        }
        Event e;
        e.type = kFocus;
        e.gained = gained;
        route(w, e);
    }
    s.deliveringFocus = false;
}

void focus_signal() {
    ToolkitState& s = state();
    if (s.focusPosted) {
        return;
    }
    s.focusPosted = true;
    QTimer::singleShot(0, qApp, [] {
        if (state().focusPosted) {
            state().focusPosted = false;
            focus_changed();
        }
    });
}

void flush_focus_change() {
    ToolkitState& s = state();
    if (!s.focusPosted || s.deliveringFocus || s.polling) {
        return;
    }
    s.focusPosted = false;
    focus_changed();
}

void reactivate_main_window() {
    ToolkitState& s = state();
    if (s.mainWindow == nullptr || QApplication::activeModalWidget() != nullptr) {
        return;
    }
    s.mainWindow->activateWindow();
    focus_changed();
}

// --- keys ---------------------------------------------------------------------

namespace {

void dispatch_command(int id) {
    ToolkitState& s = state();
    if (s.polling) {
        QTimer::singleShot(0, [id] { dispatch_command(id); });
        return;
    }
    if (id >= 5120 && id <= 5375) {
        FontDesc f = s.fontMenuFont;
        int change = 0;
        if (apply_font_command(id, f, change)) {
            Event e;
            e.type = kFontChosen;
            e.font = f;
            e.fontChange = change;
            route(nullptr, e);
        }
        return;
    }
    if (id == 5376) {
        if (s.started && s.hooks.help) {
            s.hooks.help();
        }
        return;
    }
    Event e;
    e.type = kCommand;
    e.command = id;
    e.shift = (QApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
    e.control = (QApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
    route(nullptr, e);
}

struct KeyInfo {
    int vk = 0;
    bool shift = false;
    bool control = false;
    bool alt = false;
    int raw = -1;  // typed character or 256 + vk; -1 when the key makes none
};

KeyInfo key_info(const QKeyEvent* e) {
    KeyInfo k;
    k.vk = virtual_key_of_qt(e->key());
    Qt::KeyboardModifiers m = e->modifiers();
    k.shift = (m & Qt::ShiftModifier) != 0 || e->key() == Qt::Key_Backtab;
    k.control = (m & Qt::ControlModifier) != 0;
    k.alt = (m & Qt::AltModifier) != 0;
    QString text = e->text();
    if (is_special_key(k.vk) || (k.vk == kVkTab && k.shift)) {
        k.raw = 256 + k.vk;
    } else if (!text.isEmpty()) {
        char32_t c = text.toUcs4().value(0);
        int b = unicode_to_cp1252(c);
        // 0x80 is the display byte for "no equivalent", so the euro sign,
        // which Windows-1252 puts there, arrives as '?' like others it lacks.
        k.raw = b < 0 || b == 0x80 ? '?' : b;
    } else if (k.vk != 0) {
        k.raw = 256 + k.vk;
    }
    return k;
}

}  // namespace

void dispatch_menu_command(int id) {
    dispatch_command(id);
}

bool handle_key_press(QKeyEvent* e) {
    ToolkitState& s = state();
    KeyInfo k = key_info(e);
    if (k.vk != 0) {
        if (auto cmd = find_accelerator(s.accelerators, k.vk, k.shift, k.control, k.alt)) {
            // An accelerator of a disabled menu item is no accelerator: the
            // key goes on as a key (Delete still deletes in a field).
            auto tree = menu_bar();
            const MenuItem* item = tree ? find_menu_item(*tree, *cmd) : nullptr;
            if (item == nullptr || menu_item_enabled(*cmd)) {
                dispatch_command(*cmd);
                return true;
            }
        }
    }
    if (k.raw < 0) {
        return false;
    }
    int code = k.raw;
    if (s.hooks.translateKey && !s.hooks.translateKey(code, k.shift, k.control)) {
        return false;
    }
    Event ev;
    ev.type = kChar;
    ev.key = code;
    ev.shift = k.shift;
    ev.control = k.control;
    const QKeyEvent* saved = s.currentKey;
    s.currentKey = e;
    route(nullptr, ev);
    s.currentKey = saved;
    return true;
}

int take_pending_key() {
    ToolkitState& s = state();
    if (s.polledKeys.empty() && !s.polling) {
        s.polling = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        s.polling = false;
        for (Win w : s.live) {
            if (!w->invalid.isEmpty()) {
                post_update(w);
            }
        }
    }
    if (s.polledKeys.empty()) {
        return -1;
    }
    int code = s.polledKeys.front();
    s.polledKeys.erase(s.polledKeys.begin());
    return code;
}

namespace {

// Sees every event of the application: routes the keys of the main window's
// windows, and holds input back while a long loop polls for keys.
class AppFilter : public QObject {
  public:
    explicit AppFilter(QObject* parent) : QObject(parent) {}
    bool bypass = false;

  protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        ToolkitState& s = state();
        if (bypass) {
            return false;
        }
        switch (ev->type()) {
            case QEvent::KeyPress:
                if (s.polling) {
                    KeyInfo k = key_info(static_cast<QKeyEvent*>(ev));
                    int code = k.raw;
                    if (code >= 0 &&
                        (!s.hooks.translateKey || s.hooks.translateKey(code, k.shift, k.control))) {
                        s.polledKeys.push_back(code);
                    }
                    return true;
                }
                if (auto* w = qobject_cast<QWidget*>(obj); w != nullptr && in_main_tree(w)) {
                    return handle_key_press(static_cast<QKeyEvent*>(ev));
                }
                return false;
            case QEvent::ShortcutOverride:
                if (auto* w = qobject_cast<QWidget*>(obj); w != nullptr && in_main_tree(w)) {
                    auto* ke = static_cast<QKeyEvent*>(ev);
                    KeyInfo k = key_info(ke);
                    bool accel = k.vk != 0 &&
                                 find_accelerator(s.accelerators, k.vk, k.shift, k.control, k.alt);
                    // Alt with a letter opens a menu unless it is an accelerator.
                    if (accel || !k.alt) {
                        ke->accept();
                        return true;
                    }
                }
                return false;
            case QEvent::KeyRelease:
                return s.polling;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
                return s.polling;
            default:
                return false;
        }
    }

  private:
    static bool in_main_tree(QWidget* w) {
        ToolkitState& s = state();
        return s.mainWindow != nullptr && w->window() == s.mainWindow &&
               qobject_cast<QMenuBar*>(w) == nullptr;
    }
};

AppFilter* app_filter() {
    static AppFilter* filter = new AppFilter(qApp);
    return filter;
}

}  // namespace

void send_key_to_field(QWidget* field, const QKeyEvent& e) {
    AppFilter* f = app_filter();
    bool saved = f->bypass;
    f->bypass = true;
    QKeyEvent copy(e.type(), e.key(), e.modifiers(), e.text(), e.isAutoRepeat(), e.count());
    QCoreApplication::sendEvent(field, &copy);
    f->bypass = saved;
}

// --- main window ----------------------------------------------------------------

MainWindow::MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* e) {
    e->ignore();
    if (!state().quitting) {
        post_quit();
    }
}

void Workspace::paintEvent(QPaintEvent*) {
    Win w = state().mainWin;
    if (w == nullptr) {
        return;
    }
    QPainter p(viewport());
    p.drawImage(0, 0, w->image);
}

bool Workspace::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::Paint) {
        paintEvent(static_cast<QPaintEvent*>(e));
        return true;
    }
    return QMdiArea::viewportEvent(e);
}

void Workspace::resizeEvent(QResizeEvent* e) {
    QMdiArea::resizeEvent(e);
    Win w = state().mainWin;
    if (w != nullptr) {
        w->fit_image();
        invalidate(w);
    }
}

void post_quit() {
    QTimer::singleShot(0, [] {
        Event e;
        e.type = kQuit;
        e.quitMayAnswer = 1;
        route(nullptr, e);
    });
}

namespace {
std::function<void(int)> gEndHandler;
}

void set_end_program_handler(std::function<void(int code)> handler) {
    gEndHandler = std::move(handler);
}

void end_program(int code) {
    ToolkitState& s = state();
    if (gEndHandler) {
        gEndHandler(code);
        return;
    }
    if (s.quitting) {
        return;
    }
    s.quitting = true;
    s.exitCode = code;
    if (s.hooks.termination) {
        s.hooks.termination();
    }
    std::fflush(stdout);
    QApplication::exit(code);
}

void show_wait_cursor() {
    if (QApplication::overrideCursor() != nullptr) {
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QTimer::singleShot(0, [] { QApplication::restoreOverrideCursor(); });
}

void beep() {
    ++state().beeps;
    QApplication::beep();
}

int beep_count() {
    return state().beeps;
}
int last_error() {
    return state().lastError;
}
void set_last_error(int code) {
    state().lastError = code;
}

unsigned workspace_color() {
    ToolkitState& s = state();
    if (s.workspace == nullptr) {
        return 0xABABAB;
    }
    return s.workspace->background().color().rgb() & 0xFFFFFF;
}

bool open_application(const AppConfig& config, AppHooks hooks, std::vector<std::string> fileArgs) {
    ToolkitState& s = state();
    s.hooks = std::move(hooks);
    if (s.hooks.application) {
        s.hooks.application();
    }
    set_startup_files(fileArgs);
    QApplication::setApplicationName(to_qt(config.appName));
    s.accelerators = config.accelerators;
    s.menuTree = config.menuBar;

    s.ownedMainWindow = std::make_unique<MainWindow>();
    s.mainWindow = s.ownedMainWindow.get();
    s.mainWindow->setObjectName(to_qt(config.appName));
    s.mainWindow->setWindowTitle(to_qt(config.title));
    s.workspace = new Workspace(s.mainWindow);
    s.workspace->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    s.workspace->viewport()->setFocusPolicy(Qt::ClickFocus);
    s.mainWindow->setCentralWidget(s.workspace);
    build_menu_bar();
    // The default size, but no larger than the screen (a small screen, or a
    // scale factor that makes the screen small in logical pixels).
    const Rect screen = screen_area_at(Point{});
    s.mainWindow->resize(
        screen.width() > 0 ? std::min(config.width, screen.width()) : config.width,
        screen.height() > 0 ? std::min(config.height, screen.height()) : config.height);

    s.mainWin = new Window(WindowKind::Main, s.workspace->viewport());
    s.mainWin->setParent(s.workspace);
    s.live.insert(s.mainWin);
    qApp->installEventFilter(app_filter());
    QObject::connect(qApp, &QApplication::focusChanged, s.mainWindow,
                     [](QWidget*, QWidget*) { focus_signal(); });
    s.mainWindow->show();
    s.mainWindow->activateWindow();
    QApplication::setActiveWindow(s.mainWindow);
    s.mainWin->fit_image();
    s.target = s.mainWin;
    s.workspace->viewport()->setFocus();

    if (s.hooks.startup && !s.hooks.startup()) {
        return false;
    }
    if (s.quitting) {
        return false;
    }
    s.started = true;
    invalidate(s.mainWin);
    for (Win w : s.live) {
        if (!w->invalid.isEmpty()) {
            post_update(w);
        }
    }
    focus_changed();
    return true;
}

int run_application(const AppConfig& config, AppHooks hooks, std::vector<std::string> fileArgs) {
    if (!open_application(config, std::move(hooks), std::move(fileArgs))) {
        close_application();
        return state().quitting ? state().exitCode : 1;
    }
    int code = QApplication::exec();
    close_application();
    return state().quitting ? state().exitCode : code;
}

void close_application() {
    ToolkitState& s = state();
    s.live.clear();
    s.documents.clear();
    s.mainWin = nullptr;
    s.workspace = nullptr;
    s.menuBar = nullptr;
    s.actions.clear();
    s.captureTimer = nullptr;
    s.mainWindow = nullptr;
    s.ownedMainWindow.reset();
}

}  // namespace quillon::tk
