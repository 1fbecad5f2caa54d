#pragma once
// Small books for the full-text tests, built with vlx, and a private index
// folder per test.

#include <cstdlib>
#include <string>

#include "../vlx/vlx_test_support.h"
#include "fulltext/text_index.h"

namespace quillon::test {

// Entry numbers follow the index order of the headwords.
inline const char* const kPressSource =
    "title: Press\n"
    "label 8: Def.\n"
    "@ bookbinding\n"
    "8: Sewing the printed sheets and fixing them in a cover.\n"
    "@ foundry\n"
    "8: Where type is cast. A foundry prints nothing.\n"
    "@ Gutenberg\n"
    "8: He built the first printing press with movable type.\n"
    "@ ink\n"
    "8: Printers' ink is pressed onto paper by a press.\n"
    "@ letterpress\n"
    "8: Printing with a {press} from raised surfaces; a press for printing.\n"
    "@ offset\n"
    "8: A press that prints from a blanket; no type is set.\n"
    "@ press\n"
    "8: A machine.\n"
    "@ rotary\n"
    "8: A printing press whose plates sit on a cylinder; it prints on a roll.\n"
    "@ zinc\n"
    "8: A metal.\n";

inline constexpr int kBookbinding = 0, kFoundry = 1, kGutenberg = 2, kInk = 3, kLetterpress = 4,
                     kOffset = 5, kPress = 6, kRotary = 7, kZinc = 8;

// A book of `n` entries "wNNNNN", each saying "common", its number in
// words and every tenth "tenth".
inline std::string numbered_source(int n) {
    std::string s = "title: Numbers\nlabel 8: Def.\n";
    for (int i = 0; i < n; ++i) {
        char head[16];
        std::snprintf(head, sizeof head, "w%05d", i);
        s += std::string("@ ") + head + "\n8: common entry number n" + std::to_string(i) +
             (i % 10 == 0 ? " tenth" : "") + "\n";
    }
    return s;
}

inline std::string build_book(const ScratchDir& dir, const std::string& name,
                              const std::string& source) {
    std::string book = dir.file(name + ".vlx");
    VlxRun r = vlx({"build", dir.write(name + ".src", source), "-o", book});
    return r.code == 0 ? book : std::string();
}

inline TextIndexOptions options_in(const ScratchDir& dir, int threads = 0) {
    TextIndexOptions o;
    o.folder = dir.file("cache");
    o.threads = threads;
    return o;
}

}  // namespace quillon::test
