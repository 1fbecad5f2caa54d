#include "resources/resources.h"

namespace quillon {

namespace {

tk::MenuItem item(int id, const char* text, bool enabled = true) {
    tk::MenuItem m;
    m.id = id;
    m.text = text;
    m.enabled = enabled;
    return m;
}

// A check item, checked until the program says otherwise.
tk::MenuItem check_item(int id, const char* text) {
    tk::MenuItem m = item(id, text);
    m.checked = true;
    return m;
}

tk::MenuItem separator() {
    tk::MenuItem m;
    m.separator = true;
    return m;
}

tk::MenuItem popup(int id, const char* text, std::vector<tk::MenuItem> children) {
    tk::MenuItem m = item(id, text);
    m.children = std::move(children);
    return m;
}

}  // namespace

std::vector<tk::MenuItem> menu_bar_9001() {
    std::vector<tk::MenuItem> font = {
        item(65500, "Stroke Fonts"),    item(5126, "  &Modern"),      item(5127, "  &Roman"),
        item(5128, "  &Script"),        item(65501, "Raster Fonts"),  item(5129, "  &Courier"),
        item(5130, "  &Helvetica"),     item(5131, "  &Times Roman"), separator(),
        item(5150, "&Variable Pitch"),  item(5149, "&Fixed Pitch"),   item(5132, "Best Appearance"),
        item(5133, "Conform to Si&ze"),
    };
    const char* sizes[] = {" 6 Point",  " 8 Point",  " 9 Point",  " 10 Point", " 12 Point",
                           " 14 Point", " 16 Point", " 18 Point", " 20 Point", " 24 Point",
                           " 36 Point", " 48 Point", " 54 Point", " 60 Point", " 72 Point"};
    for (int i = 0; i < 15; ++i) {
        tk::MenuItem m = item(5134 + i, sizes[i]);
        m.newColumn = i == 0;
        font.push_back(m);
    }
    return {
        popup(kMenuFile, "&File",
              {item(257, "&Open...\tCtrl+O"), item(258, "&Close\tCtrl+F4"), separator(),
               item(261, "&Print"), separator(), item(263, "&Exit\tAlt+F4")}),
        popup(kMenuEdit, "&Edit",
              {item(513, "&Undo\tCtrl+Z", false), separator(), item(515, "Cu&t\tCtrl+X", false),
               item(516, "&Copy\tCtrl+C", false), item(517, "&Paste\tCtrl+V", false),
               item(518, "Cl&ear\tDel", false)}),
        popup(kMenuSearch, "&Search",
              {item(769, "&Find Selection\tCtrl+F"), item(770, "Se&arch Open Books"),
               item(780, "Search Te&xt...\tCtrl+E"), separator(), item(772, "Return to &Last"),
               item(773, "View &History"), separator(), item(775, "&Next Word\tCtrl+N"),
               item(776, "Prev&ious Word\tCtrl+I"), separator(),
               item(777, "Similar &Words\tCtrl+L"), check_item(778, "Word F&orms"),
               check_item(779, "Match &Case in Patterns")}),
        popup(kMenuWindow, "&Window", {item(1025, "Close &All"), item(1026, "&Save Settings")}),
        popup(kMenuBook, "&Book", {item(1281, "&Modify this Menu..."), separator()}),
        popup(kMenuFont, "Fon&t", font),
        popup(kMenuHelp, "&Help", {item(5376, "&Help Index"), separator(), item(265, "&About...")}),
    };
}

std::vector<tk::Accelerator> accelerators_9001() {
    constexpr int kBack = 8, kInsert = 45, kDelete = 46, kF1 = 112, kF4 = 115, kF5 = 116;
    std::vector<tk::Accelerator> t = {
        {kBack, false, false, true, 513},    {'Z', false, true, false, 513},
        {kDelete, true, false, false, 515},  {'X', false, true, false, 515},
        {kInsert, false, true, false, 516},  {'C', false, true, false, 516},
        {kInsert, true, false, false, 517},  {'V', false, true, false, 517},
        {kDelete, false, false, false, 518}, {kF1, false, false, false, 5376},
        {kF5, false, false, false, 5121},    {kF4, false, true, false, 258},
        {'O', false, true, false, 257},      {'W', false, false, true, 259},
        {'Q', false, true, false, 264},      {'F', false, true, false, 769},
        {'N', false, true, false, 775},      {'I', false, true, false, 776},
        {'T', false, true, false, 800},      {'E', false, true, false, 780},
        {'L', false, true, false, 777},
    };
    for (int d = 1; d <= 9; ++d) {
        t.push_back({'0' + d, false, true, false, 1027 + d});
    }
    t.push_back({'0', false, true, false, 1037});
    return t;
}

}  // namespace quillon
