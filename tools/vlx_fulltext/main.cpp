// vlx-fulltext: vlx with the full-text commands, which vlx runs for them.

#include <iostream>

#include "tools/vlx/vlx.h"
#include "tools/vlx_fulltext/text_commands.h"

int main(int argc, char** argv) {
    quillon::install_fulltext_commands();
    std::vector<std::string> args(argv + 1, argv + argc);
    return quillon::run_vlx(args, std::cout, std::cerr);
}
