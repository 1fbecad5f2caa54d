#pragma once
// The scripted automation mode: `quillon --script FILE [BOOK...]` plays FILE's
// commands, one per line, through Qt's event path while the program runs its
// normal event loop, and prints `dump` lines of JSON with what it observes.

#include <functional>
#include <string>
#include <vector>

#include "toolkit/types.h"

namespace quillon {

struct ScriptCommand {
    int line = 0;
    std::string name;
    std::vector<std::string> args;  // words; for text commands one argument, the rest of the line
};

// Parses one line. Returns false with `error` set for an unknown command or
// malformed arguments; an empty or comment line gives a command with an empty
// name.
bool parse_script_line(const std::string& text, int line, ScriptCommand& out, std::string& error);
// Reads and parses a whole script; `error` names the file and line.
bool load_script(const std::string& file, std::vector<ScriptCommand>& out, std::string& error);

// Starts playing from the event loop (the first command runs as soon as a
// loop runs, also inside boxes that start-up shows). At the end the program
// quits as on the quit event.
void start_script_player(std::vector<ScriptCommand> commands);

// Targets: "main", "focus", "dialog", and names that other windows register:
// a prefix with a slot ("index:0") or without ("progress").
void register_script_target(const std::string& prefix, std::function<tk::Win(int slot)> find);
// The window a target names, or none.
tk::Win resolve_target(const std::string& name);
// The target name of a window, or empty.
std::string target_name(tk::Win w);

// Adds a member to the dump object, or replaces the member of that name:
// `json` returns its value as JSON text.
void register_dump_field(const std::string& key, std::function<std::string()> json);
// The open books of the table: slot, title, file and folder ("books").
std::string books_json();
// The dump line (without the newline).
std::string dump_json();

// JSON string literal of UTF-8 text.
std::string json_string(const std::string& utf8);

// For the dump: the boxes shown and the beeps made since the previous dump,
// and the members other windows registered.
std::vector<std::pair<int, std::string>> take_script_messages();  // box kind, text
int take_script_beeps();
const std::vector<std::pair<std::string, std::function<std::string()>>>& script_dump_fields();

}  // namespace quillon
