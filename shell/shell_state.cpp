/*
 * Keeps one shell state and one set of parts as function-local statics, built on first use; a
 * reset clears the state but leaves the installed parts alone.
 */
#include "shell/shell_state.h"

namespace quillon {

ShellState& shell() {
    static ShellState s;
    return s;
}

ShellParts& shell_parts() {
    static ShellParts p;
    return p;
}

void reset_shell() {
    ShellState& s = shell();
    for (auto& b : s.books) {
        b.reset();
    }
    s.openBookCount = 0;
    s.currentIndexWindow = nullptr;
    s.flags = ShellFlags{};
    s.listFont = tk::FontDesc{};
    s.startupDirectory.clear();
    s.printRecord = tk::PrintRecord{};
    s.initialHeadwordPosition = 0;
}

}  // namespace quillon
