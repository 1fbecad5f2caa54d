#pragma once
// The vlx commands. Each takes its arguments after the command name and
// returns the exit code (cli.h); `vlx COMMAND --help` prints its usage
// before it runs. Add a command with one row of kCommands in vlx.cpp.

#include <iosfwd>
#include <string>
#include <vector>

namespace quillon {

using CommandArgs = std::vector<std::string>;

struct Command {
    const char* name;
    const char* summary;  // one line for `vlx --help`
    const char* usage;    // the full text of `vlx COMMAND --help`
    int (*run)(const CommandArgs& args, std::ostream& out, std::ostream& err);
};

extern const char* const kBuildUsage;
int cmd_build(const CommandArgs& args, std::ostream& out, std::ostream& err);
extern const char* const kInfoUsage;
int cmd_info(const CommandArgs& args, std::ostream& out, std::ostream& err);
extern const char* const kHeadwordsUsage;
int cmd_headwords(const CommandArgs& args, std::ostream& out, std::ostream& err);
extern const char* const kPrefixUsage;
int cmd_prefix(const CommandArgs& args, std::ostream& out, std::ostream& err);
extern const char* const kFindUsage;
int cmd_find(const CommandArgs& args, std::ostream& out, std::ostream& err);
extern const char* const kEntryUsage;
int cmd_entry(const CommandArgs& args, std::ostream& out, std::ostream& err);
extern const char* const kSearchUsage;
int cmd_search(const CommandArgs& args, std::ostream& out, std::ostream& err);
extern const char* const kListUsage;
int cmd_list(const CommandArgs& args, std::ostream& out, std::ostream& err);
extern const char* const kSimilarUsage;
int cmd_similar(const CommandArgs& args, std::ostream& out, std::ostream& err);

extern const char* const kServeUsage;
int cmd_serve(const CommandArgs& args, std::ostream& out, std::ostream& err);
// The full-text commands need Xapian, which vlx (linked statically) leaves
// out: they are in vlx-fulltext, and vlx runs that program beside it for
// them. A program that links them in (vlx-fulltext itself, the tests)
// installs them in-process with install_text_commands.
extern const char* const kIndexUsage;
int cmd_index(const CommandArgs& args, std::ostream& out, std::ostream& err);
extern const char* const kTextUsage;
int cmd_text(const CommandArgs& args, std::ostream& out, std::ostream& err);
using CommandRun = int (*)(const CommandArgs& args, std::ostream& out, std::ostream& err);
void install_text_commands(CommandRun index, CommandRun text);

extern const char* const kImportUsage;
int cmd_import(const CommandArgs& args, std::ostream& out, std::ostream& err);
extern const char* const kExportUsage;
int cmd_export(const CommandArgs& args, std::ostream& out, std::ostream& err);

extern const char* const kHelpBuildUsage;
int cmd_help_build(const CommandArgs& args, std::ostream& out, std::ostream& err);

}  // namespace quillon
