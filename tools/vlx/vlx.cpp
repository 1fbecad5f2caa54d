/*
 * Runs the vlx tool as a function: it answers the general options itself and hands the rest to a
 * command from one table. That table drives the short usage, the long help and the dispatch, so
 * they agree on names and order. Control goes from run_vlx to the matching row, whose `run` gets
 * the arguments after the command's name; four commands pass through run_on_library_books first.
 * Results go to `out`, usage errors found here to `err`.
 */
#include "tools/vlx/vlx.h"

#include <algorithm>
#include <ostream>
#include <span>
#include <string_view>

#include "tools/vlx/cli.h"
#include "tools/vlx/commands.h"
#include "tools/vlx/library.h"

namespace quillon {

namespace {

constexpr const char* kVersion = QUILLON_VERSION;

// The order of the rows is the order in both help forms. A new row is enough to list and dispatch
// a command; one that should also accept a book of the books folder has to be named in the list in
// run_vlx too.
const Command kCommands[] = {
    {"build", "compile a book source into a book", kBuildUsage, cmd_build},
    {"info", "what a book says about itself", kInfoUsage, cmd_info},
    {"list", "list the books of the books folder", kListUsage, cmd_list},
    {"headwords", "list the headwords in index order", kHeadwordsUsage, cmd_headwords},
    {"entry", "print an entry's lines, labels and colours", kEntryUsage, cmd_entry},
    {"find", "look a word up as Enter does", kFindUsage, cmd_find},
    {"prefix", "list the headwords that begin with a word", kPrefixUsage, cmd_prefix},
    {"search", "search the headwords for a wildcard pattern", kSearchUsage, cmd_search},
    {"index", "build the full-text index of a book", kIndexUsage, cmd_index},
    {"text", "search the text of the entries", kTextUsage, cmd_text},
    {"similar", "list the headwords close to a misspelt word", kSimilarUsage, cmd_similar},
    {"import", "turn a dictd, StarDict, JSON-lines or DSL dictionary into a book", kImportUsage,
     cmd_import},
    {"export", "write a book out as dictd, StarDict or JSON lines", kExportUsage, cmd_export},
    {"serve", "serve books to DICT clients (RFC 2229)", kServeUsage, cmd_serve},
    {"help-build", "compile a help source into a help file", kHelpBuildUsage, cmd_help_build},
};

void print_commands(std::ostream& out) {
    for (const Command& c : kCommands) {
        std::string name = c.name;
        // Summaries line up at 12 characters: "find" is padded from 4 to 12. A name of 11 letters
        // or more would still keep two spaces after it, but push its summary out of line.
        name.resize(std::max<std::size_t>(name.size() + 2, 12), ' ');
        out << "  " << name << c.summary << "\n";
    }
}

// The short form, after a usage error.
void print_usage(std::ostream& out) {
    out << "usage: vlx COMMAND [ARGS...]\n"
           "Builds, imports and reads Quillon dictionary books.\n\n"
           "Commands:\n";
    print_commands(out);
    out << "\n'vlx COMMAND --help' describes a command.\n"
           "Exit codes: 0 found or done, 1 not found, 2 usage error, 3 not a book or damaged.\n";
}

// Every command's usage indented under its own heading line.
void print_indented(std::ostream& out, std::string_view text) {
    while (!text.empty()) {
        // When the last line has no line feed, `end` is npos: substr then takes all that is left,
        // and the text is set to empty, which ends the loop. Blank lines get no indent, so no
        // trailing spaces are printed.
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        out << (line.empty() ? "" : "  ") << line << "\n";
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

// The long form of --help: every command with its usage.
void print_help(std::ostream& out) {
    out << "Usage: vlx COMMAND [ARGS...]\n"
           "  or:  vlx --help | --version\n"
           "Builds, imports and reads Quillon dictionary books: the files that the\n"
           "Quillon dictionary reader opens.\n\n"
           "Options:\n"
           "  -h, --help     print this help and exit\n"
           "  --version      print the version and exit\n\n"
           "Commands:\n";
    print_commands(out);
    for (const Command& c : kCommands) {
        out << "\nThe " << c.name << " command:\n";
        print_indented(out, c.usage);
    }
    out << "\nfind, entry, similar and search take -b TITLE (the book of the books folder\n"
           "with that title) or --all-books (every book there, each answer headed by\n"
           "'[TITLE]') in place of BOOK.\n";
    out << "\nExit status:\n"
           "  0 found or done, 1 not found, 2 usage error, 3 not a book or damaged.\n\n"
           "Examples:\n"
           "  vlx build glossary.src -o glossary.vlx\n"
           "  vlx import dictd gcide.index gcide.dict.dz -o gcide.vlx\n"
           "  vlx find glossary.vlx kerning\n"
           "  vlx search glossary.vlx 'ker*'\n"
           "  vlx serve gcide.vlx --listen 127.0.0.1:2628\n"
           "  vlx text gcide.vlx '\"printing press\"'\n";
}

void print_version(std::ostream& out) {
    out << "vlx (Quillon) " << kVersion << "\n";
}

}  // namespace

int run_vlx(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        print_usage(err);
        return kExitUsage;
    }
    // These words count only as the first argument, and whatever follows them is ignored.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        print_help(out);
        return kExitOk;
    }
    if (args[0] == "--version") {
        print_version(out);
        return kExitOk;
    }
    for (const Command& c : kCommands) {
        if (args[0] != c.name)
            continue;
        CommandArgs rest(args.begin() + 1, args.end());
        // Help is looked for among all arguments before the command sees them, so it works even
        // when the others are incomplete. A "--" ends the search: in "vlx text BOOK -- --help" the
        // last word reaches the command as an ordinary argument.
        for (const std::string& a : rest) {
            if (a == "--")
                break;
            if (a == "--help" || a == "-h") {
                out << c.usage;
                return kExitOk;
            }
        }
        // The reading commands of a word may name a book of the books folder.
        for (const char* name : {"find", "entry", "similar", "search"}) {
            // The command's own function goes along as an argument, as do its name and the
            // remaining arguments.
            if (args[0] == name)
                return run_on_library_books(c.name, rest, out, err, c.run);
        }
        return c.run(rest, out, err);
    }
    err << "vlx: unknown command '" << args[0] << "'\n";
    print_usage(err);
    return kExitUsage;
}

}  // namespace quillon
