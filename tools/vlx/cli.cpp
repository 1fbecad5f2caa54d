/*
 * Splits a command's arguments into flags, valued options and positional words, and gives the
 * commands their shared text conversions, terminal check, exit codes and messages. The constructor
 * does all the parsing in one pass and stops at the first mistake, so a command has to test ok()
 * before it relies on the other accessors. flag() and value() only look up what was stored, while
 * number() converts on demand and may set the same error text later.
 */
#include "tools/vlx/cli.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <iostream>

#include "bookdata/codepage.h"
#include "search/core/typed_text.h"

namespace quillon {

CommandLine::CommandLine(const std::vector<std::string>& args, std::vector<std::string> valued,
                         std::vector<std::string> flags,
                         const std::vector<std::pair<char, std::string>>& shortFlags) {
    auto has = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    bool onlyPositional = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only "--name" and "-o" are options, so that a word such as "-ism"
        // can be looked up as it is.
        if (!onlyPositional && arg.size() == 2 && arg[0] == '-') {
            // A letter not listed in shortFlags falls through, so "-x" ends up as a positional
            // word and "-o" reaches the option code below.
            auto it = std::find_if(shortFlags.begin(), shortFlags.end(),
                                   [&](const auto& f) { return f.first == arg[1]; });
            if (it != shortFlags.end()) {
                flags_.push_back(it->second);
                continue;
            }
        }
        if (onlyPositional || (!arg.starts_with("--") && arg != "-o")) {
            positional_.push_back(arg);
            continue;
        }
        // This test comes after the positional one, so a second "--" is kept as an ordinary word.
        if (arg == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name = arg == "-o" ? "output" : arg.substr(2);
        std::optional<std::string> inlineValue;
        // The split is at the first '=': "--output=a=b" gives the value "a=b", and "--output="
        // gives an empty value that still counts as given.
        if (std::size_t eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        // A flag written with a value, such as "--json=1", is not accepted here and ends as an
        // unknown option unless the name is also in `valued`.
        if (has(flags, name) && !inlineValue) {
            flags_.push_back(name);
        } else if (has(valued, name)) {
            if (!inlineValue && i + 1 >= args.size()) {
                error_ = "option " + arg + " needs a value";
                return;
            }
            // The next argument is taken whatever it looks like, even with leading dashes, and ++i
            // keeps the loop from reading it again. A repeated option replaces the earlier value.
            values_[name] = inlineValue ? *inlineValue : args[++i];
        } else {
            error_ = "unknown option " + arg;
            return;
        }
    }
}

bool CommandLine::flag(const std::string& name) const {
    return std::find(flags_.begin(), flags_.end(), name) != flags_.end();
}

std::optional<std::string> CommandLine::value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

std::optional<long> CommandLine::number(const std::string& name, long low, long high,
                                        long fallback) {
    std::optional<std::string> text = value(name);
    // The fallback is returned without a range check, so a caller can pass one outside [low, high]
    // to mean "not given".
    if (!text)
        return fallback;
    long n = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
    // The end pointer must reach the end of the text, which refuses "12k"; ec catches text that is
    // no number or overflows a long.
    if (text->empty() || ec != std::errc() || end != text->data() + text->size() || n < low ||
        n > high) {
        error_ = "--" + name + " must be a number from " + std::to_string(low) + " to " +
                 std::to_string(high);
        return std::nullopt;
    }
    return n;
}

std::string book_to_utf8(std::string_view bookText) {
    return display_to_utf8(strdupcnv(bookText));
}

std::string argument_to_book(std::string_view utf8) {
    return utf8_typed_to_book(utf8);
}

bool is_terminal(const std::ostream& stream) {
    if (&stream == &std::cout)
        return isatty(STDOUT_FILENO) != 0;
    if (&stream == &std::cerr)
        return isatty(STDERR_FILENO) != 0;
    return false;
}

int exit_code_for(const Status& failure) {
    return failure.code() == StatusCode::CannotOpen ? kExitNotFound : kExitDamaged;
}

int usage_error(std::ostream& err, std::string_view command, std::string_view message) {
    err << "vlx " << command << ": " << message << "\n"
        << "Try 'vlx " << command << " --help'.\n";
    return kExitUsage;
}

std::string with_commas(std::uint64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits left are a multiple of three: for 1234567 at i = 1
        // (6 left) and i = 4 (3 left). The test i > 0 keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

}  // namespace quillon
