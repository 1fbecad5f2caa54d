/*
 * Passes the command line to run_program and returns its exit code.
 */
#include "program/startup.h"

int main(int argc, char** argv) {
    return quillon::run_program(argc, argv);
}
