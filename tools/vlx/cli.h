#pragma once
// Shared pieces of the vlx commands: a small option parser, the exit codes,
// and the conversions between the terminal (UTF-8) and books (code page 850).

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bookdata/status.h"

namespace quillon {

inline constexpr int kExitOk = 0;        // found or done
inline constexpr int kExitNotFound = 1;  // not found, or a source that cannot be built
inline constexpr int kExitUsage = 2;     // a wrong command line
inline constexpr int kExitDamaged = 3;   // not a book, or a damaged one

// The exit code of a command that failed with `failure`: kExitNotFound for a
// file that cannot be opened, kExitDamaged for anything else.
int exit_code_for(const Status& failure);

// Parses a command's arguments: options are "--name VALUE", "--name=VALUE"
// or flags "--name"; "-o" is "--output", and a command may give flags a
// one-letter form. Everything else is positional, as
// is everything after "--".
class CommandLine {
  public:
    // `valued` and `flags` list the option names without their dashes.
    // `shortFlags` names the flags that also have a one-letter form
    // ("e" for "-e"); they are its only other options.
    CommandLine(const std::vector<std::string>& args, std::vector<std::string> valued,
                std::vector<std::string> flags,
                const std::vector<std::pair<char, std::string>>& shortFlags = {});

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::vector<std::string>& positional() const { return positional_; }
    bool flag(const std::string& name) const;
    std::optional<std::string> value(const std::string& name) const;
    // The option as a whole number within [low, high]; a missing option
    // gives `fallback`, a bad one records an error and gives nullopt.
    std::optional<long> number(const std::string& name, long low, long high, long fallback);

  private:
    std::vector<std::string> positional_;
    std::map<std::string, std::string> values_;
    std::vector<std::string> flags_;
    std::string error_;
};

// Book text (code page 850) as UTF-8 for the terminal: the display
// conversion, then Windows-1252 to Unicode with 0x80 shown as U+FFFD.
std::string book_to_utf8(std::string_view bookText);
// A UTF-8 argument as typed text (search/core/typed_text.h): a character
// code page 850 lacks becomes its close form ("œuf" "oeuf").
std::string argument_to_book(std::string_view utf8);

// Whether `stream` is standard output or standard error on a terminal.
bool is_terminal(const std::ostream& stream);

// 1234567 as "1,234,567", for the summary lines.
std::string with_commas(std::uint64_t n);

// Writes "vlx COMMAND: message" and a hint to the usage, returning kExitUsage.
int usage_error(std::ostream& err, std::string_view command, std::string_view message);

}  // namespace quillon
