#pragma once
// Connects the program's parts to the shell's seams (opening book files, the
// command dispatcher, the Window menu rebuild, the entry window's book) and
// names their windows and state for the script mode.

namespace quillon {

void install_program_parts();

}  // namespace quillon
