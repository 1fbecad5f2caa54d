#pragma once
// The clipboard steps of clipboard_ops.h on the toolkit's clipboard, with
// the toolkit's error box.

#include "entryview/core/clipboard_ops.h"

namespace quillon {

ClipboardPort& toolkit_clipboard();

}  // namespace quillon
