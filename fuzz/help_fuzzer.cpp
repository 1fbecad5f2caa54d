// The help file loader: the topics list and every topic's text, as the
// help viewer reads them.

#include <string>

#include "bookdata/byte_source.h"
#include "fuzz/book_walk.h"
#include "fuzz/fuzz_target.h"
#include "help/core/help_file.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemorySource file(std::vector<std::uint8_t>(data, data + size));
    if (!is_help_file(file))
        return 0;
    Result<std::vector<HelpTopic>> topics = read_help_topics(file);
    if (!topics)
        return 0;
    std::size_t read = 0;
    for (const HelpTopic& topic : *topics) {
        // A title as long as kHelpTitleSize already fails; the longest allowed is one byte less.
        if (topic.title.size() >= kHelpTitleSize)
            fuzz::fail_check("a topic title is longer than its record");
        // Every title is checked, but only the first 256 topics are read, which bounds the time a
        // long list can take.
        if (++read > 256)
            continue;
        Result<HelpTopicText> text = read_help_topic(file, topic.offset);
        // Reads the same offset again from the same source, so a result that depends on what was
        // read before shows up. Success must agree first, since the comparison below uses both
        // texts after testing only one.
        Result<HelpTopicText> again = read_help_topic(file, topic.offset);
        if (text.is_ok() != again.is_ok())
            fuzz::fail_check("a topic reads once and fails once");
        if (!text)
            continue;
        if (text->heading != again->heading || text->lines != again->lines)
            fuzz::fail_check("a topic reads differently the second time");
        // Even a topic without text must give the viewer one line.
        if (text->lines.empty())
            fuzz::fail_check("a topic has no lines at all");
        for (const std::string& line : text->lines)
            if (line.size() > kHelpMaxLine)
                fuzz::fail_check("a text line is longer than the viewer's lines");
    }
    return 0;
}
