// vlx index and vlx text: their usage, and running vlx-fulltext for them.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <ostream>

#include "tools/vlx/cli.h"
#include "tools/vlx/commands.h"

namespace quillon {

const char* const kIndexUsage =
    "usage: vlx index BOOK [--rebuild] [--language LANG] [--threads N]\n"
    "Builds the full-text index of BOOK that 'vlx text' and the program's Search\n"
    "Text search, unless an index of the book as it is now exists (--rebuild\n"
    "builds it again). On a terminal a progress line shows the percentage, the\n"
    "entries per second and the time left. Indexes are kept in\n"
    "$XDG_CACHE_HOME/quillon/fulltext (~/.cache/quillon/fulltext), one per book\n"
    "and contents. LANG is the stemming language, a Snowball name ('english',\n"
    "the default, 'german', 'french', ..., or 'none'); N the threads to use.\n";

const char* const kTextUsage =
    "usage: vlx text BOOK QUERY [--limit N] [--json] [--language LANG]\n"
    "Prints the entries whose text matches QUERY, best first, as\n"
    "'N<TAB>HEADWORD<TAB>SNIPPET', the snippet with each match (a word or a\n"
    "phrase) between '[' and ']'. The index is built first when the book has\n"
    "none. Exit code 1 when nothing matches. --limit N prints at most N\n"
    "entries (default 20); --json prints one object per line: {\"entry\":N,\"headword\":\"...\",\n"
    "\"percent\":P,\"snippet\":\"...\"}.\n"
    "Query syntax (Xapian's query parser):\n"
    "  printing press       entries with both words (a word alone must occur)\n"
    "  \"printing press\"     the words next to each other, in this order\n"
    "  press OR printing    either word\n"
    "  press NOT type       'press' but not 'type'; AND, OR, NOT in capitals\n"
    "  print*               any word beginning with 'print'\n"
    "  +word -word          must occur, must not occur\n"
    "Words match their other forms ('prints' finds 'printed'); a word with a\n"
    "capital letter, in quotes or with a wildcard matches only as written.\n";

namespace {

// Both stay null until install_text_commands sets them. Each is tested on its own, so one command
// can run in-process while the other still goes to the helper.
CommandRun textIndexRun = nullptr;
CommandRun textSearchRun = nullptr;

// vlx-fulltext in the folder of this program.
int run_helper(const char* command, const CommandArgs& args, std::ostream& err) {
    std::error_code ec;
    // The link names the running executable, so /usr/bin/vlx leads to /usr/bin/vlx-fulltext. When
    // it can't be read, the helper is looked for in the current directory instead.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string helper = (ec ? std::filesystem::path(".") : self.parent_path()) / "vlx-fulltext";
    std::vector<std::string> all = {helper, command};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers refer to the strings in `all`, which must not change or go out of scope
    // before execv. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // A successful execv replaces this process, and text still buffered in the streams would be
    // lost with it.
    std::cout.flush();
    std::cerr.flush();
    execv(helper.c_str(), argv.data());
    // Reached only when execv fails, since on success it doesn't return.
    err << "vlx " << command << ": full-text search needs " << helper << ": "
        << std::strerror(errno) << "\n";
    return kExitDamaged;
}

}  // namespace

// Has to run before the commands do; passing null for either makes that command use the helper
// again.
void install_text_commands(CommandRun index, CommandRun text) {
    textIndexRun = index;
    textSearchRun = text;
}

// On the helper path `out` is not used: the helper writes to the process's own standard output,
// and its exit code becomes that of the process.
int cmd_index(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    return textIndexRun ? textIndexRun(args, out, err) : run_helper("index", args, err);
}

int cmd_text(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    return textSearchRun ? textSearchRun(args, out, err) : run_helper("text", args, err);
}

}  // namespace quillon
