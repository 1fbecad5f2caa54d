/*
 * Keeps the menus in two forms: the MenuItem tree in the toolkit state, which is the reference,
 * and the Qt menus built from it. Ids link the two through the state's actions map and gPopups.
 * build_menu_bar makes everything anew and needs the main window to exist; set_menu_items refills
 * one popup, and enabling or checking changes the tree first, then the Qt action. Chosen commands
 * go to dispatch_menu_command, queued from a Qt action or directly from choose_menu_command. The
 * Font menu part applies commands to a FontDesc and shows a font as check marks.
 */
#include "toolkit/menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "toolkit/internal.h"

namespace quillon::tk {

void dispatch_menu_command(int id);

namespace {

// An id whose low byte is zero marks a popup even while it has no children: 0x300 is one, 0x301 is
// not.
bool is_popup(const MenuItem& m) {
    return !m.children.empty() || (m.id & 0xFF) == 0;
}

// Searches depth first and returns the first match; a separator's id is never matched. The pointer
// leads into the tree itself, so replacing the items that hold it leaves it dangling.
MenuItem* find_mutable(std::vector<MenuItem>& tree, int id) {
    for (MenuItem& m : tree) {
        if (m.id == id && !m.separator) {
            return &m;
        }
        if (MenuItem* c = find_mutable(m.children, id)) {
            return c;
        }
    }
    return nullptr;
}

// Null means either a top-level item or an unknown id, so a caller that must tell them apart looks
// the item up first. In the nested calls the parent passed is never null, so there null can only
// mean "not found".
const MenuItem* parent_of(const std::vector<MenuItem>& tree, int id, const MenuItem* parent) {
    for (const MenuItem& m : tree) {
        if (m.id == id && !m.separator) {
            return parent;
        }
        if (const MenuItem* p = parent_of(m.children, id, &m)) {
            return p;
        }
    }
    return nullptr;
}

// Popup menus by id, not owned here; build_menu_bar empties the map before filling it again.
std::map<int, QMenu*> gPopups;

// An action is checkable only while its item is checked, so Qt does not put a mark of its own on
// an unmarked item when it is chosen.
void apply_item_state(QAction* a, const MenuItem& m) {
    a->setEnabled(m.enabled);
    a->setCheckable(m.checked);
    a->setChecked(m.checked);
}

// Empties the menu and adds the items again, calling itself for submenus. Each action is recorded
// under its id, which is how later enable and check calls find it.
void fill_menu(QMenu* menu, const std::vector<MenuItem>& items) {
    ToolkitState& s = state();
    menu->clear();
    for (const MenuItem& m : items) {
        if (m.separator) {
            menu->addSeparator();
            continue;
        }
        if (is_popup(m) && !m.children.empty()) {
            QMenu* sub = menu->addMenu(to_qt(m.text));
            gPopups[m.id] = sub;
            s.actions[m.id] = sub->menuAction();
            fill_menu(sub, m.children);
            sub->menuAction()->setEnabled(m.enabled);
            continue;
        }
        QAction* a = menu->addAction(to_qt(m.text));
        // The id is copied into the handler because the MenuItem may have been replaced by the
        // time the queued call runs.
        int id = m.id;
        // Queued: the command may rebuild this very menu, which deletes the
        // action that is still emitting.
        QObject::connect(
            a, &QAction::triggered, qApp, [id] { dispatch_menu_command(id); },
            Qt::QueuedConnection);
        apply_item_state(a, m);
        s.actions[m.id] = a;
    }
}

}  // namespace

void build_menu_bar() {
    ToolkitState& s = state();
    s.menuBar = s.mainWindow->menuBar();
    s.menuBar->clear();
    // Both maps hold pointers into the old menus, so they are emptied before any new entry is
    // recorded.
    s.actions.clear();
    gPopups.clear();
    for (const MenuItem& top : s.menuTree) {
        // A top-level entry gets a real menu even without children, so set_menu_items can fill it
        // later.
        QMenu* menu = s.menuBar->addMenu(to_qt(top.text));
        gPopups[top.id] = menu;
        s.actions[top.id] = menu->menuAction();
        fill_menu(menu, top.children);
        menu->menuAction()->setEnabled(top.enabled);
    }
}

const MenuItem* find_menu_item(const std::vector<MenuItem>& tree, int id) {
    for (const MenuItem& m : tree) {
        if (m.id == id && !m.separator) {
            return &m;
        }
        if (const MenuItem* c = find_menu_item(m.children, id)) {
            return c;
        }
    }
    return nullptr;
}

// The change is kept in the tree even when no Qt action exists yet, and the next build_menu_bar
// applies it. Unknown ids are ignored.
void enable_menu_item(int id, bool enable) {
    ToolkitState& s = state();
    MenuItem* m = find_mutable(s.menuTree, id);
    if (m == nullptr) {
        return;
    }
    m->enabled = enable;
    if (auto it = s.actions.find(id); it != s.actions.end()) {
        it->second->setEnabled(enable);
    }
}

// Popups are refused, including those that are empty for the moment.
void check_menu_item(int id, bool check) {
    ToolkitState& s = state();
    MenuItem* m = find_mutable(s.menuTree, id);
    if (m == nullptr || is_popup(*m)) {
        return;
    }
    m->checked = check;
    if (auto it = s.actions.find(id); it != s.actions.end()) {
        apply_item_state(it->second, *m);
    }
}

// An item counts as enabled only if every popup above it is too: 0x301 inside a disabled 0x300
// gives false though its own flag is set. The recursion ends at a top-level item, which has no
// parent.
bool menu_item_enabled(int id) {
    ToolkitState& s = state();
    const MenuItem* m = find_menu_item(s.menuTree, id);
    if (m == nullptr || !m->enabled) {
        return false;
    }
    const MenuItem* p = parent_of(s.menuTree, id, nullptr);
    return p == nullptr || menu_item_enabled(p->id);
}

void redraw_menu_bar() {
    if (state().menuBar != nullptr) {
        state().menuBar->update();
    }
}

// Hands out a copy, so changing it does not affect the menus; there is no value until the main
// window exists.
std::optional<std::vector<MenuItem>> menu_bar() {
    if (state().mainWindow == nullptr) {
        return std::nullopt;
    }
    return state().menuTree;
}

bool set_menu_items(int popupId, const std::vector<MenuItem>& items) {
    ToolkitState& s = state();
    MenuItem* popup = find_mutable(s.menuTree, popupId);
    if (popup == nullptr) {
        return false;
    }
    // fill_menu deletes the old actions, so their entries go first; otherwise enable_menu_item
    // could reach a deleted action through an id that the new items lack.
    for (const MenuItem& old : popup->children) {
        s.actions.erase(old.id);
    }
    popup->children = items;
    auto it = gPopups.find(popupId);
    if (it != gPopups.end()) {
        fill_menu(it->second, items);
    }
    // Also true when no Qt menu has been built for the popup: the tree holds the items for the
    // next build.
    return true;
}

bool open_menu(int popupId) {
    ToolkitState& s = state();
    auto it = gPopups.find(popupId);
    if (s.menuBar == nullptr || it == gPopups.end() || !menu_item_enabled(popupId)) {
        return false;
    }
    s.menuBar->setActiveAction(it->second->menuAction());
    return true;
}

// Runs the command before returning, unlike a click in the menu, which is queued. An unknown id,
// an item with children, or one disabled by itself or by a popup above it gives false.
bool choose_menu_command(int id) {
    const MenuItem* m = find_menu_item(state().menuTree, id);
    if (m == nullptr || !m->children.empty() || !menu_item_enabled(id)) {
        return false;
    }
    dispatch_menu_command(id);
    return true;
}

// All three modifiers must match exactly, so an entry for Ctrl+X does not answer Ctrl+Shift+X.
// With duplicate entries the first wins.
std::optional<int> find_accelerator(const std::vector<Accelerator>& table, int key, bool shift,
                                    bool control, bool alt) {
    for (const Accelerator& a : table) {
        if (a.key == key && a.shift == shift && a.control == control && a.alt == alt) {
            return a.command;
        }
    }
    return std::nullopt;
}

// --- the Font menu -------------------------------------------------------------------

namespace {
// Position in this table is the command's offset from kFontFirstSize. The count 15 is repeated in
// apply_font_command and set_font_menu_font and must change along with it.
constexpr int kSizes[] = {6, 8, 9, 10, 12, 14, 16, 18, 20, 24, 36, 48, 54, 60, 72};
}  // namespace

// On true, `change` tells what was altered: 0 the style, 1 the family, pitch or appearance option,
// 2 the size. For a command that is not a font command, both `f` and `change` are left alone.
bool apply_font_command(int command, FontDesc& f, int& change) {
    // Family and charset are set together because the pair tells the faces apart: Modern stroke
    // and Courier share a family and differ only in charset, 255 against 0.
    auto family = [&](int fam, int charset) {
        f.family = static_cast<std::uint8_t>(fam);
        f.charset = static_cast<std::uint8_t>(charset);
        change = 1;
    };
    switch (command) {
        case kFontPlainStyle:
            f.style &= static_cast<std::uint16_t>(~(kStyleBold | kStyleItalic | kStyleUnderline));
            change = 0;
            return true;
        case kFontModernStroke:
            family(kFamilyModern, 255);
            return true;
        case kFontRomanStroke:
            family(kFamilyRoman, 255);
            return true;
        case kFontScriptStroke:
            family(kFamilyScript, 255);
            return true;
        case kFontCourier:
            family(kFamilyModern, 0);
            return true;
        case kFontHelvetica:
            family(kFamilySwiss, 0);
            return true;
        case kFontTimesRoman:
            family(kFamilyRoman, 0);
            return true;
        case kFontBestAppearance:
            f.options |= kBestAppearance;
            change = 1;
            return true;
        case kFontConformToSize:
            f.options &= static_cast<std::uint8_t>(~kBestAppearance);
            change = 1;
            return true;
        case kFontFixedPitch:
            f.options |= kFixedPitch;
            change = 1;
            return true;
        case kFontVariablePitch:
            f.options &= static_cast<std::uint8_t>(~kFixedPitch);
            change = 1;
            return true;
        default:
            break;
    }
    // kFontFirstSize + 5 picks kSizes[5], 14 points.
    if (command >= kFontFirstSize && command < kFontFirstSize + 15) {
        f.pointSize = static_cast<std::uint16_t>(kSizes[command - kFontFirstSize]);
        change = 2;
        return true;
    }
    return false;
}

// Stores the font and sets or clears the mark of each font command to match, so marks from the
// previous font do not linger. Commands absent from the menu tree are skipped by check_menu_item.
void set_font_menu_font(const FontDesc& f) {
    state().fontMenuFont = f;
    // Only the upper four bits are compared as the family; the lower four do not affect the marks.
    int fam = f.family & 0xF0;
    check_menu_item(kFontModernStroke, fam == kFamilyModern && f.charset == 255);
    check_menu_item(kFontRomanStroke, fam == kFamilyRoman && f.charset == 255);
    check_menu_item(kFontScriptStroke, fam == kFamilyScript && f.charset == 255);
    check_menu_item(kFontCourier, fam == kFamilyModern && f.charset == 0);
    check_menu_item(kFontHelvetica, fam == kFamilySwiss && f.charset == 0);
    check_menu_item(kFontTimesRoman, fam == kFamilyRoman && f.charset == 0);
    check_menu_item(kFontFixedPitch, (f.options & kFixedPitch) != 0);
    check_menu_item(kFontVariablePitch, (f.options & kFixedPitch) == 0);
    check_menu_item(kFontBestAppearance, (f.options & kBestAppearance) != 0);
    check_menu_item(kFontConformToSize, (f.options & kBestAppearance) == 0);
    for (int i = 0; i < 15; ++i) {
        // A size outside the table, such as 11, leaves every size unmarked.
        check_menu_item(kFontFirstSize + i, f.pointSize == kSizes[i]);
    }
}

FontDesc font_menu_font() {
    return state().fontMenuFont;
}

}  // namespace quillon::tk
