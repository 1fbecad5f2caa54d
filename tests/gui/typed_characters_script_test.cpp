// Characters outside the display code page typed through the script mode's
// `type` into the real program: the field shows, and the dump reports, their
// close forms; one without a close form is U+FFFD and finds nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "book_files.h"
#include "program_run.h"

namespace quillon::testing {
namespace {

bool has(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

// The three characters stand for three outcomes: one whose close forms are plain letters, one
// whose close form is itself accented, and one with none.
TEST(TypedCharactersScript, TypedCloseFormsAreWhatTheFieldShowsAndLooksUp) {
    auto dir = test_dir("script-typed-characters");
    // Headwords are bytes of the book's code page, where 0x94 is ö.
    ASSERT_TRUE(write_book_file(dir / "t.vlx", "Typed", {"ab", "lodz", "\x94rt", "star"}));
    // The script is UTF-8, and the stream closes at the end of the statement, before the program
    // starts. Between cases a click returns to the field and Escape clears it; otherwise the next
    // word would be added to the last.
    std::ofstream(dir / "script.txt") << "wait 50\n"
                                         "type \xC5\x82od\xC5\xBA\n"  // łodź
                                         "key Enter\n"
                                         "wait 50\n"
                                         "dump\n"
                                         "click field:0 5 5\n"
                                         "key Escape\n"
                                         "type \xC5\x91rt\n"  // őrt
                                         "key Enter\n"
                                         "wait 50\n"
                                         "dump\n"
                                         "click field:0 5 5\n"
                                         "key Escape\n"
                                         "type \xD0\xB6\n"  // Cyrillic zhe
                                         "key Enter\n"
                                         "wait 50\n"
                                         "dump\n";
    std::string cmd = "cd " + dir.string() + " && QUILLON_CONFIG_DIR=" + dir.string() +
                      " QT_QPA_PLATFORM=offscreen " QUILLON_BINARY_DIR
                      "/quillon --script script.txt t.vlx 2>/dev/null";
    std::string out = run_command(cmd).out;
    std::vector<std::string> dumps = lines_of(out);
    // Stops before indexing missing dumps and prints the whole output.
    ASSERT_EQ(dumps.size(), 3u) << out;
    EXPECT_TRUE(has(dumps[0], "\"field\":{\"text\":\"lodz\"")) << dumps[0];
    EXPECT_TRUE(has(dumps[0], "\"title\":\"Typed: lodz\"")) << dumps[0];
    // The dump is UTF-8 too, so the ö stored as 0x94 appears as C3 B6.
    EXPECT_TRUE(has(dumps[1], "\"field\":{\"text\":\"\xC3\xB6rt\"")) << dumps[1];
    EXPECT_TRUE(has(dumps[1], "\"title\":\"Typed: \xC3\xB6rt\"")) << dumps[1];
    // EF BF BD is U+FFFD.
    EXPECT_TRUE(has(dumps[2], "\"field\":{\"text\":\"\xEF\xBF\xBD\"")) << dumps[2];
    EXPECT_TRUE(has(dumps[2], "\"text\":\"Nothing found\"")) << dumps[2];
    // The lookup must end in the first message, not this one.
    EXPECT_FALSE(has(dumps[2], "No words matched")) << dumps[2];
}

}  // namespace
}  // namespace quillon::testing
