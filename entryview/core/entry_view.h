#pragma once
// What an entry window shows, without the window: the entry's text model,
// its display lines (the runs broken to the window's width), the scroll
// position, and the selection. Layout, hit-testing and the selection
// arithmetic work on this record through a TextMetrics, so that they can be
// run with a fixed-advance fake; the window supplies the real font.
//
// Coordinates are client pixels: a point is (display line, x); display line
// l lies at y = (l - topLine) * lineHeight. Text positions are the packed
// (run, offset) values of text_model.h.
//
// Limits. Run and line numbers and offsets are 16-bit in text positions;
// the display-line table is held to kMaxDisplayLines lines: an entry whose
// layout would need more shows the lines that fit and then a line saying
// that the rest cannot be shown (`layoutTruncated`: its style table is cut
// after the last run those lines show, and the notice is the text's last
// line until the next layout).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entryview/core/text_model.h"

namespace quillon {

inline constexpr int kMaxDisplayLines = 32767;
inline constexpr int kLabelCountShown = 66;
// Labels 8 to 65 set the width of the label column.
inline constexpr int kFirstMeasuredLabel = 8;
// Pixels kept free at the right edge when a run is broken.
inline constexpr int kRightMargin = 25;

// Widths in the window's font. A text's width is the sum of its bytes'
// widths, and painting puts each byte at the x this sum gives it, so that
// layout, hit-testing, the highlight, the caret and the glyphs agree.
class TextMetrics {
  public:
    virtual ~TextMetrics() = default;
    // Width in pixels of `bytes` (display code page) in the window's font.
    virtual int text_width(std::string_view bytes) const = 0;
};

// One entry of the display-line table: the text a display line shows, from
// (run, start) up to (endRun, end), exclusive, through every run between.
// Spaces at a wrap lie between one line's end and the next line's start and
// are shown on neither.
struct DisplayLine {
    int run = 0;
    int start = 0;
    int endRun = 0;
    int end = 0;
    bool operator==(const DisplayLine&) const = default;
};

// The selection's two points, in the order (start line, start x, end line,
// end x); normally the start belongs to the anchor and the end to the end.
struct SelectionPoints {
    int startLine = 0;
    int startX = 0;
    int endLine = 0;
    int endX = 0;
    bool operator==(const SelectionPoints&) const = default;
};

struct PixelRect {
    int top = 0;
    int left = 0;
    int bottom = 0;  // exclusive
    int right = 0;   // exclusive
    bool operator==(const PixelRect&) const = default;
};

// A stretch of one run drawn on a display line, with the x of its left edge.
struct LinePiece {
    int run = 0;
    int offset = 0;  // within the run
    int length = 0;
    int x = 0;
};

struct EntryView {
    NewText text;
    StyleTable table;
    // Entries 0 .. lineCount-1 are the display lines, entry lineCount begins
    // at (run count, 0) and entry lineCount+1 at (-1, -1). Empty before the
    // first layout.
    std::vector<DisplayLine> lines;
    int lineCount = 0;
    bool layoutTruncated = false;

    // The book's line labels (display form) and its double-rule flag.
    std::array<std::string, kLabelCountShown> labels;
    bool doubleRule = false;

    const TextMetrics* metrics = nullptr;  // REQUIRES: set before any call below
    int lineHeight = 1;
    int descent = 0;
    int rows = 0;         // whole display lines in the client area
    int width = 0;        // right limit for layout and hit-testing
    int clientRight = 0;  // the client area's right edge (highlight)
    int topLine = 0;
    int topLineLimit = 0;
    int labelColumnWidth = 0;  // widest of labels 8..65, + 8
    // The gap between the label column and the text, and the pixels a
    // broken line keeps free at the right (larger on a finer printer).
    int textGap = 6;
    int rightMargin = kRightMargin;

    std::uint32_t anchor = 0;
    std::uint32_t end = 0;
    SelectionPoints points;
    // The column Up and Down keep while they move the end in a row: valid
    // while the end is still at goalEnd.
    int goalX = -1;
    std::uint32_t goalEnd = 0;

    int run_count() const { return table.run_count(); }
    // Left edge of the text, with or without the double rule.
    int text_left() const { return labelColumnWidth + textGap; }
    int line_y(int line) const { return (line - topLine) * lineHeight; }
    const DisplayLine& line_entry(int i) const;
    // The bytes of run r (empty for a run that does not exist).
    std::string_view run_bytes(int r) const;
    int run_length(int r) const;
    // The byte at offset o of run r as the line's text holds it: past the
    // run's end this is the next colour code or the line's terminating 0.
    std::uint8_t byte_at(int r, int o) const;
};

// Sets the text and runs from a built entry and clears the layout and the
// selection.
void set_entry_text(EntryView& v, NewText text);

// --- Layout ------------------------------------------------------------------

// Width of the widest of labels 8 to 65 (the label column is this + 8).
int measure_label_column(const std::array<std::string, kLabelCountShown>& labels,
                         const TextMetrics& m);
// Breaks the runs into display lines for `width`, writing each run's width.
void layout_entry(EntryView& v);
// The client area became `height` by `width`: lays out again and keeps the
// text that was at the top-left corner in the first line shown; the
// selection's points follow their new places.
void resize_entry(EntryView& v, int height, int width);
// After the font changed (metrics, lineHeight, descent and `rows` set for
// it): the label column is measured again and the entry laid out again;
// the top line keeps its number, clamped, and the selection's points follow.
void refont_entry(EntryView& v);
// Top line limit from the line count and rows.
void set_top_line_limit(EntryView& v);
// What display line i shows, in drawing order, each piece at its x.
std::vector<LinePiece> line_pieces(const EntryView& v, int i);
// The left edge of every byte of a piece, for drawing it.
std::vector<int> piece_byte_lefts(const EntryView& v, const LinePiece& p);
// The text line display line i belongs to (-1 for none).
int display_text_line(const EntryView& v, int i);
// The label drawn beside display line i, or null when none is: only the
// first display line of a text line carries its label, and a style outside
// 0..65 has none.
const std::string* line_label(const EntryView& v, int i);
// The text display line i shows, pieces joined.
std::string line_text(const EntryView& v, int i);
// Draw colour of a run's colour flags, as 0xRRGGBB.
unsigned run_colour(int colourFlags);

// --- Hit-testing and the selection ---------------------------------------------

struct LinePoint {
    int line = 0;
    int x = 0;
};

// Word characters: every byte but ASCII punctuation, white space 0x09..0x0D
// and 0x20, and the colour codes 0x02, 0x82 and 0x83.
bool is_word_byte(std::uint8_t b);
bool is_break_byte(std::uint8_t b);

std::uint32_t point_to_position(const EntryView& v, int y, int x);
int display_line_of(const EntryView& v, std::uint32_t pos);
// The point of a position; with `leftEdge` the x is the left edge of the
// byte before the position.
LinePoint position_to_point(const EntryView& v, std::uint32_t pos, bool leftEdge);
bool position_visible(const EntryView& v, std::uint32_t pos);
// Top line that puts the position's line in the middle, clamped.
int centred_top_line(const EntryView& v, std::uint32_t pos);
// Selects the word under (y, x): sets anchor and end and fills `out`.
void select_word_at(EntryView& v, int y, int x, SelectionPoints& out);
// -1, 0 or 1 as a lies before, at or after b.
int compare_positions(std::uint32_t a, std::uint32_t b);
// The selected text: at most `limit` bytes (two more for a CR LF), with CR
// LF between text lines and a space for an empty run. An empty selection
// gives the byte at its position.
std::string selected_text(const EntryView& v, std::size_t limit);
// What selected_text would give without a limit, in bytes.
std::size_t selected_text_length(const EntryView& v);
// The bands the highlight of `p` inverts, in client pixels.
std::vector<PixelRect> highlight_rects(const EntryView& v, const SelectionPoints& p);
// Recomputes the points from the anchor and the end, as painting does.
void points_from_selection(EntryView& v);

// The entry window's title from the book's title and the headword, both as
// the book stores them: the title in display form, without a closing "/"
// and the character after it, then ": " and the headword.
std::string entry_title(std::string_view bookTitle, std::string_view headword);

// Top line for a scroll action (1 line up, 2 down, 3 page up, 4 page down,
// 5 thumb released at `position`; anything else keeps it), clamped.
int scroll_target(const EntryView& v, int action, int position);

}  // namespace quillon
