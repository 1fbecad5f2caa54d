/*
 * Compiles a help source text into a help file. HelpSourceParser reads the source line by line:
 * '@' lines open topics, indented or backslashed lines are kept, and other lines gather in a
 * paragraph that is wrapped when something ends it. Each line is converted to the display code
 * page before its text is stored, so the wrapping and the length limits count bytes of that code
 * page. cmd_help_build reads the source, parses it, builds the file in memory and only then writes
 * it.
 */
#include "tools/vlx/help_build.h"

#include <ostream>

#include "bookdata/codepage.h"
#include "tools/vlx/cli.h"
#include "tools/vlx/commands.h"
#include "tools/vlx/output_file.h"

namespace quillon {

namespace {

// Formats messages as "name:line: what". It holds the name by reference, so the string must
// outlive it.
struct SourceError {
    const std::string& name;
    std::size_t line;
    Status operator()(const std::string& what) const {
        return Status::error(name + ":" + std::to_string(line) + ": " + what);
    }
};

// UTF-8 to the display code page; characters it lacks are an error.
Result<std::string> to_display(std::string_view utf8, const SourceError& error) {
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t start = pos;
        char32_t c = next_utf8(utf8, pos);
        // next_utf8 reports malformed input as U+FFFD, which may also stand in the source as a
        // real character. That one takes exactly the three bytes EF BF BD, so it passes here and
        // is left to the code page test below.
        if (c == 0xFFFD && !(pos - start == 3 && utf8.substr(start, 3) == "\xEF\xBF\xBD"))
            return error("malformed UTF-8");
        int b = unicode_to_display(c);
        // Tabs are let through because they carry the indentation of kept lines; other control
        // characters are refused.
        if (b < 0 || (b < 0x20 && b != '\t')) {
            std::string shown;
            append_utf8(shown, c);
            return error("character '" + shown + "' cannot be shown in help text");
        }
        out.push_back(static_cast<char>(b));
    }
    return out;
}

std::string trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        --b;
    return std::string(s.substr(a, b - a));
}

// Wraps a paragraph's words into lines of at most kHelpWrapColumn bytes; a
// word longer than that stands on a line of its own.
void wrap_paragraph(const std::string& text, std::vector<std::string>& lines) {
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos)
            end = text.size();
        // Two spaces in a row make an empty word, which is skipped, so runs of spaces shrink to
        // one.
        if (end > pos) {
            std::string_view word(text.data() + pos, end - pos);
            // The 1 is the space that would join the word to the line. A word is never split.
            if (!line.empty() && line.size() + 1 + word.size() > kHelpWrapColumn) {
                lines.push_back(line);
                line.clear();
            }
            if (!line.empty())
                line.push_back(' ');
            line.append(word);
        }
        pos = end + 1;
    }
    if (!line.empty())
        lines.push_back(line);
}

// Parses one source and then is spent, since parse moves the topics out. It keeps a reference to
// the name, which must live as long as the parser.
class HelpSourceParser {
  public:
    explicit HelpSourceParser(const std::string& name) : name_(name) {}

    Result<std::vector<HelpTopicSource>> parse(std::string_view source) {
        std::size_t pos = 0;
        std::size_t number = 0;
        while (pos < source.size()) {
            std::size_t end = source.find('\n', pos);
            if (end == std::string_view::npos)
                end = source.size();
            std::string_view raw = source.substr(pos, end - pos);
            // Lets sources with CR LF line ends parse like those with LF.
            if (!raw.empty() && raw.back() == '\r')
                raw.remove_suffix(1);
            pos = end + 1;
            ++number;
            if (Status s = line(raw, SourceError{name_, number}); !s)
                return s;
        }
        // The last paragraph may have no blank line or new topic after it to flush it.
        if (Status s = end_topic(); !s)
            return s;
        if (topics_.empty())
            return SourceError{name_, number}("no topics (a topic starts with a line '@ Title')");
        return std::move(topics_);
    }

  private:
    // Sorts a source line by its first byte. Comments and titles are recognised before the
    // conversion, so a comment may hold characters the code page lacks; it neither ends a
    // paragraph nor counts as a blank line.
    Status line(std::string_view raw, const SourceError& error) {
        if (!raw.empty() && raw[0] == '#')
            return Status::ok();
        if (!raw.empty() && raw[0] == '@')
            return start_topic(raw.substr(1), error);
        Result<std::string> text = to_display(raw, error);
        if (!text)
            return text.status();
        std::string& s = *text;
        if (trim(s).empty()) {
            flush_paragraph();
            // Only remembered here; the empty line is added once more text follows in the topic.
            blank_ = true;
            return Status::ok();
        }
        if (!inTopic_)
            return error("text before the first topic (a topic starts with a line '@ Title')");
        if (s[0] == ' ' || s[0] == '\t' || s[0] == '\\') {
            // Kept as it stands: tables of keys, examples.
            flush_paragraph();
            add_blank_if_needed();
            // The backslash itself is dropped, which lets a kept line start with '#': "\# x" gives
            // "# x", while "# x" alone is a comment.
            if (s[0] == '\\')
                s.erase(0, 1);
            // Leading tabs stay as indentation and later ones become single spaces: two tabs,
            // "Ctrl", a tab and "C" end as two tabs and "Ctrl C".
            std::size_t lead = 0;
            while (lead < s.size() && s[lead] == '\t')
                ++lead;
            for (std::size_t i = lead; i < s.size(); ++i)
                if (s[i] == '\t')
                    s[i] = ' ';
            while (!s.empty() && s.back() == ' ')
                s.pop_back();
            return add_line(s, error);
        }
        if (paragraph_.empty()) {
            add_blank_if_needed();
            // Remembers where the paragraph began, because a wrapping error shows only at its end,
            // when the current line is another one.
            paragraphLine_ = error.line;
        } else {
            paragraph_.push_back(' ');
        }
        // wrap_paragraph splits at spaces only, so tabs between words must become spaces first.
        for (char& c : s)
            if (c == '\t')
                c = ' ';
        paragraph_ += trim(s);
        return Status::ok();
    }

    // The previous topic is finished first, as flush_paragraph adds to the last topic in the list.
    // The '>' signs must follow '@' directly: "@>> Keys" has depth 2, so its title is two tabs and
    // "Keys" and its heading just "Keys".
    Status start_topic(std::string_view rest, const SourceError& error) {
        if (Status s = end_topic(); !s)
            return s;
        int depth = 0;
        while (!rest.empty() && rest[0] == '>') {
            ++depth;
            rest.remove_prefix(1);
        }
        Result<std::string> title = to_display(trim(rest), error);
        if (!title)
            return title.status();
        if (title->empty())
            return error("topic without a title");
        HelpTopicSource topic;
        topic.heading = *title;
        topic.title = std::string(depth, '\t') + *title;
        // The depth tabs count towards the limit, so deeper topics have less room for their
        // titles.
        if (topic.title.size() >= kHelpTitleSize)
            return error("topic title '" + topic.title + "' is longer than 49 bytes");
        topics_.push_back(std::move(topic));
        inTopic_ = true;
        blank_ = false;
        return Status::ok();
    }

    Status end_topic() {
        if (!flush_paragraph())
            return SourceError{
                name_, paragraphLine_}("a wrapped line would begin with '@'; reword the paragraph");
        return Status::ok();
    }

    // Needs a topic in the list; line() ensures that by refusing text before the first title. A
    // word such as "@home" inside a paragraph can land at the start of a wrapped line, which is
    // why '@' is tested after wrapping.
    bool flush_paragraph() {
        if (paragraph_.empty())
            return true;
        std::vector<std::string> wrapped;
        wrap_paragraph(paragraph_, wrapped);
        paragraph_.clear();
        for (std::string& l : wrapped) {
            if (l[0] == '@' || l.size() > kHelpMaxLine)
                return false;
            topics_.back().lines.push_back(std::move(l));
        }
        return true;
    }

    // Several blank lines in the source become one, and those at the start or end of a topic
    // vanish.
    void add_blank_if_needed() {
        if (blank_ && !topics_.empty() && !topics_.back().lines.empty())
            topics_.back().lines.emplace_back();
        blank_ = false;
    }

    Status add_line(const std::string& s, const SourceError& error) {
        // Reached by a source line such as "\@x", whose backslash has been removed by now.
        if (!s.empty() && s[0] == '@')
            return error("a text line may not begin with '@'");
        if (s.size() > kHelpMaxLine)
            return error("line of " + std::to_string(s.size()) + " bytes, at most 299 fit");
        topics_.back().lines.push_back(s);
        return Status::ok();
    }

    const std::string& name_;
    std::vector<HelpTopicSource> topics_;
    std::string paragraph_;
    std::size_t paragraphLine_ = 0;
    bool inTopic_ = false;
    bool blank_ = false;
};

}  // namespace

Result<std::vector<HelpTopicSource>> parse_help_source(std::string_view source,
                                                       const std::string& name) {
    HelpSourceParser parser(name);
    return parser.parse(source);
}

const char* const kHelpBuildUsage =
    "usage: vlx help-build SOURCE -o FILE.hlp\n"
    "Compiles a help source (docs/help-source.md) into the help viewer's file.\n\n"
    "  -o, --output FILE   the help file to write (required)\n";

// Wrong arguments go through usage_error; each later failure prints its message and returns
// kExitNotFound. A source that fails to parse leaves an existing output file as it was.
int cmd_help_build(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    CommandLine cl(args, {"output"}, {});
    if (!cl.ok())
        return usage_error(err, "help-build", cl.error());
    if (cl.positional().size() != 1)
        return usage_error(err, "help-build", "expected one SOURCE");
    std::optional<std::string> output = cl.value("output");
    if (!output)
        return usage_error(err, "help-build", "expected -o FILE.hlp");
    const std::string& source = cl.positional()[0];
    Result<std::string> text = read_text_file(source);
    if (!text) {
        err << "vlx help-build: " << text.status().message() << "\n";
        return kExitNotFound;
    }
    Result<std::vector<HelpTopicSource>> topics = parse_help_source(*text, source);
    if (!topics) {
        err << "vlx help-build: " << topics.status().message() << "\n";
        return kExitNotFound;
    }
    Result<std::vector<std::uint8_t>> bytes = write_help_file(*topics);
    if (!bytes) {
        err << "vlx help-build: " << source << ": " << bytes.status().message() << "\n";
        return kExitNotFound;
    }
    if (Status s = write_file_replacing(*output, *bytes); !s) {
        err << "vlx help-build: " << s.message() << "\n";
        return kExitNotFound;
    }
    // Counts the lines after wrapping, blank ones included, not the lines of the source.
    std::size_t lines = 0;
    for (const HelpTopicSource& t : *topics)
        lines += t.lines.size();
    out << *output << ": " << topics->size() << " topics, " << lines << " lines, " << text->size()
        << " bytes in, help file " << bytes->size() << " bytes\n";
    return kExitOk;
}

}  // namespace quillon
