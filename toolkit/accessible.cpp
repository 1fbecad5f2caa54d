// The platform's accessibility objects for windows that draw their content:
// a list whose items are made only when asked for, and a read-only text.
#include "toolkit/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QColor>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <map>

#include "toolkit/internal.h"

namespace quillon::tk {

namespace {

// Lets assistive tools read windows that paint their own content, as a list, a text or a progress
// bar, and tells them what has changed. set_accessible_model ties a model to a window and
// registers an interface object for the window's surface. That object keeps no model; it looks one
// up in the shared map at each query, so it falls back to plain answers once the window or model
// is gone. announce_accessible_changes compares each model with the snapshot from the last
// announcement and sends Qt events for the differences.
struct Told {
    std::string name;
    // Rows for a list, the current value for a progress bar. Starting at -1 makes a first count or
    // value of 0 or more look changed.
    int count = -1;
    // Differs from -1 as well, so a first look at a list without a selection still counts as a
    // change.
    int selected = -2;
    bool focused = false;
    // Stands in for the text so that a copy need not be kept; equal hashes are taken to mean
    // unchanged text.
    std::size_t textHash = 0;
    int anchor = -1;
    // The moving end of the selection, which is also the cursor; it may lie before the anchor.
    int end = -1;
};

struct Attached {
    std::shared_ptr<AccessibleModel> model;
    // Turns null by itself when Qt destroys the widget, which may happen before this entry is
    // removed.
    QPointer<QWidget> surface;
    Told told;
    // Set until the first announcement, so that initial content is not reported as a change of
    // name, rows or text.
    bool fresh = true;
};

// References into the map stay valid while other windows are added or removed, so announce can
// hold one across its calls.
std::map<Win, Attached>& attached() {
    static std::map<Win, Attached> m;
    return m;
}

// Qt hands over a QObject and not a Win, so the entries are searched by surface. The pointer
// returned is good until that entry is erased.
Attached* attached_of(QObject* o) {
    if (o == nullptr) {
        return nullptr;
    }
    for (auto& [w, a] : attached()) {
        // Entries of closed windows stay in the map until the next announcement drops them, so
        // they must be skipped here.
        if (alive(w) && a.surface == o && a.model) {
            return &a;
        }
    }
    return nullptr;
}

// Maps just the top left corner from surface to screen coordinates and keeps the size as it is.
QRect on_screen(QWidget* surface, const Rect& r) {
    if (surface == nullptr) {
        return {};
    }
    return QRect(surface->mapToGlobal(QPoint(r.left, r.top)), QSize(r.width(), r.height()));
}

bool has_focus(QWidget* surface) {
    return surface != nullptr && surface->hasFocus();
}

// The map owns the model. Callers ask again on each call and do not store the pointer, since a
// later set_accessible_model may free it.
AccessibleModel* model_of(QObject* o) {
    Attached* a = attached_of(o);
    return a != nullptr ? a->model.get() : nullptr;
}

// One row of a list; made when a listener first asks for it. It finds its
// list through the list's widget, so it outlives neither safely nor wrongly.
class RowAccess : public QAccessibleInterface {
  public:
    RowAccess(QWidget* list, int row) : list_(list), row_(row) {}
    bool isValid() const override;
    // A row has no QObject behind it, so Qt knows it by its id alone and events for it must be
    // built from the interface.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;

  private:
    // Null once the list's widget is destroyed; the methods below then answer as for a row without
    // a model.
    QPointer<QWidget> list_;
    int row_;
};

class ListAccess : public QAccessibleWidget {
  public:
    explicit ListAccess(QWidget* w) : QAccessibleWidget(w, QAccessible::List) {}

    AccessibleModel* model() const { return model_of(object()); }
    QString text(QAccessible::Text t) const override {
        AccessibleModel* m = model();
        if (t == QAccessible::Name && m != nullptr) {
            return to_qt(m->name());
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        return s;
    }
    int childCount() const override {
        AccessibleModel* m = model();
        // A negative row count is treated as an empty list.
        return m != nullptr ? std::max(0, m->row_count()) : 0;
    }
    QAccessibleInterface* child(int row) const override {
        if (row < 0 || row >= childCount()) {
            return nullptr;
        }
        // Asking twice for a row must give the same object, so its id is kept. The pointer is
        // fetched through Qt because the cache there owns the object.
        auto it = rows_.find(row);
        if (it != rows_.end()) {
            return QAccessible::accessibleInterface(it->second);
        }
        // Rows are made one at a time on request, so a long list costs nothing until a listener
        // walks it. Registering passes ownership to Qt.
        auto* made = new RowAccess(widget(), row);
        QAccessible::Id id = QAccessible::registerAccessibleInterface(made);
        rows_[row] = id;
        return made;
    }
    // Can find just those rows that child has already made; for any other interface the answer is
    // -1.
    int indexOfChild(const QAccessibleInterface* c) const override {
        for (const auto& [row, id] : rows_) {
            if (QAccessible::accessibleInterface(id) == c) {
                return row;
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        AccessibleModel* m = model();
        if (m == nullptr) {
            return nullptr;
        }
        const int sel = m->selected_row();
        // Looks near the selection, so at most 400 rows are tested however long the list is. With
        // row 1000 selected that is 800 to 1199; with none selected (-1) it starts at row 0 and
        // ends at 198.
        for (int row = std::max(0, sel - 200); row < std::min(m->row_count(), sel + 200); ++row) {
            if (m->row_shown(row) && on_screen(widget(), m->row_rect(row)).contains(x, y)) {
                return child(row);
            }
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        AccessibleModel* m = model();
        // The surface holds the keyboard focus for all rows, so the selected row counts as the
        // focused one while the surface has it.
        if (m == nullptr || !has_focus(widget()) || m->selected_row() < 0) {
            return nullptr;
        }
        return child(m->selected_row());
    }
    // The rows told so far belong to what the list showed before.
    void forget_rows() {
        // Deleting by id also destroys the RowAccess objects, so row pointers taken earlier must
        // not be used after this. The next call to child makes new ones.
        for (const auto& [row, id] : rows_) {
            QAccessible::deleteAccessibleInterface(id);
        }
        rows_.clear();
    }

  private:
    // Changed by child, which Qt declares const. Maps a row number to its id in Qt's cache.
    mutable std::map<int, QAccessible::Id> rows_;
};

bool RowAccess::isValid() const {
    AccessibleModel* m = model_of(list_);
    // A row object can outlast a shrinking list; its number is then past the end and it reports
    // itself invalid.
    return m != nullptr && row_ < m->row_count();
}
QWindow* RowAccess::window() const {
    QAccessibleInterface* list = parent();
    return list != nullptr ? list->window() : nullptr;
}
QAccessibleInterface* RowAccess::parent() const {
    return list_ != nullptr ? QAccessible::queryAccessibleInterface(list_) : nullptr;
}
QString RowAccess::text(QAccessible::Text t) const {
    AccessibleModel* m = model_of(list_);
    return t == QAccessible::Name && m != nullptr ? to_qt(m->row_name(row_)) : QString();
}
QRect RowAccess::rect() const {
    AccessibleModel* m = model_of(list_);
    // Visibility is checked first, so a row scrolled out of view gives an empty rectangle and is
    // not placed outside the window.
    if (m == nullptr || !m->row_shown(row_)) {
        return {};
    }
    return on_screen(list_, m->row_rect(row_));
}
QAccessible::State RowAccess::state() const {
    QAccessible::State s;
    AccessibleModel* m = model_of(list_);
    s.selectable = true;
    s.focusable = true;
    if (m == nullptr) {
        s.invalid = true;
        return s;
    }
    const bool selected = m->selected_row() == row_;
    s.selected = selected;
    // Follows the same rule as the list's focusChild, so that both give a listener the same
    // answer.
    s.focused = selected && has_focus(list_);
    s.offscreen = !m->row_shown(row_);
    s.invisible = s.offscreen;
    return s;
}

class TextAccess : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    // The role is editable text, while state marks it read-only and the setters below do nothing.
    explicit TextAccess(QWidget* w) : QAccessibleWidget(w, QAccessible::EditableText) {}

    AccessibleModel* model() const { return model_of(object()); }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) {
            // The cast matters: with two base classes the text part lies at another address than
            // the object, and a void pointer cannot correct that later.
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        AccessibleModel* m = model();
        if (m == nullptr) {
            return QAccessibleWidget::text(t);
        }
        if (t == QAccessible::Name) {
            return to_qt(m->name());
        }
        if (t == QAccessible::Value) {
            return all();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.focusable = true;
        s.selectableText = true;
        return s;
    }

    // QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override {
        *start = 0;
        *end = 0;
        // Start and end are already zero here, which is the answer for an unknown selection or a
        // missing model. Otherwise the bounds are sorted: anchor 9 and end 4 give 4 to 9.
        AccessibleModel* m = model();
        if (index != 0 || m == nullptr) {
            return;
        }
        *start = std::min(m->selection_anchor(), m->selection_end());
        *end = std::max(m->selection_anchor(), m->selection_end());
    }
    int selectionCount() const override {
        AccessibleModel* m = model();
        // An anchor equal to the end is a bare cursor and counts as no selection.
        return m != nullptr && m->selection_anchor() != m->selection_end() ? 1 : 0;
    }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override {
        AccessibleModel* m = model();
        return m != nullptr ? m->selection_end() : 0;
    }
    void setCursorPosition(int) override {}
    // The end is exclusive: 3 to 7 gives the four characters from 3. Offsets count UTF-16 units of
    // the converted text.
    QString text(int start, int end) const override { return all().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(all().size()); }
    QRect characterRect(int offset) const override {
        AccessibleModel* m = model();
        return m != nullptr ? on_screen(widget(), m->character_rect(offset)) : QRect();
    }
    int offsetAtPoint(const QPoint& point) const override {
        AccessibleModel* m = model();
        if (m == nullptr) {
            return -1;
        }
        QPoint p = widget()->mapFromGlobal(point);
        // Point takes the vertical coordinate first, the reverse of QPoint. The position arrives
        // in screen coordinates and must be mapped to the surface before the model sees it.
        return m->offset_at(Point{p.y(), p.x()});
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        AccessibleModel* m = model();
        *start = offset;
        *end = offset;
        // Without a model the range stays empty at the offset and no attributes are given.
        if (m == nullptr) {
            return {};
        }
        unsigned rgb = m->colour_at(offset, *start, *end);
        // Red is in the third byte and blue in the lowest, so 0xFF8000 is written as 255,128,0.
        QColor c(static_cast<QRgb>(rgb));
        // The colour tells a listener what kind of text this is.
        return QStringLiteral("fg-color:%1,%2,%3;").arg(c.red()).arg(c.green()).arg(c.blue());
    }

  private:
    // Converts the whole text anew on each call, so even asking for the character count costs as
    // much as reading everything.
    QString all() const {
        AccessibleModel* m = model();
        return m != nullptr ? to_qt(m->text()) : QString();
    }
};

class ProgressAccess : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit ProgressAccess(QWidget* w) : QAccessibleWidget(w, QAccessible::ProgressBar) {}

    AccessibleModel* model() const { return model_of(object()); }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) {
            // Needs the cast for the same reason as the text object: the value part has its own
            // address.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        AccessibleModel* m = model();
        if (m != nullptr && t == QAccessible::Name) {
            return to_qt(m->name());
        }
        if (m != nullptr && t == QAccessible::Value) {
            return QString::number(m->value());
        }
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override {
        AccessibleModel* m = model();
        return m != nullptr ? m->value() : 0;
    }
    void setCurrentValue(const QVariant&) override {}
    // An empty value means that no maximum is stated, so a listener cannot work out a percentage
    // from it.
    QVariant maximumValue() const override { return QVariant(); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

// Qt's widgets answer for every plain QWidget before any factory installed
// later, so the toolkit's object goes straight into Qt's cache, where a query
// for the surface finds it; it is deleted with the surface.
void register_object(Attached& a) {
    QWidget* w = a.surface;
    QAccessibleInterface* made = nullptr;
    // The entry's model and surface must be set before this call, as the role picks the class and
    // the surface becomes its widget.
    switch (a.model->role()) {
        case AccessRole::List:
            made = new ListAccess(w);
            break;
        case AccessRole::Text:
            made = new TextAccess(w);
            break;
        case AccessRole::Progress:
            made = new ProgressAccess(w);
            break;
    }
    QAccessible::registerAccessibleInterface(made);
}

// Drops Qt's cached object for `o`, so that the next query asks the factory.
void forget_object(QObject* o) {
    if (o == nullptr) {
        return;
    }
    // The query makes an object if none is cached yet, so there may be a brief one that is deleted
    // at once.
    if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
    }
}

void announce(Win w, Attached& a) {
    AccessibleModel* m = a.model.get();
    QWidget* surface = a.surface;
    QAccessibleInterface* self = QAccessible::queryAccessibleInterface(surface);
    if (self == nullptr) {
        return;
    }
    Told now;
    now.name = m->name();
    // Both the widget and the toolkit must agree that this window has the focus.
    now.focused = has_focus(surface) && focus_window() == w;
    Told& was = a.told;
    if (now.name != was.name && !a.fresh) {
        QAccessibleEvent e(self, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&e);
    }
    if (m->role() == AccessRole::List) {
        now.count = m->row_count();
        now.selected = m->selected_row();
        // A new name is taken as a sign that the list shows other content, even when the number of
        // rows is the same.
        if (!a.fresh && (now.count != was.count || now.name != was.name)) {
            if (auto* list = dynamic_cast<ListAccess*>(self)) {
                // Must come before the reset event, so that a listener that reacts to it by asking
                // for rows gets new objects.
                list->forget_rows();
            }
            QAccessibleTableModelChangeEvent e(self, QAccessibleTableModelChangeEvent::ModelReset);
            QAccessible::updateAccessibility(&e);
        }
        // A changed count repeats the selection even at the same row number, because the row
        // object announced before was deleted above. There is no test of fresh here, so a first
        // selection is told too.
        if (now.selected >= 0 && (now.selected != was.selected || now.count != was.count)) {
            if (QAccessibleInterface* row = self->child(now.selected)) {
                QAccessibleEvent e(row, QAccessible::Selection);
                QAccessible::updateAccessibility(&e);
            }
        }
        // Sent when the surface gains the focus, when the selection moves or when the rows were
        // replaced; a list without focus reports its selection alone.
        if (now.focused && now.selected >= 0 &&
            (now.selected != was.selected || !was.focused || now.count != was.count)) {
            if (QAccessibleInterface* row = self->child(now.selected)) {
                QAccessibleEvent e(row, QAccessible::Focus);
                QAccessible::updateAccessibility(&e);
            }
        }
    } else if (m->role() == AccessRole::Progress) {
        now.count = m->value();
        // The starting count of -1 differs from any value of 0 or more, so the first such value is
        // announced at once.
        if (now.count != was.count) {
            QAccessibleValueChangeEvent e(self, now.count);
            QAccessible::updateAccessibility(&e);
        }
    } else {
        const std::string text = m->text();
        now.textHash = std::hash<std::string>{}(text);
        now.anchor = m->selection_anchor();
        now.end = m->selection_end();
        if (!a.fresh && now.textHash != was.textHash) {
            // The old text was not kept, so the change is told as the whole new text inserted at 0
            // with nothing removed.
            QAccessibleTextUpdateEvent e(self, 0, QString(), to_qt(text));
            QAccessible::updateAccessibility(&e);
        }
        if (now.anchor != was.anchor || now.end != was.end) {
            QAccessibleTextSelectionEvent e(self, std::min(now.anchor, now.end),
                                            std::max(now.anchor, now.end));
            QAccessible::updateAccessibility(&e);
            // The selection event carries sorted bounds, so this second event says which end
            // moves: with anchor 9 and end 4 the selection is 4 to 9 and the cursor 4. A move of
            // the anchor alone leaves the cursor where it was.
            if (now.end != was.end) {
                QAccessibleTextCursorEvent c(self, now.end);
                QAccessible::updateAccessibility(&c);
            }
        }
    }
    // Must stay after the comparisons: was refers to this same snapshot, and storing earlier would
    // make everything look unchanged.
    a.told = now;
    a.fresh = false;
}

}  // namespace

// Ties the model to the window, replacing an earlier one; a null model takes the window out again.
// Nothing happens for a window that is no longer alive.
void set_accessible_model(Win w, std::shared_ptr<AccessibleModel> model) {
    if (!alive(w)) {
        return;
    }
    auto& all = attached();
    QWidget* surface = w->surface;
    if (!model) {
        // The entry goes first, so a query made while Qt's object is being dropped finds no model.
        all.erase(w);
        forget_object(surface);
        return;
    }
    Attached& a = all[w];
    a.model = std::move(model);
    a.surface = surface;
    // The next announcement then takes the new model's name and content as the starting point and
    // does not report them as changes.
    a.fresh = true;
    // The object of the earlier model has to leave Qt's cache before the new one is registered for
    // the same surface, since its class may not suit the new role.
    forget_object(surface);
    register_object(a);
}

void announce_accessible_changes() {
    // With nobody listening, no text is fetched or hashed. The snapshots stay as they were, so
    // later changes are measured from the last announcement made.
    if (!QAccessible::isActive()) {
        return;
    }
    auto& all = attached();
    for (auto it = all.begin(); it != all.end();) {
        // Closed windows are cleaned up here, which also releases their models. Going on from the
        // iterator that erase returns keeps the loop valid.
        if (!alive(it->first) || it->second.surface.isNull()) {
            it = all.erase(it);
            continue;
        }
        announce(it->first, it->second);
        ++it;
    }
}

}  // namespace quillon::tk
