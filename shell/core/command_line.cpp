/*
 * Sorts the arguments into a CommandLine in one left-to-right pass that stops at the first usage
 * error. An argument is a file name, one of the program's own options, or a toolkit option, which
 * is checked against the name tables and stepped over. Options with a separate value move the loop
 * index past it, so that the value is not read again as a file or an option. Whether a lookup and
 * a script were both asked for is tested after the pass, since they may come in either order.
 */
#include "shell/core/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quillon {

// Nothing ties this text to the comparisons in parse_command_line: an option added or renamed
// there has to be changed here by hand.
const char* const kQuillonUsage =
    "Usage: quillon [BOOK.vlx ...] [SESSION.vlxp]\n"
    "       quillon --lookup WORD | --lookup-selection\n"
    "       quillon --script FILE [BOOK.vlx ...]\n"
    "Opens the dictionary books named, or, with none or a session file,\n"
    "the books of the last session. While the program runs, another start\n"
    "hands the books named to it.\n\n"
    "  --lookup WORD       look WORD up in the running program (started if\n"
    "                      none runs), in the book whose index window is current\n"
    "  --lookup-selection  the same with the selected text (the X primary\n"
    "                      selection, else the clipboard)\n"
    "  --script FILE  play a script of user input (see quillon(1))\n"
    "  --version      print the version and exit\n"
    "  --help, -h     print this help and exit\n\n"
    "Qt's own options (-platform, -style, -reverse, ...) are accepted too.\n";

namespace {

// Qt's command-line options, which QApplication reads and removes itself.
constexpr std::array<std::string_view, 27> kToolkitWithValue = {"platform",
                                                                "platformpluginpath",
                                                                "platformtheme",
                                                                "plugin",
                                                                "qwindowgeometry",
                                                                "qwindowtitle",
                                                                "qwindowicon",
                                                                "session",
                                                                "style",
                                                                "stylesheet",
                                                                "display",
                                                                "geometry",
                                                                "name",
                                                                "title",
                                                                "visual",
                                                                "ncols",
                                                                "cmap",
                                                                "fn",
                                                                "font",
                                                                "bg",
                                                                "background",
                                                                "fg",
                                                                "foreground",
                                                                "btn",
                                                                "button",
                                                                "im",
                                                                "inputstyle"};
// These take no value, so the argument after one is parsed on its own: "-reverse a.vlx" opens
// a.vlx, while "-style a.vlx" takes it as the style's value.
constexpr std::array<std::string_view, 6> kToolkitFlags = {"reverse", "widgetcount", "sync",
                                                           "nograb",  "dograb",      "testability"};

// An exact match, case included; the caller has already cut off the dashes and any "=value".
bool in(std::string_view name, auto const& list) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine cl;
    // Cleared by "--", after which even "--help" is a file name.
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An empty argument also lands among the files, as it stands, and is not reported here.
        if (!options || a == "-" || a.empty() || a[0] != '-') {
            cl.files.push_back(a);
            continue;
        }
        if (a == "--") {
            options = false;
        } else if (a == "--help" || a == "-h") {
            cl.help = true;
        } else if (a == "--version") {
            cl.version = true;
        } else if (a == "--lookup") {
            // The flags are tested, not the word, so this catches a repeated --lookup as well as a
            // mix of the two lookup options.
            if (cl.lookup || cl.lookupSelection) {
                cl.error = "--lookup or --lookup-selection given twice";
            } else if (i + 1 >= args.size() || args[i + 1].empty()) {
                cl.error = "--lookup needs a WORD";
            } else {
                cl.lookup = true;
                // The word is taken whatever it looks like: "--lookup --version" looks up
                // "--version" and prints no version.
                cl.lookupWord = args[++i];
            }
        } else if (a == "--lookup-selection") {
            if (cl.lookup || cl.lookupSelection) {
                cl.error = "--lookup or --lookup-selection given twice";
            } else {
                cl.lookupSelection = true;
            }
        } else if (a == "--script") {
            // An empty name can stand for "not given yet" because an empty FILE is refused just
            // below.
            if (!cl.script.empty()) {
                cl.error = "--script given twice";
            } else if (i + 1 >= args.size() || args[i + 1].empty()) {
                cl.error = "--script needs a FILE";
            } else {
                cl.script = args[++i];
            }
        } else {
            // Qt takes -name and --name alike, and some as -name=value.
            std::string_view name(a);
            // For "--style=fusion" this leaves "style=fusion"; joined becomes true and the name is
            // cut to "style", so the next argument is not taken as its value. Without a '=' the
            // find gives npos and the later substr keeps the whole name.
            name.remove_prefix(name.starts_with("--") ? 2 : 1);
            const bool joined = name.find('=') != name.npos;
            name = name.substr(0, name.find('='));
            if (in(name, kToolkitWithValue)) {
                if (!joined) {
                    // Only the presence of a value is checked, so an empty one passes here, unlike
                    // the values of --lookup and --script.
                    if (i + 1 >= args.size()) {
                        cl.error = "option '" + a + "' needs a value";
                    } else {
                        ++i;
                    }
                }
            } else if (in(name, kToolkitFlags) || name == "qmljsdebugger" || name == "dialogs") {
                // Qt's flags, and the options it takes only as -name=value.
            } else {
                cl.error = "unknown option '" + a + "'";
            }
        }
        // The message is thus about the leftmost error. Fields filled before it stay set, so a
        // caller has to look at error before using the rest.
        if (!cl.error.empty()) {
            break;
        }
    }
    // Tests error first so that a message from the loop is not overwritten.
    if (cl.error.empty() && (cl.lookup || cl.lookupSelection) && !cl.script.empty()) {
        cl.error = "--lookup and --lookup-selection do not go with --script";
    }
    return cl;
}

}  // namespace quillon
