#pragma once
// What the script mode names and dumps of the index windows: the targets
// "index:S", "field:S" and "list:S", the "indexes" member of the dump
// (search field, Revert, flags, result list and the list's rows) and the
// search progress window ("progress").

#include <string>

#include "toolkit/types.h"

namespace quillon {

// The index window, search field host and headword list of the book in
// slot `slot`, or none.
tk::Win index_script_target(int slot);
tk::Win field_script_target(int slot);
tk::Win list_script_target(int slot);

std::string indexes_json();
std::string progress_json();

}  // namespace quillon
