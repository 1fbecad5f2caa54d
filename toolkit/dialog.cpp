/*
 * Runs the toolkit's dialogs and message boxes on Qt widgets. A dialog is built from a resource
 * registered beforehand, gets its created event while still hidden, and then reports its controls
 * to one handler, whose false result closes it. The functions that take a dialog look it up in
 * gDialogs first, so a handle to a closed one does nothing. Boxes are announced to an observer,
 * which may answer in place of the screen. The last part gives a script the same view of the
 * topmost dialog or box and works its controls by caption or row.
 */
#include "toolkit/dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "toolkit/internal.h"

namespace quillon::tk {

namespace {
std::vector<DialogResource> gResources;
DialogObserver gObserver;
// The dialogs that are open or being created. close_dialog takes a dialog out before Qt deletes
// it, so a pointer must be looked up here before it is used.
std::set<Dialog*> gDialogs;
std::vector<Dialog*> gOrder;  // most recently shown last
// How many message boxes are executing now; show_box uses it to recognise an error raised over
// another box.
int gBoxDepth = 0;
}  // namespace

// A Qt dialog that turns Qt's signals into DialogEvents for its handler. It keeps its own copy of
// the resource, so registering other resources later does not affect it. The main window is its Qt
// parent.
class Dialog : public QDialog {
  public:
    Dialog(const DialogResource& res, DialogHandler h, long value)
        : QDialog(state().mainWindow), resource(res), handler(std::move(h)), appValue(value) {}
    DialogResource resource;
    DialogHandler handler;
    long appValue = 0;
    bool modal = false;
    // Set by close_dialog and never reset. From then on send drops events, so hiding the dialog
    // cannot reach the handler again, and closeEvent lets the close through.
    bool closing = false;
    // Maps control ids to widgets that the Qt dialog owns. If a resource repeats an id, the last
    // widget with it is the one found here.
    std::map<int, QWidget*> controls;

    // The handler may close the dialog itself and still return false: close_dialog ignores a
    // dialog that is no longer registered.
    void send(const DialogEvent& e) {
        if (closing || !handler) {
            return;
        }
        if (!handler(this, e)) {
            close_dialog(this);
        }
    }
    void control_event(int id, int kind, bool doubleClick = false) {
        DialogEvent e;
        e.type = kDialogControl;
        e.control.id = id;
        e.control.kind = kind;
        e.control.doubleClick = doubleClick;
        send(e);
    }

  protected:
    // Escape and the close box act as the Cancel button (control 2).
    void reject() override { control_event(2, kPushButton); }
    // The close is refused at first and handed to the handler as a press of control 2. The dialog
    // goes away only if the handler returns false or calls close_dialog.
    void closeEvent(QCloseEvent* e) override {
        if (!closing) {
            e->ignore();
            control_event(2, kPushButton);
        }
    }
    // The handler hears of the activation before Qt processes it, and QDialog gets the event in
    // either case.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::WindowActivate && !closing) {
            DialogEvent d;
            d.type = kDialogActivated;
            send(d);
        }
        return QDialog::event(e);
    }
};

// Replaces the whole list, so pointers obtained from find_dialog_resource are no longer valid
// afterwards.
void register_dialogs(std::vector<DialogResource> dialogs) {
    gResources = std::move(dialogs);
}

// When two resources share an id, the first one registered is found.
const DialogResource* find_dialog_resource(int id) {
    for (const auto& r : gResources) {
        if (r.id == id) {
            return &r;
        }
    }
    return nullptr;
}

void set_dialog_observer(DialogObserver observer) {
    gObserver = std::move(observer);
}

// The shown callback runs first and cannot affect the outcome. Without an answer callback the
// result is empty.
std::optional<std::string> announce_box(BoxKind kind, const std::string& text) {
    if (gObserver.shown) {
        gObserver.shown(kind, text);
    }
    if (gObserver.answer) {
        return gObserver.answer(kind, text);
    }
    return std::nullopt;
}

namespace {

// A list box is named, for assistive technology, with the text that labels
// it: the nearest label above it that overlaps it sideways, else the
// dialog's title. A label with a mnemonic moves the focus to it.
void name_list_boxes(Dialog* d) {
    for (auto& [id, w] : d->controls) {
        auto* list = qobject_cast<QListWidget*>(w);
        if (list == nullptr) {
            continue;
        }
        const QRect lr = list->geometry();
        QLabel* best = nullptr;
        for (auto& [otherId, other] : d->controls) {
            auto* label = qobject_cast<QLabel*>(other);
            if (label == nullptr || label->text().trimmed().isEmpty()) {
                continue;
            }
            const QRect r = label->geometry();
            // The label may reach two pixels into the list box: for a list whose top is at 40, a
            // label bottom of 42 still counts as above.
            const bool above = r.bottom() <= lr.top() + 2;
            const bool overlaps = r.left() < lr.right() && r.right() > lr.left();
            // The greatest bottom edge is the nearest label; on a tie the label with the lower id
            // stays.
            if (above && overlaps && (best == nullptr || r.bottom() > best->geometry().bottom())) {
                best = label;
            }
        }
        if (best == nullptr) {
            // A list box alone in its dialog is what the dialog is about.
            list->setAccessibleName(d->windowTitle());
        } else {
            QString name = best->text();
            // Removes mnemonic marks but keeps a doubled ampersand as one: "&Files:" ends up as
            // "Files", and "R&&D" as "R&D".
            name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
            name = name.trimmed();
            if (name.endsWith(QLatin1Char(':'))) {
                name.chop(1);
            }
            list->setAccessibleName(name);
            best->setBuddy(list);
        }
    }
}

// Returns a hidden dialog that is already in gDialogs but has not had its created event. With an
// unknown id or no main window it sets the last error to 1 and returns null.
Dialog* build_dialog(int id, DialogHandler handler, long appValue) {
    const DialogResource* res = find_dialog_resource(id);
    if (res == nullptr || state().mainWindow == nullptr) {
        set_last_error(1);
        return nullptr;
    }
    auto* d = new Dialog(*res, std::move(handler), appValue);
    d->setWindowTitle(to_qt(res->title));
    d->setFixedSize(res->width, res->height);
    for (const ControlResource& c : res->controls) {
        QRect r(c.rect.left, c.rect.top, c.rect.width(), c.rect.height());
        QWidget* w = nullptr;
        // The lambdas below copy the id, because c is a reference that ends with this loop step
        // while the connections last as long as the dialog.
        int cid = c.id;
        switch (c.kind) {
            case kPushButton: {
                auto* b = new QPushButton(to_qt(c.caption), d);
                b->setDefault(c.isDefault);
                // Push buttons in a QDialog are auto-default unless told otherwise, and one that
                // has the focus would then take the Enter key from the resource's default button.
                b->setAutoDefault(c.isDefault);
                QObject::connect(b, &QPushButton::clicked, d,
                                 [d, cid] { d->control_event(cid, kPushButton); });
                w = b;
                break;
            }
            case kCheckBox: {
                auto* b = new QCheckBox(to_qt(c.caption), d);
                // clicked is not emitted by setChecked, so set_checked does not come back to the
                // handler as an event.
                QObject::connect(b, &QCheckBox::clicked, d,
                                 [d, cid] { d->control_event(cid, kCheckBox); });
                w = b;
                break;
            }
            case kListBox: {
                auto* l = new QListWidget(d);
                // This signal also fires when code changes the selection, which is why list_clear,
                // list_add and list_select block the list's signals.
                QObject::connect(l, &QListWidget::itemSelectionChanged, d,
                                 [d, cid] { d->control_event(cid, kListBox); });
                QObject::connect(l, &QListWidget::itemDoubleClicked, d, [d, cid](QListWidgetItem*) {
                    d->control_event(cid, kListBox, true);
                });
                w = l;
                break;
            }
            case kEditText:
                // Edit fields send no events; a handler reads them with control_text when it needs
                // the text.
                w = new QLineEdit(to_qt(c.caption), d);
                break;
            case kGroupRule: {
                auto* f = new QFrame(d);
                f->setFrameShape(QFrame::HLine);
                f->setFrameShadow(QFrame::Sunken);
                w = f;
                break;
            }
            case kIcon: {
                // "program": the program's own icon; otherwise the system's
                // information icon.
                auto* l = new QLabel(d);
                QIcon icon = c.caption == "program"
                                 ? QApplication::windowIcon()
                                 : d->style()->standardIcon(QStyle::SP_MessageBoxInformation);
                l->setPixmap(icon.pixmap(QSize(32, 32), d->devicePixelRatioF()));
                w = l;
                break;
            }
            // Kinds not listed above become word-wrapped text.
            default: {
                auto* l = new QLabel(to_qt(c.caption), d);
                l->setWordWrap(true);
                l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                w = l;
                break;
            }
        }
        w->setGeometry(r);
        // Stored on the widget so that topmost_dialog, which walks plain child widgets, can read
        // the id back.
        w->setProperty("quillonControl", c.id);
        w->setProperty("quillonKind", c.kind);
        d->controls[c.id] = w;
    }
    // Must follow the loop: it compares the final positions of labels and lists, whatever their
    // order in the resource.
    name_list_boxes(d);
    gDialogs.insert(d);
    return d;
}

// The handler may close the dialog during this event, so both callers look in gDialogs again
// before showing it.
void created(Dialog* d) {
    DialogEvent e;
    e.type = kDialogCreated;
    d->send(e);
}

// Null for a closed dialog, an unknown id or a control of another type. Callers can therefore try
// one widget type after another without checking the kind first.
template <typename T>
T* control(Dialog* d, int id) {
    if (!is_dialog(d)) {
        return nullptr;
    }
    auto it = d->controls.find(id);
    return it == d->controls.end() ? nullptr : qobject_cast<T*>(it->second);
}

}  // namespace

// True means that the dialog was created, not that the user confirmed it. False means that
// quitting was requested or the dialog could not be built.
bool run_modal_dialog(int id, DialogHandler handler, long appValue) {
    if (quit_requested()) {
        return false;
    }
    Dialog* d = build_dialog(id, std::move(handler), appValue);
    if (d == nullptr) {
        return false;
    }
    d->modal = true;
    d->setModal(true);
    // Sent before the dialog is shown, so the handler can fill the controls first.
    created(d);
    if (gDialogs.count(d) == 0) {
        return true;  // closed while being created
    }
    gOrder.push_back(d);
    // With playModal set, the callback works the dialog in place of the nested event loop, and a
    // dialog it leaves open is closed here.
    if (gObserver.playModal) {
        gObserver.playModal(d);
        if (gDialogs.count(d) != 0) {
            close_dialog(d);
        }
        return true;
    }
    d->exec();
    // exec can also return without close_dialog having run; closing here still sends the destroy
    // event. Only the pointer's value is looked up, since the dialog may already be closed.
    if (gDialogs.count(d) != 0) {
        close_dialog(d);
    }
    reactivate_main_window();
    return true;
}

// Returns as soon as the dialog is shown. Null also covers a handler that closed it during the
// created event.
Dialog* run_modeless_dialog(int id, DialogHandler handler, long appValue) {
    Dialog* d = build_dialog(id, std::move(handler), appValue);
    if (d == nullptr) {
        return nullptr;
    }
    created(d);
    if (gDialogs.count(d) == 0) {
        return nullptr;
    }
    gOrder.push_back(d);
    d->show();
    return d;
}

void close_dialog(Dialog* d) {
    if (!is_dialog(d) || d->closing) {
        return;
    }
    // The destroy event's result is not asked: the dialog is closing anyway.
    d->closing = true;
    if (d->handler) {
        DialogEvent e;
        e.type = kDialogDestroy;
        // Called directly, because send drops everything once closing is set. The dialog is still
        // in gDialogs at this point, so the handler can read its controls for the last time.
        d->handler(d, e);
    }
    gDialogs.erase(d);
    gOrder.erase(std::remove(gOrder.begin(), gOrder.end(), d), gOrder.end());
    // done ends the nested loop that exec runs. A modal dialog closed before it was shown has no
    // such loop and is only hidden.
    if (d->modal && d->isVisible()) {
        d->done(0);
    } else {
        d->hide();
    }
    // The call often comes from the dialog's own handler or a button's signal, so deleting at once
    // would destroy an object whose methods are still on the stack.
    d->deleteLater();
}

bool is_dialog(Dialog* d) {
    return d != nullptr && gDialogs.count(d) != 0;
}

void bring_dialog_to_front(Dialog* d) {
    if (is_dialog(d)) {
        d->show();
        d->raise();
        d->activateWindow();
        // Moving it to the end keeps gOrder in step with the screen, as topmost searches from
        // there.
        gOrder.erase(std::remove(gOrder.begin(), gOrder.end(), d), gOrder.end());
        gOrder.push_back(d);
    }
}

void send_dialog_event(Dialog* d, const DialogEvent& e) {
    if (is_dialog(d)) {
        d->send(e);
    }
}

// A closed dialog gives 0, the same as a stored value of 0.
long dialog_app_value(Dialog* d) {
    return is_dialog(d) ? d->appValue : 0;
}
void set_dialog_app_value(Dialog* d, long value) {
    if (is_dialog(d)) {
        d->appValue = value;
    }
}

void set_dialog_title(Dialog* d, const std::string& title) {
    if (is_dialog(d)) {
        d->setWindowTitle(to_qt(title));
    }
}

std::string dialog_title(Dialog* d) {
    return is_dialog(d) ? from_qt(d->windowTitle()) : std::string();
}

void set_control_text(Dialog* d, int id, const std::string& text) {
    if (auto* l = control<QLabel>(d, id)) {
        // The cast to QAbstractButton below covers push buttons and check boxes alike; list boxes
        // and rules match no branch and are left alone.
        l->setText(to_qt(text));
    } else if (auto* b = control<QAbstractButton>(d, id)) {
        b->setText(to_qt(text));
    } else if (auto* e = control<QLineEdit>(d, id)) {
        e->setText(to_qt(text));
    }
}

std::string control_text(Dialog* d, int id) {
    if (auto* l = control<QLabel>(d, id)) {
        return from_qt(l->text());
    }
    if (auto* b = control<QAbstractButton>(d, id)) {
        return from_qt(b->text());
    }
    if (auto* e = control<QLineEdit>(d, id)) {
        return from_qt(e->text());
    }
    return {};
}

void focus_dialog_control(Dialog* d, int id) {
    if (!is_dialog(d)) {
        return;
    }
    auto it = d->controls.find(id);
    if (it != d->controls.end()) {
        it->second->setFocus(Qt::OtherFocusReason);
    }
}

void enable_dialog_control(Dialog* d, int id, bool enable) {
    // The count test matters: indexing the map with an unknown id would insert a null widget and
    // then call through it.
    if (is_dialog(d) && d->controls.count(id)) {
        d->controls[id]->setEnabled(enable);
    }
}

void show_dialog_control(Dialog* d, int id, bool show) {
    if (is_dialog(d) && d->controls.count(id)) {
        d->controls[id]->setVisible(show);
    }
}

void set_checked(Dialog* d, int id, bool checked) {
    if (auto* b = control<QCheckBox>(d, id)) {
        b->setChecked(checked);
    }
}

bool is_checked(Dialog* d, int id) {
    auto* b = control<QCheckBox>(d, id);
    return b != nullptr && b->isChecked();
}

void list_clear(Dialog* d, int id) {
    if (auto* l = control<QListWidget>(d, id)) {
        QSignalBlocker block(l);
        l->clear();
    }
}

void list_add(Dialog* d, int id, const std::string& text) {
    if (auto* l = control<QListWidget>(d, id)) {
        QSignalBlocker block(l);
        l->addItem(to_qt(text));
        // Leaves no row selected after an addition, also dropping an earlier selection. Call
        // list_select after the last list_add.
        l->setCurrentRow(-1);
    }
}

int list_count(Dialog* d, int id) {
    auto* l = control<QListWidget>(d, id);
    return l != nullptr ? l->count() : 0;
}

int list_selected(Dialog* d, int id) {
    auto* l = control<QListWidget>(d, id);
    // In Qt a row can be current without being selected, so the selection is tested before the
    // current row is trusted.
    if (l == nullptr || l->selectedItems().isEmpty()) {
        return -1;
    }
    return l->currentRow();
}

void list_select(Dialog* d, int id, int row) {
    if (auto* l = control<QListWidget>(d, id)) {
        QSignalBlocker block(l);
        // A row of -1 clears the selection.
        l->setCurrentRow(row);
    }
}

std::string list_text(Dialog* d, int id, int row) {
    auto* l = control<QListWidget>(d, id);
    if (l == nullptr || row < 0 || row >= l->count()) {
        return {};
    }
    return from_qt(l->item(row)->text());
}

// --- boxes ----------------------------------------------------------------------------------

namespace {

std::string box_title() {
    ToolkitState& s = state();
    return s.mainWindow != nullptr ? from_qt(s.mainWindow->windowTitle()) : std::string();
}

// An observer with an answer callback replaces the screen, and its answer is discarded because
// these boxes have a single button. Once quitting is requested nothing is shown, though the
// observer has been told.
void show_box(BoxKind kind, const std::string& text) {
    if (gObserver.shown) {
        gObserver.shown(kind, text);
    }
    if (gObserver.answer) {
        gObserver.answer(kind, text);
        return;
    }
    if (quit_requested()) {
        return;
    }
    // An error box over a box is shown system-modal, titled with the module
    // name.
    bool stacked = gBoxDepth > 0 && kind == BoxKind::Error;
    std::string title = stacked ? std::string("VELRD") : box_title();
    if (kind == BoxKind::Fatal) {
        title = "System Error";
    }
    QMessageBox box(kind == BoxKind::Notice ? QMessageBox::Information : QMessageBox::Critical,
                    to_qt(title), to_qt(text), QMessageBox::Ok, state().mainWindow);
    if (stacked || kind == BoxKind::Fatal) {
        box.setWindowModality(Qt::ApplicationModal);
    }
    // Counts only while exec runs its nested loop. An error raised from that loop over a notice
    // sees a depth of 1 and is shown as stacked.
    ++gBoxDepth;
    box.exec();
    --gBoxDepth;
    reactivate_main_window();
}

}  // namespace

void notice_box(const std::string& text) {
    show_box(BoxKind::Notice, text);
}
void error_box(const std::string& text) {
    show_box(BoxKind::Error, text);
}

void fatal_box(const std::string& text) {
    static bool inFatal = false;
    // A fatal error raised while the fatal box is open skips a second box and goes straight on to
    // ending the process.
    if (!inFatal) {
        inFatal = true;
        show_box(BoxKind::Fatal, text);
        inFatal = false;
    }
    // _Exit does not flush the standard streams, so their buffers are written out here.
    std::fflush(stdout);
    std::fflush(stderr);
    // The callback gets the exit code and may leave by its own means; if it returns, the process
    // still ends below.
    if (gObserver.exit) {
        gObserver.exit(1);
    }
    if (state().mainWindow != nullptr) {
        state().mainWindow->hide();
    }
    std::_Exit(1);  // nothing more runs: no handler, no destructor
}

// --- the script mode's view ---------------------------------------------------------------

namespace {

// An active modal widget wins, which also covers message boxes, as they are never in gOrder.
// Otherwise it is the visible dialog shown or raised last.
QWidget* topmost() {
    if (QWidget* m = QApplication::activeModalWidget()) {
        return m;
    }
    for (auto it = gOrder.rbegin(); it != gOrder.rend(); ++it) {
        if ((*it)->isVisible()) {
            return *it;
        }
    }
    return nullptr;
}

}  // namespace

QWidget* topmost_dialog_widget() {
    return topmost();
}

namespace {

// Lets a script give captions without mnemonics: "OK" matches a button labelled "&OK".
QString plain(QString s) {
    return s.remove(QLatin1Char('&'));
}

}  // namespace

bool topmost_dialog(DialogSnapshot& out) {
    QWidget* w = topmost();
    if (w == nullptr) {
        return false;
    }
    out = DialogSnapshot{};
    out.title = w->windowTitle().toStdString();
    // Null when the topmost widget is a message box. The branches below use that to skip the box's
    // inner labels, whose text has already been taken from the box itself.
    auto* d = dynamic_cast<Dialog*>(w);
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        DialogSnapshot::Control text;
        text.kind = kStaticText;
        text.text = box->text().toStdString();
        out.controls.push_back(text);
    }
    for (QWidget* c : w->findChildren<QWidget*>()) {
        DialogSnapshot::Control sc;
        // A widget without the property, such as a message box button, gives 0.
        sc.id = c->property("quillonControl").toInt();
        sc.enabled = c->isEnabled();
        if (auto* b = qobject_cast<QAbstractButton*>(c)) {
            sc.kind = qobject_cast<QCheckBox*>(c) != nullptr ? kCheckBox : kPushButton;
            sc.text = b->text().toStdString();
            sc.checked = b->isChecked();
        } else if (auto* l = qobject_cast<QListWidget*>(c)) {
            sc.kind = kListBox;
            for (int i = 0; i < l->count(); ++i) {
                sc.rows.push_back(l->item(i)->text().toStdString());
            }
            sc.selected = l->selectedItems().isEmpty() ? -1 : l->currentRow();
        } else if (auto* edit = qobject_cast<QLineEdit*>(c); edit != nullptr && d != nullptr) {
            sc.kind = kEditText;
            sc.text = edit->text().toStdString();
        } else if (auto* lab = qobject_cast<QLabel*>(c); lab != nullptr && d != nullptr) {
            sc.kind = kStaticText;
            sc.text = lab->text().toStdString();
        } else {
            continue;
        }
        // Hidden controls are left out for message boxes but reported for the toolkit's own
        // dialogs.
        if (!c->isVisible() && d == nullptr) {
            continue;
        }
        out.controls.push_back(sc);
    }
    return true;
}

bool dialog_push(const std::string& caption) {
    QWidget* w = topmost();
    if (w == nullptr) {
        return false;
    }
    QString wanted = plain(QString::fromStdString(caption));
    for (auto* b : w->findChildren<QAbstractButton*>()) {
        if (plain(b->text()) == wanted && b->isEnabled() && b->isVisible()) {
            // The handlers run inside click and may close the dialog, so nothing is touched
            // afterwards. If the button opens a modal dialog, this call does not return until that
            // one has ended.
            b->click();
            return true;
        }
    }
    return false;
}

bool dialog_select(int row, bool doubleClick) {
    QWidget* w = topmost();
    auto* l = w != nullptr ? w->findChild<QListWidget*>() : nullptr;
    if (l == nullptr || row < 0 || row >= l->count()) {
        return false;
    }
    // Signals are not blocked here, so the handler gets the selection event just as it would from
    // a user. Only the first list box found in the dialog is used.
    l->setCurrentRow(row);
    if (doubleClick) {
        emit l->itemDoubleClicked(l->item(row));
    }
    return true;
}

bool dialog_check(const std::string& caption) {
    QWidget* w = topmost();
    if (w == nullptr) {
        return false;
    }
    QString wanted = plain(QString::fromStdString(caption));
    for (auto* b : w->findChildren<QCheckBox*>()) {
        if (plain(b->text()) == wanted && b->isEnabled()) {
            // click toggles the box, so a second call with the same caption undoes the first, and
            // unlike set_checked it reaches the handler.
            b->click();
            return true;
        }
    }
    return false;
}

}  // namespace quillon::tk
