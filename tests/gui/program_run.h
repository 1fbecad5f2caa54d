#pragma once
// Running the real program (or any command) from a test and collecting what
// it prints on standard output and its exit code.

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quillon::testing {

struct ProgramRun {
    int exitCode = -1;  // -1 when the command could not be run or was killed
    std::string out;
};

inline ProgramRun run_command(const std::string& cmd) {
    ProgramRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) {
        return r;
    }
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) {
        r.out.append(buf, n);
    }
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The lines of `out` that a line feed ends (a script's dumps, one a line).
inline std::vector<std::string> lines_of(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(out.substr(start, nl - start));
    return lines;
}

}  // namespace quillon::testing
