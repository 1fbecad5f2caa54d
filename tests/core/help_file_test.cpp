/*
 * Checks the help file writer and reader against each other, then the reader against hand-made and
 * damaged bytes. The layout is a 4-byte head with a magic and a topic count, then a table of 56
 * bytes a topic that starts with a 50-byte title, then the texts. read_help_topics gives the list,
 * and a topic's offset from it goes to read_help_topic. Failures come back as a status with a
 * message.
 */
#include "help/core/help_file.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillon {
namespace {

// The topics pass through the special cases: an empty line, leading tabs, an "@" inside a heading
// and a topic without text.
std::vector<HelpTopicSource> sample_topics() {
    return {
        {"Contents", "Contents", {"Welcome.", "", "\t\tindented twice"}},
        {"\tOpening books", "Opening books", {"Use File > Open."}},
        {"Index", "Index@", {}},
    };
}

TEST(HelpFile, RoundTripThroughTheViewerReader) {
    auto written = write_help_file(sample_topics());
    ASSERT_TRUE(written) << written.status().message();
    MemorySource file(*written);
    EXPECT_TRUE(is_help_file(file));

    auto topics = read_help_topics(file);
    ASSERT_TRUE(topics) << topics.status().message();
    ASSERT_EQ(topics->size(), 3u);
    EXPECT_EQ((*topics)[0].title, "Contents");
    EXPECT_EQ((*topics)[1].title, "      Opening books");
    // The first text starts right after the table, at 4 + 168 = 172.
    EXPECT_EQ((*topics)[0].offset, 4u + 56 * 3);

    auto first = read_help_topic(file, (*topics)[0].offset);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->heading, "Contents");
    EXPECT_EQ(first->lines,
              (std::vector<std::string>{"Welcome.", "", std::string(12, ' ') + "indented twice"}));

    auto second = read_help_topic(file, (*topics)[1].offset);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->heading, "Opening books");
    EXPECT_EQ(second->lines, std::vector<std::string>{"Use File > Open."});

    // The last topic has no text, and its heading's "@" shows as a space.
    auto last = read_help_topic(file, (*topics)[2].offset);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->heading, "Index ");
    EXPECT_EQ(last->lines, std::vector<std::string>{kHelpNoText});
}

TEST(HelpFile, HeadingRules) {
    // A leading "@" is the topic mark and is dropped; the next one becomes a space and a later one
    // stays, so "@A@B@" gives "A B@".
    struct Case {
        const char* line;
        const char* heading;
    } cases[] = {
        {"@Index@", "Index "}, {"@Keys", "Keys"}, {"@A@B@", "A B@"}, {"", ""}, {" \t ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(help_heading(c.line), c.heading) << c.line;
}

// Tabs at the start expand to six spaces each, later ones stay. The limit is exclusive: with 49, a
// result of 48 fits, while one of 49 makes the function return the text as it came, tab included.
TEST(HelpFile, LeadingTabsExpandWithinTheLimit) {
    EXPECT_EQ(expand_leading_tabs("\t\tx", 300), std::string(12, ' ') + "x");
    EXPECT_EQ(expand_leading_tabs("a\tb", 300), "a\tb");
    // A tab and 42 characters become 48; a tab and 43 would become 49.
    std::string title = "\t" + std::string(42, 'x');
    EXPECT_EQ(expand_leading_tabs(title, 49), std::string(6, ' ') + std::string(42, 'x'));
    title = "\t" + std::string(43, 'x');
    EXPECT_EQ(expand_leading_tabs(title, 49), title);
}

// A hand-made file: one topic whose text uses CR, LF and CR LF line ends.
std::vector<std::uint8_t> one_topic_file(std::string_view text) {
    std::vector<std::uint8_t> out = {0xF5, 0x6B, 1, 0};
    std::string title = "T";
    for (std::size_t i = 0; i < 50; ++i)
        out.push_back(i < title.size() ? static_cast<std::uint8_t>(title[i]) : 0);
    // These 6 bytes complete the 56-byte table entry, so the text starts at 4 + 56 = 60, the
    // offset that the tests pass.
    out.insert(out.end(), {0, 0, 0, 0, 0, 0});
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// A CR LF counts as two line ends and so leaves an empty line after "two". The heading is not
// among the lines, and the next line that begins with "@" ends the topic, which keeps "hidden"
// out.
TEST(HelpFile, CarriageReturnAndLineFeedEachEndALine) {
    MemorySource file(one_topic_file("@T\rone\ntwo\r\nthree\n@Next\nhidden"));
    auto topic = read_help_topic(file, 60);
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->lines, (std::vector<std::string>{"one", "two", "", "three"}));
}

// A line of exactly 299 gives one piece with no empty one after it; the 300th byte starts a new
// piece.
TEST(HelpFile, LongLinesArriveInPiecesOf299) {
    std::string text = "@T\n" + std::string(299, 'a') + "\n" + std::string(300, 'b');
    MemorySource file(one_topic_file(text));
    auto topic = read_help_topic(file, 60);
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->lines,
              (std::vector<std::string>{std::string(299, 'a'), std::string(299, 'b'), "b"}));
}

TEST(HelpFile, DamagedFilesFailSoftly) {
    auto written = write_help_file(sample_topics());
    ASSERT_TRUE(written);
    const std::vector<std::uint8_t>& good = *written;

    // Every truncation: the check refuses short files, and whatever reads
    // still succeed stay inside the bytes that are there.
    for (std::size_t n = 0; n < good.size(); ++n) {
        MemorySource file(std::vector<std::uint8_t>(good.begin(), good.begin() + n));
        EXPECT_EQ(is_help_file(file), n >= kHelpMinFileSize) << n;
        auto topics = read_help_topics(file);
        // Below 172 bytes the table of three topics is incomplete and the list fails as a whole.
        // From there on the list reads even where texts are cut, so the result of a single topic
        // may go either way and is ignored.
        if (n < 4 + 56 * 3) {
            EXPECT_FALSE(topics) << n;
            continue;
        }
        ASSERT_TRUE(topics) << n;
        for (const HelpTopic& t : *topics)
            (void)read_help_topic(file, t.offset);
    }

    struct Broken {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> wrong_magic = good;
    wrong_magic[0] ^= 1;
    std::vector<std::uint8_t> huge_count = good;
    huge_count[2] = huge_count[3] = 0xFF;
    Broken broken[] = {{"wrong magic", wrong_magic}, {"count past the end", huge_count}};
    for (const Broken& b : broken) {
        MemorySource file(b.bytes);
        auto topics = read_help_topics(file);
        ASSERT_FALSE(topics) << b.name;
        EXPECT_EQ(topics.status().message(), "Error reading help file.");
    }

    std::vector<std::uint8_t> far_offset = good;
    // This is the highest byte of the first topic's offset, stored low byte first after the title.
    // Listing does not check offsets, so the error shows only when the topic is read.
    far_offset[4 + 50 + 3] = 0x7F;
    MemorySource file(far_offset);
    auto topics = read_help_topics(file);
    ASSERT_TRUE(topics);
    EXPECT_FALSE(read_help_topic(file, (*topics)[0].offset));

    // A title without its NUL is cut to 49 characters.
    std::vector<std::uint8_t> no_nul = good;
    std::fill(no_nul.begin() + 4, no_nul.begin() + 54, 'x');
    MemorySource unterminated(no_nul);
    auto titled = read_help_topics(unterminated);
    ASSERT_TRUE(titled);
    EXPECT_EQ((*titled)[0].title, std::string(49, 'x'));

    // A disk that fails in the middle of a topic's text.
    FailingSource failing(std::make_unique<MemorySource>(good), 4 + 56 * 3 + 1);
    // The table's 172 bytes lie before the point of failure, so the list still reads and the error
    // comes with the text.
    auto listed = read_help_topics(failing);
    ASSERT_TRUE(listed);
    auto text = read_help_topic(failing, (*listed)[0].offset);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.status().message(), "Error reading help file.");
}

// The limits follow from the reader: a 50-byte title field with its NUL leaves 49 characters, a
// line over 299 would arrive in pieces, and a line that begins with "@" would end the topic early.
TEST(HelpFile, WriterRefusesWhatTheViewerCannotShow) {
    struct Case {
        const char* name;
        std::vector<HelpTopicSource> topics;
        const char* message;
    } cases[] = {
        {"no topics", {}, "no topics"},
        {"long title", {{std::string(50, 't'), "t", {}}}, "longer than 49"},
        {"line with @", {{"t", "t", {"@oops"}}}, "begins with '@'"},
        {"long line", {{"t", "t", {std::string(300, 'x')}}}, "at most 299"},
        {"line break", {{"t", "t", {"a\nb"}}}, "line break"},
    };
    for (const Case& c : cases) {
        auto written = write_help_file(c.topics);
        ASSERT_FALSE(written) << c.name;
        EXPECT_NE(written.status().message().find(c.message), std::string::npos)
            << c.name << ": " << written.status().message();
    }
    // The limits are inclusive: 49 and 299 themselves pass.
    EXPECT_TRUE(write_help_file({{std::string(49, 't'), "t", {std::string(299, 'x')}}}));
}

}  // namespace
}  // namespace quillon
