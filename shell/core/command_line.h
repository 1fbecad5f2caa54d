#pragma once
// The program's command line: its own options, the toolkit's (Qt's)
// options, which pass through untouched, and the files to open.

#include <string>
#include <vector>

namespace quillon {

struct CommandLine {
    bool help = false;
    bool version = false;
    std::string script;   // --script FILE
    bool lookup = false;  // --lookup WORD
    std::string lookupWord;
    bool lookupSelection = false;    // --lookup-selection
    std::vector<std::string> files;  // books and session files, in order
    std::string error;               // a usage error, empty when the line is fine
};

// Reads `args` (without the program name). An argument that starts with
// '-' is an option: ours (--script FILE, --version, --help or -h) or one
// of the toolkit's (-platform NAME, -style NAME, -reverse, ... with one dash
// or two), which is skipped with its value. "--" ends the options; "-" is a
// file name. Anything else starting with '-' is a usage error, as is
// --script without a file or given twice. --lookup WORD and
// --lookup-selection go with neither each other nor --script.
CommandLine parse_command_line(const std::vector<std::string>& args);

// The usage text of --help.
extern const char* const kQuillonUsage;

}  // namespace quillon
