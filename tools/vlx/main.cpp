#include <iostream>

#include "tools/vlx/vlx.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return quillon::run_vlx(args, std::cout, std::cerr);
}
