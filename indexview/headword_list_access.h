#pragma once
// What a screen reader learns of a headword list: a list named after its
// book, one item per row named with the row's headword.

#include "toolkit/types.h"

namespace quillon {

// Attaches the accessibility model to the headword list `list`.
void attach_headword_list_access(tk::Win list);

}  // namespace quillon
