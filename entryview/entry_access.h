#pragma once
// What a screen reader learns of an entry window: a read-only multi-line
// text named with the window's title ("Book: headword"), each text line as
// its label, a tab and its text, with the selection and the caret, and the
// colours as text attributes.

#include "toolkit/types.h"

namespace quillon {

void attach_entry_access(tk::Win w);

}  // namespace quillon
