#include "tools/vlx/vlx.h"

#include <ostream>

#include "tools/vlx/help_build.h"

namespace quillon {

namespace {

void print_usage(std::ostream& out) {
    out << "usage: vlx COMMAND [ARGS...]\n"
           "Builds, imports and reads Quillon dictionary books.\n";
}

}  // namespace

int run_vlx(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        print_usage(err);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        print_usage(out);
        return 0;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "help-build")
        return run_help_build(rest, out, err);
    err << "vlx: unknown command '" << args[0] << "'\n";
    print_usage(err);
    return 2;
}

}  // namespace quillon
