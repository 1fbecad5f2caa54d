#pragma once
// Start-up: the toolkit's configuration from the resources, the start-up
// routine, and the program's whole run.

#include <string>
#include <vector>

#include "toolkit/app.h"

namespace quillon {

tk::AppConfig program_config();
tk::AppHooks program_hooks();

// Runs once the main window exists, before any event is delivered.
bool startup_routine();

// Runs the program: `argv` as given to main. Returns the exit code.
int run_program(int argc, char** argv);

}  // namespace quillon
