/*
 * Checks how parse_command_line sorts arguments into files, a script, lookup requests and errors.
 * A table covers the ordinary and the failing command lines, and the flags that only set a field
 * are checked after it.
 */
#include "shell/core/command_line.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Toolkit options are passed over together with their values: "-platform" takes the next argument,
// "--style=fusion" carries its own and "-reverse" has none. After "--" everything is a file, and a
// lone "-" is one too.
TEST(CommandLine, OwnOptionsToolkitOptionsFilesAndErrors) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> files;
        std::string script;
        std::string error;
    } cases[] = {
        {{"a.vlx", "b.vlxp"}, {"a.vlx", "b.vlxp"}, "", ""},
        {{"--script", "s.txt", "a.vlx"}, {"a.vlx"}, "s.txt", ""},
        {{"-platform", "offscreen", "a.vlx"}, {"a.vlx"}, "", ""},
        {{"--style=fusion", "-reverse", "--platform", "xcb", "a.vlx"}, {"a.vlx"}, "", ""},
        {{"--", "-odd.vlx", "--foo"}, {"-odd.vlx", "--foo"}, "", ""},
        {{"-"}, {"-"}, "", ""},
        {{"--foo"}, {}, "", "unknown option '--foo'"},
        {{"-x", "a.vlx"}, {}, "", "unknown option '-x'"},
        {{"--script"}, {}, "", "--script needs a FILE"},
        {{"--script", "a", "--script", "b"}, {}, "a", "--script given twice"},
        {{"-style"}, {}, "", "option '-style' needs a value"},
        {{"--lookup"}, {}, "", "--lookup needs a WORD"},
        {{"--lookup", "a", "--lookup-selection"},
         {},
         "",
         "--lookup or --lookup-selection given twice"},
        {{"--lookup", "a", "--script", "s"},
         {},
         "",
         "--lookup and --lookup-selection do not go with --script"},
    };
    for (const Case& c : cases) {
        CommandLine cl = parse_command_line(c.args);
        // Each row needs at least one argument, because the first one labels a failure.
        EXPECT_EQ(cl.error, c.error) << c.args[0];
        // For a failing command line only the message is compared.
        if (c.error.empty()) {
            EXPECT_EQ(cl.files, c.files) << c.args[0];
            EXPECT_EQ(cl.script, c.script) << c.args[0];
        }
    }
    EXPECT_TRUE(parse_command_line({"-h"}).help);
    EXPECT_TRUE(parse_command_line({"--version"}).version);
    // The argument after --lookup is taken as the word, so "-head" is not reported as an unknown
    // option.
    CommandLine lookup = parse_command_line({"--lookup", "-head", "a.vlx"});
    EXPECT_TRUE(lookup.lookup);
    EXPECT_EQ(lookup.lookupWord, "-head");  // a word may begin with a dash
    EXPECT_EQ(lookup.files, std::vector<std::string>{"a.vlx"});
    EXPECT_TRUE(parse_command_line({"--lookup-selection"}).lookupSelection);
}

}  // namespace
}  // namespace quillon
