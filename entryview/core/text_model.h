#pragma once
// The entry text model: an entry's stored text turned into text lines
// (`NewText`) and the lines cut into colour runs (`StyleTable`). Layout,
// drawing, selection, copying and printing all work on these two.
//
// Stored text markup (code page 850):
//   ESC c        (0x1B and a code byte) ends a line and starts the next one,
//                of style (signed c) - 0x39; c = '9' is style 0, ':' style 1
//   0x02 '1'/'2'/'4'  colour on (red, blue, magenta); 0x02 other: colour off
//   { ... }      a magenta stretch
//   0xB1 ... 0xB2  a blue stretch (0x82 ... 0x83 after display conversion)
// Line texts are kept in the display code page with the colour codes in
// them; runs never include a colour code.
//
// Limits. The entry view counts lines and runs, and offsets within a line,
// in signed 16-bit numbers (a text position packs a run index and an offset
// into 16 bits each). The model therefore never holds more than kMaxLines
// lines or kMaxRuns runs, nor a line longer than kMaxLineBytes: a longer
// line goes on in a new line of the same style (broken after a space when
// there is one near the limit), and an entry with more lines or runs is cut
// off after the last one that fits, with `truncated` set.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bookdata/text_section.h"

namespace quillon {

inline constexpr int kMaxLines = 32767;
inline constexpr int kMaxRuns = 32767;
inline constexpr int kMaxLineBytes = 32767;

inline constexpr std::uint8_t kEscapeByte = 0x1B;

struct TextLine {
    int style = 0;     // the line's label number; may lie outside 0..65
    std::string text;  // display form, colour codes kept
    int length = 0;    // bytes in `text`
};

struct NewText {
    std::vector<TextLine> Lines;  // at least one after a build
    bool truncated = false;       // the entry had more than the model holds

    int count() const { return static_cast<int>(Lines.size()); }
};

// Colour flags of a run; drawn red, blue, magenta in that priority.
inline constexpr int kColourRed = 1;
inline constexpr int kColourBlue = 2;
inline constexpr int kColourMagenta = 4;

struct StyleRun {
    int line = 0;    // text line the run belongs to
    int start = 0;   // offset of its first byte in the line's text
    int width = 0;   // pixels; set by layout
    int length = 0;  // bytes, may be 0
    int colour = 0;  // kColour* flags
};

struct StyleTable {
    std::vector<StyleRun> styles;  // in line order, then by start
    bool truncated = false;        // runs beyond kMaxRuns were left out

    int run_count() const { return static_cast<int>(styles.size()); }
};

// Builds the text lines from an entry's records, fed in order.
class NewTextBuilder {
  public:
    NewTextBuilder();
    void add_record(std::span<const std::uint8_t> bytes);
    void add_record(std::string_view bytes);
    NewText finish();

  private:
    void append(const std::uint8_t* p, std::size_t n);
    void store_line();
    void start_line(int style);

    NewText text_;
    std::string buffer_;
    int nextStyle_ = 0;
    bool pendingEscape_ = false;
    bool full_ = false;
    long allocSize_ = 0;
};

// Entry `entry` of the reader as text lines. Null when the reader reports
// failure, at the entry's start or part-way through it; an entry without
// text gives one empty line.
std::optional<NewText> build_new_text(EntryReader& reader, std::int32_t entry);

// The runs of every line, in order.
StyleTable build_style_table(const NewText& text);

// The last line of an entry that was cut to the limits.
inline constexpr const char* kCutNotice = "[the rest of this entry cannot be shown]";

// Cuts an entry that passes the limits (`truncated` set, or more runs than
// kMaxRuns) to what fits with room for one more line and run, and sets
// `truncated`: true when it was cut. Lines and runs before the cut are kept
// as they are.
bool cut_to_view_limits(NewText& text);
// The same, leaving in `table` the style table of the text as it is now.
bool cut_to_view_limits(NewText& text, StyleTable& table);
// Appends the line that says the entry was cut (a line without a label).
void add_cut_notice(NewText& text);

// A text position: the run index in the low 16 bits, the offset within the
// run in the high 16 bits.
inline std::uint32_t text_position(int run, int offset) {
    return (static_cast<std::uint32_t>(offset) << 16) | (static_cast<std::uint32_t>(run) & 0xFFFF);
}
inline int position_run(std::uint32_t pos) {
    return static_cast<int>(pos & 0xFFFF);
}
inline int position_offset(std::uint32_t pos) {
    return static_cast<int>(pos >> 16);
}

// What happens when memory runs out while a model grows: the handler is
// given the message and must end the program (the window layer shows the
// fatal box). The default prints the message and aborts.
using TextModelFatalHandler = void (*)(const std::string& message);
void set_text_model_fatal_handler(TextModelFatalHandler handler);

}  // namespace quillon
