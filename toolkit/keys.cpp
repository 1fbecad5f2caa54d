/*
 * Converts between Qt key codes, virtual-key numbers and script key names. Irregular keys are
 * looked up in tables, while letters, digits and function keys are computed as offsets within
 * consecutive ranges. The functions keep no state, and those that return a number use 0 for "no
 * such key".
 */
#include "toolkit/keys.h"

#include <Qt>

#include <cctype>
#include <utility>

namespace quillon::tk {

namespace {

struct KeyPair {
    int qt;
    int vk;
};

// Searched in both directions, first match first. Tab must stay before Backtab and Return before
// Enter, so that 9 maps back to Key_Tab and 13 to Key_Return.
constexpr KeyPair kNamedKeys[] = {
    {Qt::Key_Backspace, kVkBack}, {Qt::Key_Tab, kVkTab},       {Qt::Key_Backtab, kVkTab},
    {Qt::Key_Return, kVkReturn},  {Qt::Key_Enter, kVkReturn},  {Qt::Key_Escape, kVkEscape},
    {Qt::Key_Space, kVkSpace},    {Qt::Key_PageUp, kVkPrior},  {Qt::Key_PageDown, kVkNext},
    {Qt::Key_End, kVkEnd},        {Qt::Key_Home, kVkHome},     {Qt::Key_Left, kVkLeft},
    {Qt::Key_Up, kVkUp},          {Qt::Key_Right, kVkRight},   {Qt::Key_Down, kVkDown},
    {Qt::Key_Insert, kVkInsert},  {Qt::Key_Delete, kVkDelete}, {Qt::Key_Help, kVkHelp},
};

struct NamePair {
    const char* name;
    int vk;
};

constexpr NamePair kKeyNames[] = {
    {"Up", kVkUp},         {"Down", kVkDown},     {"Left", kVkLeft},      {"Right", kVkRight},
    {"PageUp", kVkPrior},  {"PageDown", kVkNext}, {"Home", kVkHome},      {"End", kVkEnd},
    {"Insert", kVkInsert}, {"Delete", kVkDelete}, {"Backspace", kVkBack}, {"Tab", kVkTab},
    {"Enter", kVkReturn},  {"Escape", kVkEscape}, {"Space", kVkSpace},
};

}  // namespace

int virtual_key_of_qt(int qtKey) {
    for (const auto& k : kNamedKeys) {
        if (k.qt == qtKey) {
            return k.vk;
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        return 'A' + (qtKey - Qt::Key_A);
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return '0' + (qtKey - Qt::Key_0);
    }
    // Key_F5 gives 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        return kVkF1 + (qtKey - Qt::Key_F1);
    }
    return 0;
}

int qt_key_of_virtual(int vk) {
    for (const auto& k : kNamedKeys) {
        if (k.vk == vk) {
            return k.qt;
        }
    }
    if (vk >= 'A' && vk <= 'Z') {
        return Qt::Key_A + (vk - 'A');
    }
    if (vk >= '0' && vk <= '9') {
        return Qt::Key_0 + (vk - '0');
    }
    if (vk >= kVkF1 && vk < kVkF1 + 24) {
        return Qt::Key_F1 + (vk - kVkF1);
    }
    return 0;
}

// Relies on kVkPrior to kVkDown being consecutive, 33 to 40. These numbers overlap character codes
// (40 is also '('), so pass a virtual key here, not a typed character.
bool is_special_key(int vk) {
    return (vk >= kVkPrior && vk <= kVkDown) || vk == kVkInsert || vk == kVkDelete ||
           vk == kVkHelp || (vk >= kVkF1 && vk < kVkF1 + 24);
}

// Table names must match in exact case; "up" is unknown.
int virtual_key_of_name(const std::string& name) {
    for (const auto& k : kKeyNames) {
        if (name == k.name) {
            return k.vk;
        }
    }
    // "F12" gives 112 + 12 - 1 = 123, while "F0" and "F25" give 0. A lone "F" is too short for
    // this branch and is treated as the letter below.
    if (name.size() >= 2 && name[0] == 'F') {
        int n = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
                return 0;
            }
            n = n * 10 + (name[i] - '0');
        }
        return n >= 1 && n <= 24 ? kVkF1 + n - 1 : 0;
    }
    if (name.size() == 1) {
        unsigned char c = static_cast<unsigned char>(name[0]);
        if (std::isalpha(c)) {
            return std::toupper(c);
        }
        if (std::isdigit(c)) {
            return c;
        }
    }
    return 0;
}

}  // namespace quillon::tk
