#pragma once
// The program wired in one place: every part connected to the shell's seams
// and to the other parts, the commands the dispatcher hands on, and the
// windows and state the script mode names and dumps. Calling it again
// connects the same parts again.

namespace quillon {

void install_program_parts();

}  // namespace quillon
