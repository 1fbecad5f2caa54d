#pragma once
// Quillon's own version-2 collation for code page 850: letters by their base
// letter, accents and case as secondary weights, hyphen and apostrophe
// without a primary weight, and expansions such as ae and sharp s.

#include "bookdata/key_encoding.h"

namespace quillon {

const CollationTables& latin_collation();

}  // namespace quillon
