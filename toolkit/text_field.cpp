/*
 * Implements the toolkit's text fields on top of QLineEdit. gFields owns each field and doubles as
 * the list of valid handles, so functions look a handle up there before they follow it. At most
 * one field is active; its host's surface passes the keyboard focus on to it. Typed characters
 * come in through text_edit_handle_key, which turns the toolkit event back into a Qt key event for
 * the line edit, while the edit commands call the line edit directly. Selection and clipboard
 * changes are gathered into one queued callback.
 */
#include "toolkit/text_field.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTimer>

#include <map>
#include <memory>

#include "bookdata/codepage.h"
#include "toolkit/field_characters.h"
#include "toolkit/internal.h"
#include "toolkit/keys.h"

namespace quillon::tk {

void send_key_to_field(QWidget* field, const QKeyEvent& e);

class TextField {
  public:
    // The line edit is a Qt child of the host's surface and goes away with it, so this pointer
    // must be able to become null by itself.
    QPointer<QLineEdit> edit;
    Win host = nullptr;
};

namespace {

// Keyed by the raw pointer, so that a handle can be tested without being dereferenced.
std::map<TextField*, std::unique_ptr<TextField>> gFields;
// May name a field whose host is already gone; active_field filters that case out.
TextField* gActive = nullptr;
std::function<void()> gEditStateChanged;
bool gEditStateQueued = false;

// Many changes in one go, such as a mouse drag that extends a selection, queue a single call.
void edit_state_changed() {
    if (!gEditStateChanged || gEditStateQueued) {
        return;
    }
    gEditStateQueued = true;
    QTimer::singleShot(0, qApp, [] {
        // Cleared before the callback runs, so that a change made by the callback itself queues
        // another call instead of being lost.
        gEditStateQueued = false;
        // The callback may have been replaced by an empty one since the call was queued.
        if (gEditStateChanged) {
            gEditStateChanged();
        }
    });
}

bool live_field(TextField* f) {
    // The order matters: the lookup in gFields must succeed before f->host and f->edit may be
    // read.
    return f != nullptr && gFields.count(f) != 0 && alive(f->host) && !f->edit.isNull();
}

// The key a translated code stands for, when the field is handed a character
// event that did not come from a key press.
int qt_key_of_code(int code, Qt::KeyboardModifiers& mods) {
    switch (code) {
        case 8:
            return Qt::Key_Backspace;
        case 13:
            return Qt::Key_Return;
        case 27:
            return Qt::Key_Escape;
        // Codes 127 and 317 are both the Delete key; 127 carries Shift as well. Modifiers are only
        // added to `mods`, so those the caller has set remain.
        case 127:
            mods |= Qt::ShiftModifier;
            return Qt::Key_Delete;
        case 301:
            return Qt::Key_Up;
        case 302:
            return Qt::Key_Down;
        case 303:
            return Qt::Key_Right;
        case 304:
            return Qt::Key_Left;
        case 305:
            return Qt::Key_PageUp;
        case 306:
            return Qt::Key_PageDown;
        case 307:
            return Qt::Key_Home;
        case 308:
            // Some codes stand for a key together with Control: 309 becomes Control+Home, and 313
            // becomes Control+Left.
            return Qt::Key_End;
        case 309:
            mods |= Qt::ControlModifier;
            return Qt::Key_Home;
        case 310:
            mods |= Qt::ControlModifier;
            return Qt::Key_End;
        case 312:
            return Qt::Key_Insert;
        case 313:
            mods |= Qt::ControlModifier;
            return Qt::Key_Left;
        case 314:
            mods |= Qt::ControlModifier;
            return Qt::Key_Right;
        case 317:
            return Qt::Key_Delete;
        // 0 tells the caller that the code names no editing key, so a code below 256 is then taken
        // as a character.
        default:
            return 0;
    }
}

}  // namespace

TextField* create_text_field(Win host, const Rect& rect, int maxLength, const FontDesc& font) {
    if (!alive(host)) {
        return nullptr;
    }
    auto f = std::make_unique<TextField>();
    f->host = host;
    f->edit = new QLineEdit(host->surface);
    f->edit->setFrame(false);
    f->edit->setTextMargins(0, 0, 0, 0);
    f->edit->setContentsMargins(0, 0, 0, 0);
    f->edit->setMaxLength(maxLength);
    f->edit->setValidator(new DisplayCharacters(f->edit));
    f->edit->setFont(qt_font(font, screen_dpi()));
    // Focus comes by click or from the program, not by Tab.
    f->edit->setFocusPolicy(Qt::ClickFocus);
    f->edit->setGeometry(rect.left, rect.top, rect.width(), rect.height());
    // A child widget added to a parent that is already on screen stays hidden until it is shown
    // explicitly.
    f->edit->show();
    QObject::connect(f->edit, &QLineEdit::selectionChanged, f->edit, edit_state_changed);
    // The raw pointer is taken before the move, since `f` is empty afterwards.
    TextField* raw = f.get();
    gFields.emplace(raw, std::move(f));
    return raw;
}

FieldEditState field_edit_state(TextField* f) {
    FieldEditState st;
    if (!live_field(f)) {
        return st;
    }
    st.selection = f->edit->hasSelectedText();
    st.canPaste = !f->edit->isReadOnly() && !QApplication::clipboard()->text().isEmpty();
    return st;
}

// Replaces any earlier callback. The clipboard is connected once, and only when the application
// exists; a call made before that leaves the connection to a later call.
void on_field_edit_state_changed(std::function<void()> changed) {
    gEditStateChanged = std::move(changed);
    static bool connected = false;
    if (!connected && qApp != nullptr) {
        connected = true;
        QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, qApp,
                         edit_state_changed);
    }
}

void destroy_text_field(TextField* f) {
    // Also covers null and a field destroyed before, since neither is in the map.
    if (gFields.count(f) == 0) {
        return;
    }
    if (gActive == f) {
        gActive = nullptr;
    }
    // The surface must stop passing its focus to an edit that is about to go.
    if (alive(f->host) && f->host->surface->focusProxy() == f->edit) {
        f->host->surface->setFocusProxy(nullptr);
    }
    if (!f->edit.isNull()) {
        f->edit->hide();
        // Deletion waits for the event loop, since this may be called while the line edit is still
        // handling an event.
        f->edit->deleteLater();
    }
    // Frees the TextField, so `f` must not be used after this.
    gFields.erase(f);
}

void move_text_field(TextField* f, const Rect& rect) {
    if (live_field(f)) {
        f->edit->setGeometry(rect.left, rect.top, rect.width(), rect.height());
    }
}

void set_field_font(TextField* f, const FontDesc& font) {
    if (live_field(f)) {
        f->edit->setFont(qt_font(font, screen_dpi()));
    }
}

std::string field_text(TextField* f) {
    return live_field(f) ? field_display_bytes(f->edit->text()) : std::string();
}

void set_field_text(TextField* f, const std::string& text) {
    if (live_field(f)) {
        // Setting the text also drops the selection and the undo history and puts the caret at the
        // end.
        f->edit->setText(to_qt(text));
    }
}

void set_field_selection(TextField* f, int start, int end) {
    if (!live_field(f)) {
        return;
    }
    int n = static_cast<int>(f->edit->text().size());
    start = std::clamp(start, 0, n);
    end = std::clamp(end, 0, n);
    f->edit->setCursorPosition(start);
    // A negative step selects backwards. In "hello", start 4 and end 1 put the cursor at 4 and
    // move it by -3, so "ell" is selected with the caret at 1.
    f->edit->cursorForward(true, end - start);
}

void field_selection(TextField* f, int& start, int& end) {
    start = end = 0;
    if (!live_field(f)) {
        return;
    }
    int caret = f->edit->cursorPosition();
    if (f->edit->hasSelectedText()) {
        int s = f->edit->selectionStart();
        int e = s + static_cast<int>(f->edit->selectedText().size());
        // The start is the edge opposite the caret. With offsets 1 to 4 selected and the caret at
        // 1, this gives start 4 and end 1, which set_field_selection turns back into the same
        // selection.
        start = caret == s ? e : s;
        end = caret;
    } else {
        start = end = caret;
    }
}

// Null or a dead field leaves no field active. The previous field's host stops passing its focus
// on, unless its proxy has been pointed elsewhere meanwhile.
void set_active_field(TextField* f) {
    if (gActive != nullptr && live_field(gActive) && gActive != f) {
        if (gActive->host->surface->focusProxy() == gActive->edit) {
            gActive->host->surface->setFocusProxy(nullptr);
        }
    }
    gActive = live_field(f) ? f : nullptr;
    if (gActive == nullptr) {
        return;
    }
    QWidget* surface = gActive->host->surface;
    // Read before the proxy is set, because hasFocus answers for the proxy once there is one.
    bool hostHadFocus = surface->hasFocus();
    surface->setFocusProxy(gActive->edit);
    if (hostHadFocus) {
        gActive->edit->setFocus(Qt::OtherFocusReason);
    }
}

TextField* active_field() {
    return live_field(gActive) ? gActive : nullptr;
}

TextField* focus_active_field() {
    // A field the user clicked into is the active one.
    QWidget* fw = QApplication::focusWidget();
    // The focus can move by a click without set_active_field being called, so gActive is brought
    // up to date here from Qt's focus widget.
    if (fw != nullptr && (gActive == nullptr || gActive->edit != fw)) {
        for (auto& [raw, field] : gFields) {
            if (field->edit == fw && alive(field->host)) {
                gActive = raw;
                break;
            }
        }
    }
    TextField* f = active_field();
    if (f == nullptr) {
        return nullptr;
    }
    return focus_window() == f->host ? f : nullptr;
}

void text_edit_handle_key(const Event& e) {
    TextField* f = focus_active_field();
    if (f == nullptr || e.type != kChar || e.key == kVkTab) {
        return;
    }
    const QKeyEvent* current = state().currentKey;
    // A key press whose text is at most one character is passed on as Qt reported it, keeping its
    // modifiers. Longer text, or an event with no key press behind it, is rebuilt from the
    // toolkit's code below.
    if (current != nullptr && current->text().toUcs4().size() <= 1) {
        // The key itself, with the character as typed: the field puts one
        // outside the display code page in its close form.
        QKeyEvent k(QEvent::KeyPress, current->key(), current->modifiers(), current->text());
        send_key_to_field(f->edit, k);
        return;
    }
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    if (e.shift) {
        mods |= Qt::ShiftModifier;
    }
    if (e.control) {
        mods |= Qt::ControlModifier;
    }
    QString text;
    int key = qt_key_of_code(e.key, mods);
    // A code below 256 that is no editing key is a character in display bytes: 65 gives the text
    // "A". The text is what gets inserted; the key number only accompanies it and may be
    // Key_unknown.
    if (e.key < 256 && key == 0) {
        char32_t c = display_to_unicode(static_cast<std::uint8_t>(e.key));
        text = QString(QChar(static_cast<char16_t>(c)));
        key = virtual_key_of_name(std::string(1, static_cast<char>(e.key)));
        key = key != 0 ? qt_key_of_virtual(key) : Qt::Key_unknown;
    }
    // A code of 256 or more without a key, such as 311, is dropped.
    if (key == 0) {
        return;
    }
    QKeyEvent k(QEvent::KeyPress, key, mods, text);
    send_key_to_field(f->edit, k);
}

void text_edit_handle_event(Win w, const Event& e) {
    if (e.type != kCommand) {
        return;  // the field redraws, moves its caret and tracks the mouse itself
    }
    TextField* f = focus_active_field();
    // A null `w` accepts the active field of whichever host has the focus; otherwise the command
    // must be meant for the field's own host.
    if (f == nullptr || (w != nullptr && f->host != w)) {
        return;
    }
    switch (e.command) {
        case 515:
            f->edit->cut();
            break;
        case 516:
            f->edit->copy();
            break;
        case 517:
            f->edit->paste();
            break;
        case 518:
            f->edit->del();
            break;
        default:
            break;
    }
}

}  // namespace quillon::tk

namespace quillon::tk {

void set_accessible_name(TextField* f, const std::string& name) {
    if (f != nullptr && f->edit != nullptr) {
        f->edit->setAccessibleName(to_qt(name));
    }
}

}  // namespace quillon::tk
