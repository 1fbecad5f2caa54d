#pragma once
// The help file: the program's help topics and their texts, read by the help
// viewer and written by `vlx help-build`. Texts are in the display code page
// (Windows-1252), so the viewer shows them as they stand.
//
// Layout (multi-byte values little-endian):
//
//   offset        width       field
//   0             u16         magic 0x6BF5
//   2             u16         N, the number of topics
//   4             N x 56      topic records, in the order of the topics list
//   4 + 56 N      to the end  topic texts
//
// Topic record: 50 bytes title, NUL-terminated; u32 offset of the topic's
// text counted from the end of the topic records; 2 bytes unused (0).
//
// Topic text: lines, each ended by CR or by LF (each ends a line by itself).
// The first line is the topic's heading and begins with "@"; the text runs up
// to the next line that begins with "@" or the end of the file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bookdata/byte_source.h"
#include "bookdata/status.h"

namespace quillon {

inline constexpr std::uint16_t kHelpMagic = 0x6BF5;
inline constexpr std::size_t kHelpHeaderSize = 4;
inline constexpr std::size_t kHelpRecordSize = 56;
inline constexpr std::size_t kHelpTitleSize = 50;    // with its NUL
inline constexpr std::size_t kHelpMinFileSize = 60;  // a smaller file is no help file
inline constexpr std::size_t kHelpMaxLine = 299;     // longer lines are read in pieces
inline constexpr std::size_t kHelpTabSpaces = 6;     // a leading tab shows as 6 spaces
inline constexpr const char* kHelpNoText = "No help on this topic yet.";

// ---- Reading (the viewer) --------------------------------------------------

// True when the first 60 bytes can be read and begin with the magic: the
// check the viewer makes before it shows anything.
bool is_help_file(ByteSource& file);

struct HelpTopic {
    std::string title;     // as listed: leading tabs shown as spaces
    std::uint64_t offset;  // file offset of the topic's text
};

// Reads the header and the N topic records. Fails with "Error reading help
// file." when the header, its magic or a record cannot be read.
Result<std::vector<HelpTopic>> read_help_topics(ByteSource& file);

struct HelpTopicText {
    std::string heading;             // the Help Text dialog's title
    std::vector<std::string> lines;  // the list box lines, or the single kHelpNoText
};

// Reads the topic whose text starts at file offset `offset` (from
// read_help_topics). Fails when the offset lies outside the file or a read
// fails.
Result<HelpTopicText> read_help_topic(ByteSource& file, std::uint64_t offset);

// The heading shown for a topic's first line: the first "@" after the first
// character becomes a space, and the heading starts after the first
// character that is neither a space nor a tab.
std::string help_heading(std::string_view first_line);

// Replaces tabs at the start of `line` by 6 spaces each while the result stays
// shorter than `limit` characters (49 for titles, 300 for text lines).
std::string expand_leading_tabs(std::string_view line, std::size_t limit);

// ---- Writing (the compiler) ------------------------------------------------

struct HelpTopicSource {
    std::string title;               // listed title, at most 49 bytes
    std::string heading;             // text of the heading line after its "@"
    std::vector<std::string> lines;  // text lines; none may begin with "@"
};

// Returns the help file's bytes, or an error naming the topic and the limit
// it breaks (no topics, more than 65,535, a title of 50 bytes or more, a line
// that begins with "@", holds a CR or LF, or is longer than 299 bytes).
Result<std::vector<std::uint8_t>> write_help_file(const std::vector<HelpTopicSource>& topics);

}  // namespace quillon
