/*
 * Reads and writes help files made of fixed-size topic records followed by line-based texts.
 * Reading takes two steps: read_help_topics turns the records into titles and absolute file
 * offsets, and read_help_topic takes one such offset and pulls lines through LineReader until the
 * next topic begins. write_help_file goes the other way and refuses topics that the reader would
 * cut, split or take for the start of another topic. Nothing is kept between calls, so the caller
 * holds on to the offsets.
 */
#include "help/core/help_file.h"

#include <array>

#include "bookdata/byte_writer.h"
#include "bookdata/bytes.h"

namespace quillon {

namespace {

constexpr const char* kReadError = "Error reading help file.";
constexpr std::size_t kChunk = 4096;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Reads a topic's lines from `offset` in chunks, so a topic near the start of
// a large file does not read the whole rest of it.
class LineReader {
  public:
    LineReader(ByteSource& file, std::uint64_t offset) : file_(file), pos_(offset) {}

    // Next line without its end; false at the end of the file or when a read
    // fails (then failed() is true).
    bool next(std::string& line) {
        line.clear();
        // Remembers whether the previous call stopped at kHelpMaxLine instead of at a line end. A
        // line of exactly 299 characters returns before its LF is read, and that LF would
        // otherwise come back as an extra empty line.
        bool cut = cut_;
        cut_ = false;
        for (;;) {
            // A last line without CR or LF still counts as a line. A read that fails midway also
            // returns the part gathered so far, so the caller has to ask failed() once the loop is
            // over.
            if (at_ == buffer_.size() && !fill())
                return !line.empty();
            char c = static_cast<char>(buffer_[at_++]);
            if (c == '\r' || c == '\n') {
                // The end of a line that filled the last piece exactly.
                if (cut && line.empty()) {
                    // Only one line end is swallowed: CR LF after a full piece still gives one
                    // empty line, just as it does after a short line.
                    cut = false;
                    continue;
                }
                return true;
            }
            cut = false;
            line.push_back(c);
            if (line.size() == kHelpMaxLine) {
                cut_ = true;
                return true;
            }
        }
    }
    bool failed() const { return failed_; }

  private:
    bool fill() {
        std::uint64_t size = file_.size();
        if (pos_ >= size)
            return false;
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - pos_));
        buffer_.resize(n);
        if (!file_.read(pos_, buffer_)) {
            failed_ = true;
            // Emptying the buffer and resetting at_ together keeps them equal, so a later next()
            // tries to fill again and hands out no stale bytes.
            buffer_.clear();
            at_ = 0;
            return false;
        }
        pos_ += n;
        at_ = 0;
        return true;
    }

    ByteSource& file_;
    std::uint64_t pos_;
    std::vector<std::uint8_t> buffer_;
    std::size_t at_ = 0;
    bool cut_ = false;
    bool failed_ = false;
};

}  // namespace

bool is_help_file(ByteSource& file) {
    std::array<std::uint8_t, kHelpMinFileSize> head{};
    if (file.size() < head.size() || !file.read(0, head))
        return false;
    std::uint16_t magic = 0;
    return read_u16le(head, 0, magic) && magic == kHelpMagic;
}

std::string expand_leading_tabs(std::string_view line, std::size_t limit) {
    std::string out(line);
    std::size_t at = 0;
    // Each replacement adds 5 characters. With limit 49, a 43-character title that starts with a
    // tab grows to 48, while one of 44 would reach 49 and keeps its tab.
    while (at < out.size() && out[at] == '\t' && out.size() + kHelpTabSpaces - 1 < limit) {
        out.replace(at, 1, kHelpTabSpaces, ' ');
        at += kHelpTabSpaces;
    }
    return out;
}

std::string help_heading(std::string_view first_line) {
    std::string line(first_line);
    if (line.size() > 1) {
        // The search starts at 1 to spare the leading "@": "@Using@tables" becomes "@Using tables"
        // and gives the heading "Using tables".
        std::size_t at = line.find('@', 1);
        if (at != std::string::npos)
            line[at] = ' ';
    }
    std::size_t first = 0;
    while (first < line.size() && is_blank(line[first]))
        ++first;
    if (first >= line.size())
        return {};
    // The character dropped here is not compared with "@": a first line "Index" gives "ndex".
    return line.substr(first + 1);
}

Result<std::vector<HelpTopic>> read_help_topics(ByteSource& file) {
    std::array<std::uint8_t, kHelpHeaderSize> header{};
    std::uint16_t magic = 0, count = 0;
    if (!file.read(0, header) || !read_u16le(header, 0, magic) || magic != kHelpMagic ||
        !read_u16le(header, 2, count))
        return Status::error(kReadError);
    // With 2 topics the texts start at 4 + 56 * 2 = 116, and each record's offset is added to
    // that. The sum is not held against the file size here; read_help_topic does that when a topic
    // is opened.
    const std::uint64_t textBase = kHelpHeaderSize + kHelpRecordSize * std::uint64_t{count};
    std::vector<HelpTopic> topics;
    topics.reserve(count);
    std::array<std::uint8_t, kHelpRecordSize> record{};
    for (std::uint32_t t = 0; t < count; ++t) {
        std::uint32_t offset = 0;
        if (!file.read(kHelpHeaderSize + kHelpRecordSize * std::uint64_t{t}, record) ||
            !read_u32le(record, kHelpTitleSize, offset))
            return Status::error(kReadError);
        // A title without its NUL is cut where the NUL should have been.
        std::size_t length = 0;
        while (length < kHelpTitleSize - 1 && record[length] != 0)
            ++length;
        std::string_view title(reinterpret_cast<const char*>(record.data()), length);
        topics.push_back({expand_leading_tabs(title, kHelpTitleSize - 1), textBase + offset});
    }
    return topics;
}

Result<HelpTopicText> read_help_topic(ByteSource& file, std::uint64_t offset) {
    if (offset >= file.size())
        return Status::error("help topic text at offset " + std::to_string(offset) +
                             " lies outside the file");
    LineReader reader(file, offset);
    HelpTopicText text;
    std::string line;
    if (reader.next(line)) {
        text.heading = help_heading(line);
        // The heading line is already consumed, so its own "@" does not end the topic. The limit
        // is one above kHelpMaxLine because expansion stays below it, which lets a line grow to
        // 299 characters.
        while (reader.next(line) && (line.empty() || line[0] != '@'))
            text.lines.push_back(expand_leading_tabs(line, kHelpMaxLine + 1));
    }
    // next() returns false both at the end of the file and on a failed read, so this test turns a
    // half-read topic into an error.
    if (reader.failed())
        return Status::error(kReadError);
    if (text.lines.empty())
        text.lines.push_back(kHelpNoText);
    return text;
}

Result<std::vector<std::uint8_t>> write_help_file(const std::vector<HelpTopicSource>& topics) {
    if (topics.empty())
        return Status::error("help file: no topics");
    if (topics.size() > 0xFFFF)
        return Status::error("help file: " + std::to_string(topics.size()) +
                             " topics, at most 65535 fit");
    auto check_line = [](const std::string& line, std::size_t t, const char* what) -> Status {
        if (line.size() > kHelpMaxLine)
            return Status::error("help topic " + std::to_string(t + 1) + ": " + what + " of " +
                                 std::to_string(line.size()) + " bytes, at most 299 fit");
        if (line.find_first_of("\r\n") != std::string::npos)
            return Status::error("help topic " + std::to_string(t + 1) + ": " + what +
                                 " holds a line break");
        return Status::ok();
    };

    ByteWriter texts;
    std::vector<std::uint32_t> offsets;
    for (std::size_t t = 0; t < topics.size(); ++t) {
        const HelpTopicSource& topic = topics[t];
        if (topic.title.size() >= kHelpTitleSize)
            return Status::error("help topic " + std::to_string(t + 1) + ": title '" + topic.title +
                                 "' is longer than 49 bytes");
        if (topic.title.find('\0') != std::string::npos)
            return Status::error("help topic " + std::to_string(t + 1) + ": title holds a NUL");
        // The "@" is counted in, which leaves 298 bytes for the heading itself.
        if (Status s = check_line("@" + topic.heading, t, "heading"); !s)
            return s;
        offsets.push_back(static_cast<std::uint32_t>(texts.size()));
        texts.raw("@");
        texts.raw(topic.heading);
        texts.raw("\n");
        for (const std::string& line : topic.lines) {
            // The reader ends a topic at such a line, so the rest of the text would be lost to it.
            if (!line.empty() && line[0] == '@')
                return Status::error("help topic " + std::to_string(t + 1) +
                                     ": a text line begins with '@'");
            if (Status s = check_line(line, t, "line"); !s)
                return s;
            texts.raw(line);
            texts.raw("\n");
        }
        // Tested after each topic, so the size cast to 32 bits as the next topic's offset is in
        // range.
        if (texts.size() > 0xFFFFFFFFu)
            return Status::error("help file: topic texts exceed 4 GiB");
    }

    ByteWriter out;
    out.u16le(kHelpMagic);
    out.u16le(static_cast<std::uint16_t>(topics.size()));
    for (std::size_t t = 0; t < topics.size(); ++t) {
        out.fixed(topics[t].title, kHelpTitleSize);
        out.u32le(offsets[t]);
        // Completes the 56-byte record: 50 for the title, 4 for the offset and these 2.
        out.u16le(0);
    }
    out.raw(texts.bytes());
    return std::move(out.bytes());
}

}  // namespace quillon
