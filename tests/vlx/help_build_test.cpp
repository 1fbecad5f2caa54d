/*
 * Exercises the help compiler at three depths. The parser is run alone on sources held in memory,
 * where topics, wrapping, code page conversion and error texts can be compared directly. Then the
 * help-build command compiles a small source, and its output is opened and read back topic by
 * topic, so writer and reader have to agree on the format. Last, the help file that the build
 * leaves in the binary directory is read the same way.
 */
#include "tools/vlx/help_build.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "bookdata/byte_source.h"
#include "vlx_test_support.h"

namespace quillon {
namespace {

TEST(HelpSource, ParagraphsWrapAndIndentedLinesStay) {
    const char* source =
        "# comment before the first topic\n"
        "@ Contents\n"
        "This paragraph is long enough that it has to be wrapped at the column\n"
        "the compiler uses, and its source lines are joined first.\n"
        "\n"
        "\n"
        "  F1\tHelp Index\n"
        "\tkept with its tab\n"
        "\\# a line that starts with a hash\n"
        "@> Opening books \xE2\x80\x94 caf\xC3\xA9\n"
        "@Empty\n";
    auto topics = parse_help_source(source, "t.help");
    ASSERT_TRUE(topics) << topics.status().message();
    ASSERT_EQ(topics->size(), 3u);
    const HelpTopicSource& contents = (*topics)[0];
    EXPECT_EQ(contents.title, "Contents");
    // Four closing lines are compared exactly below, so at least five means that the wrapped
    // paragraph left at least one line before them.
    ASSERT_GE(contents.lines.size(), 5u);
    for (std::size_t i = 0; i + 4 < contents.lines.size(); ++i)
        EXPECT_LE(contents.lines[i].size(), kHelpWrapColumn);
    EXPECT_EQ(contents.lines[0].substr(0, 14), "This paragraph");
    // A tab at the start of a line survives, but the one between "F1" and "Help Index" comes out
    // as a space. The backslash that kept the hash line from being a comment is gone.
    std::vector<std::string> tail(contents.lines.end() - 4, contents.lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"", "  F1 Help Index", "\tkept with its tab",
                                              "# a line that starts with a hash"}));
    // ">" indents the topic in the list; the text is in the display code page.
    EXPECT_EQ((*topics)[1].title, "\tOpening books \x97 caf\xE9");
    // Title and heading differ only in the tab that marks the indent, which the heading leaves
    // out.
    EXPECT_EQ((*topics)[1].heading, "Opening books \x97 caf\xE9");
    // "@Empty" shows two rules at once: the space after "@" is optional, and a topic may have no
    // lines.
    EXPECT_TRUE((*topics)[2].lines.empty());
}

TEST(HelpSource, ErrorsNameFileAndLine) {
    struct Case {
        std::string source;
        const char* message;
    } cases[] = {
        {"text first\n", "t.help:1: text before the first topic"},
        {"@ T\nok\n@ \n", "t.help:3: topic without a title"},
        {"@ T\n\xE4\xB8\xAD\n", "t.help:2: character"},
        {"@ T\n\xFF\n", "t.help:2: malformed UTF-8"},
        {"@ T\n\\@x\n", "t.help:2: a text line may not begin with '@'"},
        {"# nothing\n", "t.help:1: no topics"},
        {"@ " + std::string(50, 'x') + "\n", "t.help:1: topic title"},
    };
    for (const Case& c : cases) {
        auto topics = parse_help_source(c.source, "t.help");
        ASSERT_FALSE(topics) << c.source;
        // rfind with position 0 matches only at the start, so each message has to begin with file
        // and line, while its wording may run on after the part given here.
        EXPECT_EQ(topics.status().message().rfind(c.message, 0), 0u) << topics.status().message();
    }
}

TEST(HelpBuild, CommandWritesAFileTheViewerReads) {
    test::ScratchDir dir;
    std::string source = dir.write("h.help", "@ One\nFirst topic.\n@ Two\nSecond.\n");
    std::string hlp = dir.file("H.hlp");
    auto run = test::vlx({"help-build", source, "-o", hlp});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("2 topics"), std::string::npos) << run.out;
    auto file = open_file_source(hlp);
    ASSERT_TRUE(file);
    EXPECT_TRUE(is_help_file(*file));
    auto topics = read_help_topics(*file);
    ASSERT_TRUE(topics);
    auto two = read_help_topic(*file, (*topics)[1].offset);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->lines, std::vector<std::string>{"Second."});

    // Leaving out -o is a usage error, code 2; a source that cannot be read gives 1.
    EXPECT_EQ(test::vlx({"help-build", source}).code, 2);
    EXPECT_EQ(test::vlx({"help-build", dir.file("missing.help"), "-o", hlp}).code, 1);
    std::string broken = dir.write("b.help", "text first\n");
    auto failed = test::vlx({"help-build", broken, "-o", dir.file("B.hlp")});
    EXPECT_EQ(failed.code, 1);
    EXPECT_NE(failed.err.find(broken + ":1: text before the first topic"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("B.hlp")));
}

// The program's own help file is built with the program; every topic has
// text.
TEST(BundledFiles, ProgramHelpFile) {
    auto file = open_file_source(std::string(QUILLON_BINARY_DIR) + "/VELRD.hlp");
    ASSERT_TRUE(file);
    EXPECT_TRUE(is_help_file(*file));
    auto topics = read_help_topics(*file);
    ASSERT_TRUE(topics) << topics.status().message();
    EXPECT_GE(topics->size(), 15u);
    for (const HelpTopic& t : *topics) {
        auto text = read_help_topic(*file, t.offset);
        ASSERT_TRUE(text) << t.title;
        // A topic whose first line is kHelpNoText counts as having no text.
        EXPECT_NE(text->lines.front(), kHelpNoText) << t.title;
    }
}

}  // namespace
}  // namespace quillon
