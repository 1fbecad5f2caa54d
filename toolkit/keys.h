#pragma once
// Key numbers: the virtual-key numbers the key tables use, and their
// mapping from Qt key codes. Plain functions, testable without windows.

#include <string>

namespace quillon::tk {

enum VirtualKey : int {
    kVkBack = 8,
    kVkTab = 9,
    kVkReturn = 13,
    kVkEscape = 27,
    kVkSpace = 32,
    kVkPrior = 33,
    kVkNext = 34,
    kVkEnd = 35,
    kVkHome = 36,
    kVkLeft = 37,
    kVkUp = 38,
    kVkRight = 39,
    kVkDown = 40,
    kVkInsert = 45,
    kVkDelete = 46,
    kVkHelp = 47,
    kVkF1 = 112,
};

// The virtual-key number of a Qt key code, or 0 when it has none.
int virtual_key_of_qt(int qtKey);
// The Qt key code of a virtual-key number, or 0.
int qt_key_of_virtual(int vk);
// Keys that never produce a typed character: their key-downs go through the
// key translation hook as 256 + the key number.
bool is_special_key(int vk);
// Names used by the script mode ("Up", "PageDown", "F12", "a"): the virtual
// key, or 0 when the name is unknown. A one-character name yields its upper
// case letter or digit key.
int virtual_key_of_name(const std::string& name);

}  // namespace quillon::tk
