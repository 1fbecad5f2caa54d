#pragma once
// The vlx command-line tool as library code: main() only forwards to
// run_vlx, so tests run every command in-process.

#include <iosfwd>
#include <string>
#include <vector>

namespace quillon {

// Runs vlx with `args` (without the program name). Returns the exit code:
// 0 found or done, 1 not found, 2 usage error, 3 not a book or damaged.
int run_vlx(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace quillon
