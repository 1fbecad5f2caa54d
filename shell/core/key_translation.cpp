/*
 * Turns a raw key and its modifiers into the program's key code. Characters pass through
 * unchanged, whatever the modifiers; a virtual key is looked up first with the modifiers added to
 * its number, then without them. A combination lacking a row of its own so acts as the bare key.
 */
#include "shell/core/key_translation.h"

#include "resources/ids.h"
#include "toolkit/keys.h"

namespace quillon {

namespace {

using namespace tk;  // the virtual-key numbers the table reads
constexpr int kVkF15 = kVkF1 + 14;
// Folds the modifiers into the one number a row is matched by. Shift and Ctrl together add 3000, a
// sum no row is built with.
constexpr int kWithShift = 1000, kWithControl = 2000;

struct KeyRow {
    int key;  // virtual key, + kWithShift with Shift, + kWithControl with Ctrl
    int code;
};

constexpr KeyRow kKeyTable[] = {
    {kVkUp, key::kUp},
    {kVkDown, key::kDown},
    {kVkRight, key::kRight},
    {kVkLeft, key::kLeft},
    {kVkPrior, key::kPageUp},
    {kVkNext, key::kPageDown},
    {kVkHome, key::kHome},
    {kVkEnd, key::kEnd},
    {kWithControl + kVkHome, key::kCtrlHome},
    {kWithControl + kVkEnd, key::kCtrlEnd},
    {kVkInsert, key::kInsert},
    {kWithControl + kVkLeft, key::kCtrlLeft},
    {kWithControl + kVkRight, key::kCtrlRight},
    {kWithShift + kVkTab, key::kShiftTab},
    {kVkHelp, key::kHelp},
    {kVkDelete, key::kDelete},
    {kWithShift + kVkDelete, key::kShiftDelete},
    {kVkEscape, key::kEscape},
};

std::optional<int> lookup_key(int k) {
    // Computed instead of listed, so the codes from key::kF1 on must be consecutive: F3 gives
    // key::kF1 + 2.
    if (k >= kVkF1 && k <= kVkF15) {
        return key::kF1 + (k - kVkF1);
    }
    for (const KeyRow& row : kKeyTable) {
        if (row.key == k) {
            return row.code;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> translate_key_code(int raw, bool shift, bool control) {
    if (raw < 256) {
        return raw;
    }
    int v = raw - 256;
    int k = v + (shift ? kWithShift : 0) + (control ? kWithControl : 0);
    // Shift+Delete finds its own row here; Shift+Up finds none and falls through to the row for
    // Up.
    if (k != v) {
        if (auto code = lookup_key(k)) {
            return code;
        }
    }
    return lookup_key(v);
}

}  // namespace quillon
