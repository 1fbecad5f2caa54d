#include <algorithm>

#include "bookdata/codepage.h"

#include "entryview/core/entry_view.h"

namespace quillon {

const DisplayLine& EntryView::line_entry(int i) const {
    static const DisplayLine kNone{-1, -1, 0};
    if (i < 0 || i >= static_cast<int>(lines.size()))
        return kNone;
    return lines[static_cast<std::size_t>(i)];
}

std::string_view EntryView::run_bytes(int r) const {
    if (r < 0 || r >= run_count())
        return {};
    const StyleRun& run = table.styles[static_cast<std::size_t>(r)];
    if (run.line < 0 || run.line >= text.count())
        return {};
    const std::string& t = text.Lines[static_cast<std::size_t>(run.line)].text;
    const std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(run.start), t.size());
    const std::size_t len =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(run.length, 0)), t.size() - start);
    return std::string_view(t).substr(start, len);
}

int EntryView::run_length(int r) const {
    return static_cast<int>(run_bytes(r).size());
}

std::uint8_t EntryView::byte_at(int r, int o) const {
    if (r < 0 || r >= run_count() || o < 0)
        return 0;
    const StyleRun& run = table.styles[static_cast<std::size_t>(r)];
    if (run.line < 0 || run.line >= text.count())
        return 0;
    const std::string& t = text.Lines[static_cast<std::size_t>(run.line)].text;
    const std::size_t at = static_cast<std::size_t>(run.start) + static_cast<std::size_t>(o);
    return at < t.size() ? static_cast<std::uint8_t>(t[at]) : 0;
}

void set_entry_text(EntryView& v, NewText text) {
    v.text = std::move(text);
    v.table = build_style_table(v.text);
    v.lines.clear();
    v.lineCount = 0;
    v.layoutTruncated = false;
    v.topLine = 0;
    v.topLineLimit = 0;
    v.anchor = v.end = 0;
    v.points = {};
}

int measure_label_column(const std::array<std::string, kLabelCountShown>& labels,
                         const TextMetrics& m) {
    int widest = 0;
    for (int i = kFirstMeasuredLabel; i < kLabelCountShown; ++i) {
        const std::string& l = labels[static_cast<std::size_t>(i)];
        widest = std::max(widest, m.text_width(std::string_view(l.c_str())));
    }
    return widest;
}

bool is_break_byte(std::uint8_t b) {
    if (b == ' ')
        return true;
    const bool letterOrDigit =
        (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    return b >= 0x21 && b <= 0x7E && !letterOrDigit;
}

namespace {

class Layout {
  public:
    explicit Layout(EntryView& v) : v_(v), m_(*v.metrics) {}

    // Lays out all runs; false when the table would pass kMaxDisplayLines.
    bool run() {
        v_.lines.clear();
        const int x0 = v_.labelColumnWidth + 6;
        int x = x0;
        for (int k = 0; k < v_.run_count(); ++k) {
            StyleRun& run = v_.table.styles[static_cast<std::size_t>(k)];
            const int w = m_.text_width(v_.run_bytes(k));
            run.width = w;
            const bool continues =
                k > 0 && run.line == v_.table.styles[static_cast<std::size_t>(k - 1)].line;
            if (continues) {
                if (x + w > v_.width)
                    x = wrap(k, false, x) + x0;
                else
                    x += w;
            } else if (x0 + w > v_.width) {
                x = wrap(k, true, x0) + x0;
            } else {
                add(k, 0, v_.run_length(k));
                x = x0 + w;
            }
            if (static_cast<int>(v_.lines.size()) > kMaxDisplayLines)
                return false;
        }
        return true;
    }

  private:
    void add(int run, int start, int length) { v_.lines.push_back({run, start, length}); }

    int width_of(int k, int from, int to) const {
        if (to <= from)
            return 0;
        return m_.text_width(v_.run_bytes(k).substr(static_cast<std::size_t>(from),
                                                    static_cast<std::size_t>(to - from)));
    }

    // Breaks run k at spaces and punctuation so that each piece fits with the
    // right margin; returns the width of the last piece. With `newLine`
    // clear the run's first piece goes on the display line already begun.
    int wrap(int k, bool newLine, int x) {
        const std::string_view bytes = v_.run_bytes(k);
        const int length = static_cast<int>(bytes.size());
        int s = 0;
        int b = 0;
        for (int i = 0; i < length; ++i) {
            if (!is_break_byte(static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)])))
                continue;
            if (width_of(k, s, i) + x + kRightMargin > v_.width) {
                // No empty display line when the first piece alone is too
                // wide or two break characters meet.
                if (newLine && b > s)
                    add(k, s, b - s);
                if (b != 0)
                    s = b + 1;
                b = i;
                x = v_.labelColumnWidth;
                newLine = true;
            } else {
                b = i;
            }
        }
        if (width_of(k, s, length) + x + kRightMargin > v_.width && b != 0 && b > s) {
            // Like a break inside the run: while no line of this run has been
            // begun, the piece before the break stays on the current line.
            if (newLine)
                add(k, s, b - s);
            s = b + 1;
            x = v_.labelColumnWidth;
        }
        if (b < length) {
            if (s < length && bytes[static_cast<std::size_t>(s)] == ' ')
                ++s;
            add(k, s, length - s);
        }
        return width_of(k, s, length);
    }

    EntryView& v_;
    const TextMetrics& m_;
};

// Keeps the runs shown by the first kMaxDisplayLines display lines: the run
// in which the next line would begin is cut before its break character.
void cut_after_display_lines(EntryView& v) {
    const DisplayLine next = v.lines[kMaxDisplayLines];
    std::vector<StyleRun>& runs = v.table.styles;
    int keep = next.run;
    if (next.start > 0) {
        runs[static_cast<std::size_t>(next.run)].length = next.start - 1;
        keep = next.run + 1;
    }
    runs.resize(static_cast<std::size_t>(std::clamp(keep, 0, static_cast<int>(runs.size()))));
    v.table.truncated = true;
}

}  // namespace

void layout_entry(EntryView& v) {
    // A wider window or a smaller font may show more than the last layout.
    if (v.layoutTruncated)
        v.table = build_style_table(v.text);
    v.layoutTruncated = false;
    // Cutting at the line boundary leaves the earlier lines as they were;
    // a second pass confirms it.
    while (!Layout(v).run()) {
        cut_after_display_lines(v);
        v.layoutTruncated = true;
    }
    v.lineCount = static_cast<int>(v.lines.size());
    v.lines.push_back({v.run_count(), 0, 0});
    v.lines.push_back({-1, -1, 0});
    set_top_line_limit(v);
}

void resize_entry(EntryView& v, int height, int width) {
    const std::uint32_t corner = point_to_position(v, 0, 0);
    v.rows = height / std::max(1, v.lineHeight);
    v.width = width;
    layout_entry(v);
    v.topLine = std::clamp(display_line_of(v, corner), 0, v.topLineLimit);
    const LinePoint e = position_to_point(v, v.end, false);
    v.points.endLine = e.line;
    v.points.endX = e.x;
}

void refont_entry(EntryView& v) {
    v.labelColumnWidth = measure_label_column(v.labels, *v.metrics) + 8;
    layout_entry(v);
    v.topLine = std::clamp(v.topLine, 0, v.topLineLimit);
}

void set_top_line_limit(EntryView& v) {
    v.topLineLimit = std::max(0, v.lineCount - v.rows);
}

std::vector<LinePiece> line_pieces(const EntryView& v, int i) {
    std::vector<LinePiece> out;
    if (i < 0 || i >= v.lineCount)
        return out;
    const DisplayLine& a = v.line_entry(i);
    const DisplayLine& b = v.line_entry(i + 1);
    auto piece = [&](int run, int offset, int length) {
        const int len = v.run_length(run);
        offset = std::clamp(offset, 0, len);
        length = std::clamp(length, 0, len - offset);
        out.push_back({run, offset, length});
    };
    if (a.run == b.run) {
        piece(a.run, a.start, a.length);
        return out;
    }
    for (int r = a.run; r < b.run && r < v.run_count(); ++r) {
        if (r == a.run && a.start != 0)
            piece(r, a.start, a.length);
        else
            piece(r, 0, v.run_length(r));
    }
    if (b.start > 0)
        piece(b.run, 0, b.start - 1);
    return out;
}

const std::string* line_label(const EntryView& v, int i) {
    if (i < 0 || i >= v.lineCount)
        return nullptr;
    const int run = v.line_entry(i).run;
    if (run < 0 || run >= v.run_count())
        return nullptr;
    const int textLine = v.table.styles[static_cast<std::size_t>(run)].line;
    if (i > 0) {
        const int prev = v.line_entry(i - 1).run;
        if (prev >= 0 && prev < v.run_count() &&
            v.table.styles[static_cast<std::size_t>(prev)].line == textLine)
            return nullptr;
    }
    if (textLine < 0 || textLine >= v.text.count())
        return nullptr;
    const int style = v.text.Lines[static_cast<std::size_t>(textLine)].style;
    if (style < 0 || style >= kLabelCountShown)
        return nullptr;
    return &v.labels[static_cast<std::size_t>(style)];
}

std::string line_text(const EntryView& v, int i) {
    std::string out;
    for (const LinePiece& p : line_pieces(v, i))
        out += v.run_bytes(p.run).substr(static_cast<std::size_t>(p.offset),
                                         static_cast<std::size_t>(p.length));
    return out;
}

unsigned run_colour(int colourFlags) {
    if (colourFlags & kColourRed)
        return 0xFF0000;
    if (colourFlags & kColourBlue)
        return 0x0000FF;
    if (colourFlags & kColourMagenta)
        return 0xFF00FF;
    return 0x000000;
}

std::string entry_title(std::string_view bookTitle, std::string_view headword) {
    std::string title = strdupcnv(bookTitle);
    if (title.size() >= 2 && title[title.size() - 2] == '/')
        title.resize(title.size() - 2);
    return title + ": " + strdupcnv(headword);
}

int scroll_target(const EntryView& v, int action, int position) {
    int top = v.topLine;
    switch (action) {
        case 1:
            top -= 1;
            break;
        case 2:
            top += 1;
            break;
        case 3:
            top -= v.rows;
            break;
        case 4:
            top += v.rows;
            break;
        case 5:
            top = position;
            break;
        default:
            break;
    }
    return std::clamp(top, 0, v.topLineLimit);
}

}  // namespace quillon
