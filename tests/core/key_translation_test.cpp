// The key translation table.
#include <gtest/gtest.h>

#include "shell/core/key_translation.h"

namespace quillon {
namespace {

struct KeyCase {
    int raw;
    bool shift;
    bool control;
    int expected;  // -1: dropped
};

TEST(KeyTranslation, TableRows) {
    const KeyCase cases[] = {
        {256 + 46, true, false, 127},    // Shift+Delete
        {256 + 46, false, false, 317},   // Delete
        {256 + 38, true, false, 301},    // Shift+Up falls back to Up
        {256 + 38, false, true, 301},    // Ctrl+Up likewise
        {256 + 36, false, true, 309},    // Ctrl+Home
        {256 + 35, false, true, 310},    // Ctrl+End
        {256 + 36, true, false, 307},    // Shift+Home is Home
        {256 + 37, false, true, 313},    // Ctrl+Left
        {256 + 39, false, true, 314},    // Ctrl+Right
        {256 + 9, true, false, 315},     // Shift+Tab
        {256 + 112, false, false, 331},  // F1
        {256 + 126, false, false, 345},  // F15
        {256 + 127, false, false, -1},   // F16 has no row
        {256 + 65, false, true, -1},     // Ctrl+A as a key-down
        {256 + 27, false, false, 27},    // Escape
        {256 + 47, false, false, 316},   // Help
        {'a', false, false, 'a'},        // typed characters pass
        {9, false, false, 9},           {0xE9, true, true, 0xE9},
    };
    for (const KeyCase& c : cases) {
        auto code = translate_key_code(c.raw, c.shift, c.control);
        SCOPED_TRACE(c.raw);
        if (c.expected < 0) {
            EXPECT_FALSE(code.has_value());
        } else {
            ASSERT_TRUE(code.has_value());
            EXPECT_EQ(*code, c.expected);
        }
    }
}

}  // namespace
}  // namespace quillon
