/*
 * Holds the sources of two small dictionary books and a helper that builds one with vlx and
 * returns its path, ready to be opened in a catalog.
 */
#pragma once
// Small books for the DICT server's tests: built once per test with vlx.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/vlx/dict_catalog.h"
#include "vlx_test_support.h"

namespace quillon::test {

// Tests rely on these words: Abbé is entry 0, the label .Note begins with a dot, and pie is also
// in the other book.
inline const char* const kDictWordsSource =
    "title: Test Words\n"
    "label 8: Def.\n"
    "label 9: .Note\n"
    "@ Abb\xC3\xA9\n"
    "8: A French {abbot}.\n"
    "@ abbey\n"
    "8: A monastery.\n"
    "9: a line that begins with a dot\n"
    "@ Abbot\n"
    "8: The head of an abbey.\n"
    "@ apple pie\n"
    "8: A pie of apples.\n"
    "@ pie\n"
    "8: A baked dish.\n"
    "@ o'clock\n"
    "8: Of the clock.\n"
    "@ sans-serif\n"
    "8: Type without serifs.\n"
    "@ Robert\n"
    "8: A name.\n"
    "@ Rupert\n"
    "8: Another name.\n";

// Shares pie with the first book and adds zebra, which only this one has.
inline const char* const kDictOtherSource =
    "title: Other Book\n"
    "label 8: Def.\n"
    "@ pie\n"
    "8: Pastry with a filling.\n"
    "@ zebra\n"
    "8: An animal.\n";

// Builds `source` into DIR/NAME.vlx and returns the path.
inline std::string build_dict_book(const ScratchDir& dir, const std::string& name,
                                   const char* source) {
    std::string book = dir.file(name + ".vlx");
    VlxRun built = vlx({"build", dir.write(name + ".src", source), "-o", book});
    // EXPECT, not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(built.code, 0) << built.err;
    return book;
}

}  // namespace quillon::test
