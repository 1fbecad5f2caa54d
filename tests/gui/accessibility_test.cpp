// What a screen reader meets: the headword list as a list of headwords with
// its selection and focus, the search field's name, and the events that tell
// a listener what changed, recorded in process.
#include <gtest/gtest.h>

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QWidget>

#include "books_fixture.h"
#include "indexview/headword_list.h"
#include "toolkit/internal.h"

namespace quillon::testing {
namespace {

struct Heard {
    QAccessible::Event type;
    QAccessible::Role role;
    std::string name;
};

std::vector<Heard>& heard() {
    static std::vector<Heard> h;
    return h;
}

void record(QAccessibleEvent* e) {
    QAccessibleInterface* i = e->accessibleInterface();
    heard().push_back(Heard{e->type(), i != nullptr ? i->role() : QAccessible::NoRole,
                            i != nullptr ? i->text(QAccessible::Name).toStdString() : ""});
}

class AccessibilityTest : public BooksTest {
  protected:
    void SetUp() override {
        BooksTest::SetUp();
        // As the screen reader's bridge does when one listens.
        platform_ = QGuiApplicationPrivate::platformIntegration()->accessibility();
        if (platform_ == nullptr) {
            GTEST_SKIP() << "the platform has no accessibility";
        }
        QAccessible::installUpdateHandler(record);
        platform_->setActive(true);
        QAccessible::setActive(true);
        heard().clear();
    }
    void TearDown() override {
        BooksTest::TearDown();
        if (platform_ != nullptr) {
            platform_->setActive(false);
        }
        QAccessible::installUpdateHandler(nullptr);
    }
    QPlatformAccessibility* platform_ = nullptr;
    static QAccessibleInterface* of(tk::Win w) {
        return QAccessible::queryAccessibleInterface(w->surface);
    }
    static std::vector<Heard> heard_of(QAccessible::Event type) {
        std::vector<Heard> out;
        for (const Heard& h : heard()) {
            if (h.type == type) {
                out.push_back(h);
            }
        }
        return out;
    }
};

TEST_F(AccessibilityTest, TheHeadwordListIsAListOfTheBooksHeadwords) {
    ASSERT_EQ(open(shelf().small), 1);
    BookView& v = view(0);
    QAccessibleInterface* list = of(v.headwordList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name).toStdString(), "Small Words");
    ASSERT_EQ(list->childCount(), 18);
    QAccessibleInterface* first = list->child(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->role(), QAccessible::ListItem);
    EXPECT_EQ(first->text(QAccessible::Name).toStdString(), "abacus");
    EXPECT_EQ(list->indexOfChild(first), 0);
    EXPECT_EQ(first->parent(), list);
    QAccessibleInterface* last = list->child(17);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(QAccessible::Name).toStdString(), "zebra");
    EXPECT_EQ(list->child(18), nullptr);
    // The last row lies below the view of a fresh window.
    EXPECT_TRUE(last->state().offscreen);
    EXPECT_FALSE(first->state().offscreen);
    EXPECT_TRUE(first->state().selected);
}

TEST_F(AccessibilityTest, DownMovesTheFocusAndTheSelectionToTheNextRow) {
    ASSERT_EQ(open(shelf().small), 1);
    BookView& v = view(0);
    tk::set_focus(v.headwordList);
    pump();
    heard().clear();
    tk::send_key(tk::kVkDown, false, false, false);
    pump();
    auto focus = heard_of(QAccessible::Focus);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].role, QAccessible::ListItem);
    EXPECT_EQ(focus[0].name, "abbey");
    auto selection = heard_of(QAccessible::Selection);
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_EQ(selection[0].name, "abbey");
    QAccessibleInterface* row = of(v.headwordList)->child(1);
    EXPECT_TRUE(row->state().selected);
    EXPECT_TRUE(row->state().focused);
    EXPECT_EQ(of(v.headwordList)->focusChild(), row);
}

TEST_F(AccessibilityTest, Control1SendsOneFocusEventOnTheSearchField) {
    ASSERT_EQ(open(shelf().small), 1);
    BookView& v = view(0);
    tk::set_focus(v.headwordList);
    pump();
    heard().clear();
    tk::send_key('1', false, true, false);
    pump();
    auto focus = heard_of(QAccessible::Focus);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus.back().name, "Search for");
    EXPECT_EQ(focus.back().role, QAccessible::EditableText);
}

// The demo book: the list holds every headword; the entry window reads as
// its lines, the first word selected, and Ctrl+Right moves the selection in
// one change.
TEST_F(AccessibilityTest, TheEntryWindowReadsAsItsLinesWithTheSelection) {
    ASSERT_EQ(open(QUILLON_BINARY_DIR "/demo.vlx"), 1);
    BookView& v = view(0);
    QAccessibleInterface* list = of(v.headwordList);
    ASSERT_EQ(list->childCount(), 304);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name).toStdString(), "abridgement");

    tk::type_text("abridgement");
    tk::send_key(tk::kVkReturn, false, false, false);
    pump();
    ASSERT_NE(v.entryWindow, nullptr);
    QAccessibleInterface* entry = of(v.entryWindow);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->role(), QAccessible::EditableText);
    EXPECT_EQ(entry->text(QAccessible::Name).toStdString(), "Quillon Glossary: abridgement");
    EXPECT_TRUE(entry->state().readOnly);
    EXPECT_TRUE(entry->state().multiLine);
    QAccessibleTextInterface* text = entry->textInterface();
    ASSERT_NE(text, nullptr);
    const QString all = text->text(0, text->characterCount());
    EXPECT_TRUE(all.startsWith(QStringLiteral("\tabridgement\n"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("\nn.\tA shortened edition of a dictionary")))
        << all.toStdString();
    int start = 0;
    int end = 0;
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, end).toStdString(), "abridgement");
    EXPECT_EQ(text->cursorPosition(), end);
    // The colour reaches the listener as an attribute of the text.
    int from = 0;
    int to = 0;
    EXPECT_TRUE(text->attributes(start, &from, &to).startsWith(QStringLiteral("fg-color:")));
    // Hit-testing: the middle of the first selected character's rectangle
    // is that character.
    QRect r = text->characterRect(start);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(text->offsetAtPoint(r.center()), start);

    heard().clear();
    tk::send_key(tk::kVkRight, false, true, false);
    pump();
    EXPECT_EQ(heard_of(QAccessible::TextSelectionChanged).size(), 1u);
    int start2 = 0;
    int end2 = 0;
    text->selection(0, &start2, &end2);
    EXPECT_NE(std::make_pair(start2, end2), std::make_pair(start, end));
}

// A list box in a dialog is named with the label above it, or when it has
// none with the dialog's title.
TEST_F(AccessibilityTest, DialogListBoxesAreNamedWithTheirLabel) {
    const std::pair<int, std::string> cases[] = {
        {9057, "Select help topic..."}, {9058, "Help Text"}, {1967, "History List"}};
    for (const auto& [id, name] : cases) {
        tk::Dialog* d =
            tk::run_modeless_dialog(id, [](tk::Dialog*, const tk::DialogEvent&) { return true; });
        ASSERT_NE(d, nullptr) << id;
        pump();
        std::vector<std::string> names;
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* l = qobject_cast<QListWidget*>(w); l != nullptr && l->isVisible()) {
                names.push_back(l->accessibleName().toStdString());
            }
        }
        EXPECT_EQ(names, std::vector<std::string>{name}) << id;
        tk::close_dialog(d);
        pump();
    }
}

// A wildcard search: the progress window is a progress bar named with how to
// stop it, whose value is the hit count; the result list replacing the index
// is told as a reset, with the selected result's row after it.
TEST_F(AccessibilityTest, AWildcardSearchTellsItsProgressAndTheNewList) {
    ASSERT_EQ(open(shelf().small), 1);
    BookView& v = view(0);
    tk::type_text("ho*");
    heard().clear();
    tk::send_key(tk::kVkReturn, false, false, false);
    pump();
    std::vector<Heard> values;
    for (const Heard& h : heard_of(QAccessible::ValueChanged)) {
        if (h.role == QAccessible::ProgressBar) {
            values.push_back(h);
        }
    }
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back().name, "Escape to Stop");
    auto resets = heard_of(QAccessible::TableModelChanged);
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0].role, QAccessible::List);
    QAccessibleInterface* list = of(v.headwordList);
    ASSERT_EQ(list->childCount(), 4);  // hound house household hover
    EXPECT_EQ(list->child(1)->text(QAccessible::Name).toStdString(), "house");
}

}  // namespace
}  // namespace quillon::testing
