#pragma once
// The program's side of one program per user session: a start that finds
// a program running hands its request over and ends; the program that runs
// takes later starts' requests (shell/core/instance_socket.h) and carries
// them out once no modal box is open and no wildcard search runs.

#include <optional>

#include "shell/core/command_line.h"

namespace quillon {

// Before the toolkit starts: hands `cl`'s request (--lookup WORD,
// --lookup-selection, the books named, or bringing the program forward) to
// the running program. The exit code when it was handed over or failed;
// nullopt when this start is to be the program (no program runs, no
// socket can be had, the line names a session file, or it is a script).
std::optional<int> hand_over_to_running_program(const CommandLine& cl);

// Once the toolkit exists: listens for later starts, and queues this
// start's own --lookup or --lookup-selection to run after start-up.
void start_instance_service(const CommandLine& cl);

}  // namespace quillon
