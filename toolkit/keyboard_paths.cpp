// Keys that move between windows and reach window controls: Ctrl+F6 and
// Ctrl+Tab cycle the document windows, Alt+- opens a document window's
// system menu, F10 opens the menu bar and Alt with a push button's mnemonic
// presses the button of the window the user is in.
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>

#include <algorithm>

#include "toolkit/internal.h"

namespace quillon::tk {

namespace {

// Climbs from a child window to the document that contains it. Each step tests alive() before
// reading the window; a main window, or a chain that ends early, gives null.
Win document_of(Win w) {
    while (alive(w) && w->kind == WindowKind::Child) {
        w = w->parentWin;
    }
    return alive(w) && w->kind == WindowKind::Document ? w : nullptr;
}

// isHidden() reports only an explicit hide, so a document still counts as shown while the window
// around it is not visible.
bool shown(Win w) {
    return alive(w) && w->sub != nullptr && !w->sub->isHidden();
}

// The letter after the single '&' of a caption, upper case, or 0.
int mnemonic_of(const QString& text) {
    // "&&" is a literal ampersand and is skipped as a pair: "A && &B" gives 'B'. The loop stops
    // one short of the end, so a trailing '&' has no letter to mark.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            continue;
        }
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toUpper().unicode();
    }
    return 0;
}

enum class Path { None, Next, Previous, SystemMenu, MenuBar, Button };

// `button` is set only together with Path::Button.
struct KeyPath {
    Path path = Path::None;
    QPushButton* button = nullptr;
};

QPushButton* button_for(int letter) {
    // A caption without a mnemonic also yields 0, so a zero letter would match the first such
    // button.
    if (letter == 0) {
        return nullptr;
    }
    // The focus window's buttons, then those of the windows it sits in.
    for (Win w = focus_window(); alive(w) && w->kind != WindowKind::Main; w = w->parentWin) {
        // The map is ordered by id, so among buttons of one window with the same mnemonic the
        // lowest id wins. Disabled and invisible buttons are passed over, leaving the search free
        // to go on to the enclosing window.
        for (auto& [id, b] : w->buttons) {
            if (b->isEnabled() && b->isVisible() && mnemonic_of(b->text()) == letter) {
                return b;
            }
        }
    }
    return nullptr;
}

// Decides what a key means without acting on it, so is_keyboard_path and take_keyboard_path agree.
// Modifiers other than Shift, Ctrl and Alt are masked off and do not disturb the comparisons.
// Ctrl+Shift+F6, for instance, leaves noShift equal to Ctrl with shift set, which gives Previous.
KeyPath path_of(const QKeyEvent* e) {
    const Qt::KeyboardModifiers m =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = e->key();
    const bool shift = (m & Qt::ShiftModifier) != 0;
    const Qt::KeyboardModifiers noShift = m & ~Qt::KeyboardModifiers(Qt::ShiftModifier);
    if (noShift == Qt::ControlModifier && (key == Qt::Key_F6 || key == Qt::Key_Tab)) {
        return {shift ? Path::Previous : Path::Next};
    }
    // Qt usually reports Shift+Tab as Key_Backtab, so this code means backward whether or not
    // Shift is still in the modifiers.
    if (noShift == Qt::ControlModifier && key == Qt::Key_Backtab) {
        return {Path::Previous};
    }
    if (m == Qt::AltModifier && key == Qt::Key_Minus) {
        return {Path::SystemMenu};
    }
    if (m == Qt::NoModifier && key == Qt::Key_F10) {
        return {Path::MenuBar};
    }
    if (m == Qt::AltModifier &&
        ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))) {
        // Qt's codes for letters and digits equal their upper-case ASCII values, which is what
        // mnemonic_of returns. Without a matching button the key is not claimed.
        if (QPushButton* b = button_for(key)) {
            return {Path::Button, b};
        }
    }
    return {};
}

void cycle_documents(bool forward) {
    ToolkitState& s = state();
    std::vector<Win> order;
    std::copy_if(s.documents.begin(), s.documents.end(), std::back_inserter(order), shown);
    if (order.empty()) {
        return;
    }
    Win current = document_of(focus_window());
    auto at = std::find(order.begin(), order.end(), current);
    std::size_t i = 0;
    if (at == order.end()) {
        // The focus is in no shown document: start at the first going forward, at the last going
        // backward.
        i = forward ? 0 : order.size() - 1;
    } else {
        std::size_t here = static_cast<std::size_t>(at - order.begin());
        // The size is added before subtracting because the index is unsigned: with three
        // documents, backward from 0 is (0 + 3 - 1) % 3 = 2.
        i = forward ? (here + 1) % order.size() : (here + order.size() - 1) % order.size();
    }
    bring_to_front(order[i]);
}

}  // namespace

bool is_keyboard_path(const QKeyEvent* e) {
    return path_of(e).path != Path::None;
}

// True means the key is used up, even when there was nothing to act on, such as no shown document
// or no menu bar.
bool take_keyboard_path(const QKeyEvent* e) {
    ToolkitState& s = state();
    KeyPath k = path_of(e);
    switch (k.path) {
        case Path::None:
            return false;
        case Path::Next:
        case Path::Previous:
            cycle_documents(k.path == Path::Next);
            return true;
        case Path::SystemMenu: {
            Win doc = document_of(focus_window());
            if (doc != nullptr && shown(doc)) {
                doc->sub->showSystemMenu();
            }
            return true;
        }
        case Path::MenuBar:
            if (s.menuBar != nullptr) {
                const auto actions = s.menuBar->actions();
                auto first = std::find_if(actions.begin(), actions.end(), [](QAction* a) {
                    return a->isVisible() && !a->isSeparator();
                });
                if (first != actions.end()) {
                    s.menuBar->setActiveAction(*first);
                }
            }
            return true;
        case Path::Button:
            // Handlers connected to the button run inside click() and may destroy it, so it is not
            // touched afterwards.
            k.button->click();
            return true;
    }
    return false;
}

}  // namespace quillon::tk
