/*
 * Carries Qt's input and window events to the application's hooks, and opens, runs and closes the
 * main window around them. Key presses pass through an application-wide event filter and become
 * either a menu command or a kChar event, which route() hands to the router hook. The functions
 * share one ToolkitState: while its polling flag is set, or a routed handler is on the stack,
 * input that must not be lost goes into its held queue and is delivered from a zero timer later.
 * Focus changes take their own queue so that losses and gains stay paired. Events are dropped
 * until open_application has set started, and close_application must run while the QApplication
 * still exists.
 */
#include "toolkit/app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>

#include <algorithm>
#include <cstdio>

#include "bookdata/codepage.h"
#include "toolkit/accessible.h"
#include "toolkit/files.h"
#include "toolkit/internal.h"
#include "toolkit/keys.h"
#include "toolkit/menu.h"
#include "toolkit/screen.h"
#include "toolkit/text_field.h"

namespace quillon::tk {

// Built on the first call and kept until the process ends, so it outlives the QApplication that
// with_application holds. That is why close_application lets go of the widgets explicitly instead
// of leaving them to this object's destructor.
ToolkitState& state() {
    static ToolkitState s;
    return s;
}

// The pointer is looked up, not followed, so a Win kept in a queue or a widget property can be
// tested after its window has gone.
bool alive(Win w) {
    return w != nullptr && state().live.count(w) != 0;
}

QString to_qt(std::string_view bytes) {
    std::string utf8 = display_to_utf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string from_qt(const QString& s) {
    QByteArray utf8 = s.toUtf8();
    return utf8_to_display(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

namespace {

// Also true while a handler waits in a nested event loop, such as an open box, because routeDepth
// drops back when the router returns.
bool handlers_busy() {
    const ToolkitState& s = state();
    return s.polling || s.routeDepth > 0;
}

void hold(HeldInput item) {
    state().held.push_back(std::move(item));
}

// The event is copied because the caller's object may be gone by delivery. Its window is checked
// again then, and the event is dropped if the window has died; a null window is passed on. Key -1
// keeps take_pending_key, which looks for codes of 0 and up, from taking this item.
void hold_event(Win w, const Event& e) {
    Event later = e;
    hold(HeldInput{-1, [w, later]() mutable {
                       if (w == nullptr || alive(w)) {
                           route(w, later);
                       }
                   }});
}

// What the user gave while handlers could not run is delivered once the
// handler that started the wait has returned, in the order it was given:
// a close or a quit then never runs under a search that still uses the book.
void release_held() {
    // Called at the end of each route() and of take_pending_key. Inside a nested route the depth
    // is still above 0, so nothing happens until the outermost one returns.
    ToolkitState& s = state();
    if (s.held.empty() || handlers_busy()) {
        return;
    }
    std::deque<HeldInput> items;
    // Swapping empties the shared queue first, so input held during the delivery below collects in
    // a fresh queue and does not disturb this loop.
    items.swap(s.held);
    QTimer::singleShot(0, qApp, [items = std::move(items)]() mutable {
        while (!items.empty()) {
            HeldInput item = std::move(items.front());
            items.pop_front();
            // Tested per item, because the timer can fire inside a nested event loop that a
            // handler is running. The item then goes back into the queue until that handler's
            // route() ends.
            if (handlers_busy()) {
                hold(std::move(item));
            } else {
                item.deliver();
            }
        }
    });
}

}  // namespace

void route(Win w, Event& e) {
    ToolkitState& s = state();
    if (!s.started || !s.hooks.router) {
        return;
    }
    // A null window is let through: commands, typed characters and the quit event are routed with
    // no window.
    if (w != nullptr && !alive(w)) {
        return;
    }
    // kChar and kFocus are not in the list below because they are held elsewhere: hold_key keeps
    // the keys, and focus_changed queues a fresh comparison of its own. Types not listed are
    // dropped for good.
    if (s.polling && e.type != kDestroy) {
        // A long loop is polling for keys: no handler may run under it. What
        // must not be lost waits for the handler that runs the loop.
        if (e.type == kCloseRequest || e.type == kQuit || e.type == kSize || e.type == kCommand ||
            e.type == kControl || e.type == kFontChosen) {
            hold_event(w, e);
        }
        return;
    }
    // A focus change Qt reported since the last event is told first, so that
    // a click's focus gain still comes before the click.
    if (e.type != kFocus) {
        flush_focus_change();
        // The focus handlers just run may have destroyed w, so the check made at the top no longer
        // holds.
        if (w != nullptr && !alive(w)) {
            return;
        }
    }
    // A handler may route further events, which raises the depth to 2 and beyond. Accessibility
    // changes are announced when it is back to 0, so the listener hears the outcome of the whole
    // event and not its intermediate states.
    ++s.routeDepth;
    s.hooks.router(w, e);
    --s.routeDepth;
    if (s.routeDepth == 0) {
        announce_accessible_changes();
    }
    release_held();
}

// For events that arrive from a timer: they wait if a handler is running, even one sitting in a
// nested event loop. deliver() below instead runs the router at once, nested inside the current
// handler.
void deliver_from_queue(Win w, const Event& e) {
    if (handlers_busy()) {
        hold_event(w, e);
        return;
    }
    Event copy = e;
    route(w, copy);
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

void bring_main_window_forward() {
    QMainWindow* w = state().mainWindow;
    if (w == nullptr || !w->isVisible()) {
        return;
    }
    if (w->isMinimized()) {
        w->showNormal();
    }
    w->raise();
    w->activateWindow();
}

bool modal_box_open() {
    return QApplication::activeModalWidget() != nullptr;
}

// Walks up the parents to the nearest widget whose property names a live window; a property left
// by a dead window is passed over. A widget inside the main window with no such ancestor counts as
// the main window, and one in another top-level window, such as a dialog, gives null.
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
    if (fw != nullptr && qobject_cast<QMenuBar*>(fw) != nullptr) {
        // Alt and F10 hand the keyboard to the menu bar; its commands are
        // still for the window the user was in.
        return alive(s.reportedFocus) ? s.reportedFocus : s.mainWin;
    }
    if (fw != nullptr) {
        return window_of_widget(fw);
    }
    if (QApplication::activeModalWidget() != nullptr) {
        return nullptr;
    }
    // No focus while another application is active.
    return QApplication::activeWindow() == s.mainWindow ? s.mainWin : nullptr;
}

// Compares the focus with what was last reported and queues a loss and a gain. Going from A to B
// queues A lost, B gained. If A's handler moves the focus to C and this runs again, B lost and C
// gained are appended and the inner call returns; the outer loop then tells B its gain, B its loss
// and C its gain.
void focus_changed() {
    ToolkitState& s = state();
    if (!s.started) {
        return;
    }
    if (s.polling) {
        hold(HeldInput{-1, [] { focus_changed(); }});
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
    // Set before anything is delivered, so that a nested call compares against the newest focus
    // and not the one already queued as lost.
    s.reportedFocus = now;
    if (s.deliveringFocus) {
        return;
    }
    s.deliveringFocus = true;
    // Handlers may move the focus again; those changes queue behind this one
    // so every window sees its loss before the next window's gain.
    while (!s.focusQueue.empty()) {
        // Copied out and erased before routing, since a handler can append to the queue and so
        // invalidate references into it.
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

// Runs for each focusChanged signal of Qt. Several signals before the timer fires lead to one
// comparison, so a focus that leaves and comes straight back is not reported.
void focus_signal() {
    ToolkitState& s = state();
    if (s.polling) {
        hold(HeldInput{-1, [] { focus_changed(); }});
        return;
    }
    if (s.focusPosted) {
        return;
    }
    s.focusPosted = true;
    QTimer::singleShot(0, qApp, [] {
        // The flag may already have been cleared by flush_focus_change, which then did the
        // comparison early.
        if (state().focusPosted) {
            state().focusPosted = false;
            focus_changed();
        }
    });
}

// Does nothing while focus events are being delivered, because the outer loop in focus_changed is
// already working through the queue in order.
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

// Sends a command down one of three ways: font commands become kFontChosen, the help index calls
// its hook directly, and the rest become kCommand. While a loop polls, the whole call is held, so
// the Shift and Control states are read when the command finally runs.
void dispatch_command(int id) {
    ToolkitState& s = state();
    if (s.polling) {
        hold(HeldInput{-1, [id] { dispatch_command(id); }});
        return;
    }
    if (id >= kFirstFontCommand && id <= kLastFontCommand) {
        FontDesc f = s.fontMenuFont;
        int change = 0;
        // Works on a copy of the menu's font; when it returns false no event is sent, and the
        // stored font stays as it is here either way.
        if (apply_font_command(id, f, change)) {
            Event e;
            e.type = kFontChosen;
            e.font = f;
            e.fontChange = change;
            route(nullptr, e);
        }
        return;
    }
    if (id == kHelpIndexCommand) {
        // This hook is not reached through route(), so the check on started has to be made here.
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

// Reduces a Qt key to one code: a typed 'a' gives 97, while a key without a character gives 256
// plus its virtual key, so the two ranges cannot collide. Special keys and Shift+Tab are tested
// before the text, because Qt may supply a control character for them. Qt reports Shift+Tab as
// Key_Backtab, hence the extra test for shift.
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
        int b = unicode_to_display(c);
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

// Tries the key as an accelerator first, then as a character for the router. The event filter
// returns this result to Qt, so true stops Qt's own delivery and false lets the focused widget
// have the key.
bool handle_key_press(QKeyEvent* e) {
    ToolkitState& s = state();
    KeyInfo k = key_info(e);
    if (k.vk != 0) {
        if (auto cmd = find_accelerator(s.accelerators, k.vk, k.shift, k.control, k.alt)) {
            // An accelerator of a disabled menu item is no accelerator: the
            // key goes on as a key (Delete still deletes in a field).
            auto tree = menu_bar();
            const MenuItem* item = tree ? find_menu_item(*tree, *cmd) : nullptr;
            // An accelerator whose command is in no menu still runs, as there is no item that
            // could disable it.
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
    // A false from the hook leaves the key to Qt.
    if (s.hooks.translateKey && !s.hooks.translateKey(code, k.shift, k.control)) {
        return false;
    }
    Event ev;
    ev.type = kChar;
    ev.key = code;
    ev.shift = k.shift;
    ev.control = k.control;
    // The event lives no longer than this call, so the pointer is put back afterwards. Restoring
    // the earlier value rather than null matters when a handler's nested loop brings in another
    // key.
    const QKeyEvent* saved = s.currentKey;
    s.currentKey = e;
    route(nullptr, ev);
    s.currentKey = saved;
    return true;
}

// Lets a long loop ask for a key; returns its code or -1. Events are processed only when no key is
// waiting: if 'x' and then 'y' arrive during one poll, this call returns 120 and the next returns
// 121 straight from the queue. A call made while polling is already on does not process events
// again.
int take_pending_key() {
    ToolkitState& s = state();
    auto untaken = [&s] {
        return std::find_if(s.held.begin(), s.held.end(),
                            [](const HeldInput& h) { return h.key >= 0; });
    };
    if (untaken() == s.held.end() && !s.polling) {
        s.polling = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        s.polling = false;
        // An update that came up during the poll may have been turned away by route(), so windows
        // that still have an invalid area are given a new one.
        for (Win w : s.live) {
            if (!w->invalid.isEmpty()) {
                post_update(w);
            }
        }
    }
    // Searched afresh, since events processed above may have added to the queue and made earlier
    // iterators invalid.
    auto it = untaken();
    int code = it != s.held.end() ? it->key : -1;
    if (it != s.held.end()) {
        s.held.erase(it);
    }
    // Has no effect when called from a handler, the usual case for a long loop; the remaining
    // items then wait for that handler's route() to end.
    release_held();
    return code;
}

namespace {

// A key pressed while a long loop polls: the loop may take it; if it does
// not, the key reaches the focus window afterwards as if typed then.
void hold_key(const QKeyEvent* e) {
    ToolkitState& s = state();
    KeyInfo k = key_info(e);
    int code = k.raw;
    if (code >= 0 && s.hooks.translateKey && !s.hooks.translateKey(code, k.shift, k.control)) {
        code = -1;
    }
    // Qt's event is gone by the time the key is replayed, so its parts are captured and a new
    // event is built from them.
    const int qtKey = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const QString text = e->text();
    // A key without a usable code is stored as -2, which the polling loop cannot take, but it is
    // still replayed because it may be an accelerator. The replay follows the same two steps as a
    // live key press.
    hold(HeldInput{code < 0 ? -2 : code, [qtKey, mods, text] {
                       QKeyEvent replay(QEvent::KeyPress, qtKey, mods, text);
                       if (!take_keyboard_path(&replay)) {
                           handle_key_press(&replay);
                       }
                   }});
}

// Sees every event of the application: routes the keys of the main window's
// windows, and holds input back while a long loop polls for keys.
class AppFilter : public QObject {
  public:
    explicit AppFilter(QObject* parent) : QObject(parent) {}
    // Set by send_key_to_field while it sends a key, so that the key reaches the field instead of
    // being routed a second time.
    bool bypass = false;

  protected:
    // Returning true keeps the event from its receiver.
    bool eventFilter(QObject* obj, QEvent* ev) override {
        ToolkitState& s = state();
        if (bypass) {
            return false;
        }
        switch (ev->type()) {
            case QEvent::KeyPress:
                if (s.polling) {
                    hold_key(static_cast<QKeyEvent*>(ev));
                    return true;
                }
                if (auto* w = qobject_cast<QWidget*>(obj); w != nullptr && in_main_tree(w)) {
                    auto* ke = static_cast<QKeyEvent*>(ev);
                    return take_keyboard_path(ke) || handle_key_press(ke);
                }
                return false;
            // Qt sends this before it tries its own shortcuts. Accepting it makes Qt deliver an
            // ordinary KeyPress, which the case above then handles, so Ctrl with a letter is not
            // taken by a Qt shortcut first.
            case QEvent::ShortcutOverride:
                if (auto* w = qobject_cast<QWidget*>(obj); w != nullptr && in_main_tree(w)) {
                    auto* ke = static_cast<QKeyEvent*>(ev);
                    KeyInfo k = key_info(ke);
                    bool accel = k.vk != 0 &&
                                 find_accelerator(s.accelerators, k.vk, k.shift, k.control, k.alt);
                    // Alt with a letter opens a menu unless it is an accelerator
                    // or a push button's mnemonic in the window the user is in.
                    if (accel || !k.alt || is_keyboard_path(ke)) {
                        ke->accept();
                        return true;
                    }
                }
                return false;
            // Key releases and the mouse events below are swallowed during a poll and not kept for
            // later, unlike key presses.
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
    // The menu bar is left out so that Qt handles its keys, such as the arrows that move between
    // menus. Dialogs have a different top-level window and fail the first test.
    static bool in_main_tree(QWidget* w) {
        ToolkitState& s = state();
        return s.mainWindow != nullptr && w->window() == s.mainWindow &&
               qobject_cast<QMenuBar*>(w) == nullptr;
    }
};

// Created on first use because it needs qApp as its parent.
AppFilter* app_filter() {
    static AppFilter* filter = new AppFilter(qApp);
    return filter;
}

}  // namespace

// sendEvent returns after the field has handled the key, so bypass covers the whole handling. The
// earlier value is restored, not false, to let calls nest.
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

// The close is refused every time; the application decides when the quit event reaches its router,
// and end_program is what leaves the event loop. Once quitting is set, no further quit is posted.
void MainWindow::closeEvent(QCloseEvent* e) {
    e->ignore();
    if (!state().quitting) {
        post_quit();
    }
}

// Copies the main window's image to the screen; a scroll area is painted on its viewport, not on
// the widget itself.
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
    // Null until open_application has created the main window, which is why it calls fit_image
    // itself. The image must be refitted before the area is invalidated, so that the repaint
    // covers the new size.
    Win w = state().mainWin;
    if (w != nullptr) {
        w->fit_image();
        invalidate(w);
    }
}

namespace {
Event quit_event() {
    Event e;
    e.type = kQuit;
    e.quitMayAnswer = 1;
    return e;
}
}  // namespace

// The timer lets the caller return first, and deliver_from_queue holds the quit longer if a
// handler is running when it fires.
void post_quit() {
    QTimer::singleShot(0, qApp, [] { deliver_from_queue(nullptr, quit_event()); });
}

void quit_from_any_box() {
    ToolkitState& s = state();
    // Set before the boxes are closed, so code that runs as they end already sees the request.
    // Before start-up has finished nothing is posted, and open_application acts on the flag
    // instead.
    s.quitRequested = true;
    if (s.started) {
        post_quit();
    }
    // The boxes and dialogs open now end as if cancelled, and none opens
    // from here on, so the handlers that opened them can return.
    for (QWidget* top = QApplication::activeModalWidget(); top != nullptr;) {
        if (auto* dialog = qobject_cast<QDialog*>(top)) {
            dialog->reject();
        } else {
            top->close();
        }
        QWidget* next = QApplication::activeModalWidget();
        // If the same box is still active it refused to close, and the loop ends rather than
        // trying it forever.
        top = next == top ? nullptr : next;
    }
}

bool quit_requested() {
    return state().quitRequested;
}

namespace {
std::function<void(int)> gEndHandler;
}

// An empty handler brings back the normal ending in end_program.
void set_end_program_handler(std::function<void(int code)> handler) {
    gEndHandler = std::move(handler);
}

// With a handler set, nothing else here happens and quitting stays false. Otherwise the first call
// decides the code.
void end_program(int code) {
    ToolkitState& s = state();
    if (gEndHandler) {
        gEndHandler(code);
        return;
    }
    if (s.quitting) {
        return;
    }
    // Set before the termination hook, so that a call from inside the hook returns at once. The
    // code is stored as well, because QApplication::exit has no effect when end_program is called
    // before the event loop runs.
    s.quitting = true;
    s.exitCode = code;
    if (s.hooks.termination) {
        s.hooks.termination();
    }
    std::fflush(stdout);
    QApplication::exit(code);
}

// Lasts until events are next processed, when the timer restores the cursor; a nested loop or a
// key poll ends it too. Qt stacks override cursors, so the early return keeps one set matched by
// one restore.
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
    // Masks off the alpha byte: 0xFFA0A0A0 becomes 0xA0A0A0.
    return s.workspace->background().color().rgb() & 0xFFFFFF;
}

// Builds the window, runs the start-up hook, then lets events through. The application hook runs
// before any widget exists, the startup hook after the window is shown. Returns false if start-up
// fails or the program ended meanwhile; the caller must then still call close_application.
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
    // A screen size of 0 is taken as unknown and the configured size is used. A width of 1000 on a
    // screen 800 wide gives 800.
    s.mainWindow->resize(
        screen.width() > 0 ? std::min(config.width, screen.width()) : config.width,
        screen.height() > 0 ? std::min(config.height, screen.height()) : config.height);

    s.mainWin = new Window(WindowKind::Main, s.workspace->viewport());
    s.mainWin->setParent(s.workspace);
    // Without this entry alive() would be false for the main window, and route() would drop its
    // events.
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
    // From here route() passes events on; those sent during start-up were dropped, so the steps
    // below make up for them.
    s.started = true;
    if (s.quitRequested) {
        // Asked to quit while a start-up box was open.
        Event e = quit_event();
        route(nullptr, e);
        if (s.quitting) {
            return false;
        }
    }
    invalidate(s.mainWin);
    for (Win w : s.live) {
        if (!w->invalid.isEmpty()) {
            post_update(w);
        }
    }
    // Reports the first focus gain, as earlier calls returned before comparing anything.
    focus_changed();
    return true;
}

// The QApplication lives for the length of this call, so run_application has to be called from
// within program.
int with_application(int argc, char** argv, const std::function<int()>& program) {
    QApplication app(argc, argv);
    return program();
}

// The code given to end_program wins over the event loop's own; a start-up that fails without it
// gives 1.
int run_application(const AppConfig& config, AppHooks hooks, std::vector<std::string> fileArgs) {
    if (!open_application(config, std::move(hooks), std::move(fileArgs))) {
        close_application();
        return state().quitting ? state().exitCode : 1;
    }
    int code = QApplication::exec();
    close_application();
    return state().quitting ? state().exitCode : code;
}

// The shared pointers are cleared before the window is destroyed, so events Qt sends during the
// destruction find no main window and no live ones. The workspace is a child of the main window
// and goes with it.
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
