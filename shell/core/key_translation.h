#pragma once
// The key translation table, without windows: the key code a raw key
// becomes in the program's character events (resources/ids.h's
// key codes), or none to drop it.

#include <optional>

namespace quillon {

// `raw` is a typed character below 256 or 256 plus a virtual-key number.
std::optional<int> translate_key_code(int raw, bool shift, bool control);

}  // namespace quillon
