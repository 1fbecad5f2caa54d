#include "tools/vlx/vlx.h"

#include <ostream>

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
    err << "vlx: unknown command '" << args[0] << "'\n";
    print_usage(err);
    return 2;
}

}  // namespace quillon
