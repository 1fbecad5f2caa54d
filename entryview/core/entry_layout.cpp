#include <algorithm>
#include <optional>
#include <utility>

#include "bookdata/codepage.h"

#include "entryview/core/entry_view.h"

namespace quillon {

const DisplayLine& EntryView::line_entry(int i) const {
    static const DisplayLine kNone{-1, -1, -1, -1};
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
    v.goalX = -1;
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

bool is_opening(std::uint8_t b) {
    return b == '(' || b == '[' || b == '{' || b == '<';
}

bool is_letter(std::uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 0xC0;
}

// Punctuation that closes or joins what comes before it.
bool is_closing(std::uint8_t b) {
    return b != ' ' && is_break_byte(b) && !is_opening(b);
}

bool is_digit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}

// One text line's runs seen as one string of bytes: index i of the string is
// a byte of some run; a run boundary is an index too.
class LineBytes {
  public:
    LineBytes(const EntryView& v, int first, int last) : v_(v), first_(first) {
        int at = 0;
        for (int r = first; r <= last; ++r) {
            starts_.push_back(at);
            at += v.run_length(r);
        }
        size_ = at;
    }
    int size() const { return size_; }
    std::uint8_t byte(int i) const {
        const int r = run_at(i);
        return v_.byte_at(first_ + r, i - starts_[static_cast<std::size_t>(r)]);
    }
    // Whether a run begins at index i (0 < i < size).
    bool run_boundary(int i) const {
        return std::binary_search(starts_.begin() + 1, starts_.end(), i);
    }
    // The position where a display line beginning at index i begins: a
    // boundary belongs to the run after it.
    DisplayLine begin_at(int i) const {
        const int r = run_at(i);
        return {first_ + r, i - starts_[static_cast<std::size_t>(r)], 0, 0};
    }
    // The (run, offset) where a display line ending before index i ends: a
    // boundary belongs to the run before it.
    std::pair<int, int> end_at(int i) const {
        const int r = run_before(i);
        return {first_ + r, i - starts_[static_cast<std::size_t>(r)]};
    }

  private:
    // The last run that begins at or before i.
    int run_at(int i) const {
        const auto it = std::upper_bound(starts_.begin(), starts_.end(), i);
        return std::max(0, static_cast<int>(it - starts_.begin()) - 1);
    }
    // The last run that begins before i (the first run for i = 0).
    int run_before(int i) const {
        const auto it = std::lower_bound(starts_.begin(), starts_.end(), i);
        return std::max(0, static_cast<int>(it - starts_.begin()) - 1);
    }
    const EntryView& v_;
    int first_;
    std::vector<int> starts_;
    int size_ = 0;
};

class Layout {
  public:
    explicit Layout(EntryView& v) : v_(v), m_(*v.metrics) {}

    // Lays out all runs; false when the table would pass kMaxDisplayLines.
    bool run() {
        v_.lines.clear();
        for (int k = 0; k < v_.run_count(); ++k) {
            StyleRun& run = v_.table.styles[static_cast<std::size_t>(k)];
            run.width = m_.text_width(v_.run_bytes(k));
        }
        for (int k = 0; k < v_.run_count();) {
            const int line = v_.table.styles[static_cast<std::size_t>(k)].line;
            int last = k;
            while (last + 1 < v_.run_count() &&
                   v_.table.styles[static_cast<std::size_t>(last + 1)].line == line)
                ++last;
            if (!text_line(k, last))
                return false;
            k = last + 1;
        }
        return true;
    }

  private:
    // A break opportunity: the display line ends before `end` and the next
    // one begins at `next`.
    struct Break {
        int end = 0;
        int next = 0;
    };

    // The break opportunity at index i of `t`, if any: a space is dropped
    // (with the spaces around it), a closing or joining mark stays on the
    // line before, an opening one goes to the next line, and a run boundary
    // breaks without losing anything. Spaces before a closing mark, a
    // bracket opened right after a letter up to its closing one (as in
    // "g[o^]n"), an apostrophe between two letters and marks other than
    // , ; : . / - before a letter hold their text together.
    static bool break_at(const LineBytes& t, const std::vector<bool>& held, int i, Break& out) {
        if (held[static_cast<std::size_t>(i)])
            return false;
        const std::uint8_t b = t.byte(i);
        if (b == ' ') {
            int e = i;
            while (e > 0 && t.byte(e - 1) == ' ')
                --e;
            int n = i;
            while (n < t.size() && t.byte(n) == ' ')
                ++n;
            if (n < t.size() && is_closing(t.byte(n)))
                return false;
            out = {e, n};
            return true;
        }
        if (is_break_byte(b)) {
            const bool letterBefore =
                i > 0 && (is_letter(t.byte(i - 1)) || is_digit(t.byte(i - 1)));
            if (b == '\'' && letterBefore && i + 1 < t.size() && is_letter(t.byte(i + 1)))
                return false;
            if (is_opening(b)) {
                if (letterBefore)
                    return false;
                int e = i;
                while (e > 0 && t.byte(e - 1) == ' ')
                    --e;
                out = {e, i};
            } else {
                // Marks that close together stay together ("^]", ".)").
                if (i + 1 < t.size() && is_closing(t.byte(i + 1)))
                    return false;
                const bool letterAfter =
                    i + 1 < t.size() && (is_letter(t.byte(i + 1)) || is_digit(t.byte(i + 1)));
                if (letterAfter &&
                    std::string_view(",;:./-").find(static_cast<char>(b)) == std::string_view::npos)
                    return false;
                out = {i + 1, i + 1};
            }
            return true;
        }
        if (i > 0 && t.run_boundary(i)) {
            int e = i;
            while (e > 0 && t.byte(e - 1) == ' ')
                --e;
            out = {e, i};
            return true;
        }
        return false;
    }

    int byte_width(const LineBytes& t, int i) const {
        const char c = static_cast<char>(t.byte(i));
        return m_.text_width(std::string_view(&c, 1));
    }

    bool add(const LineBytes& t, int from, int to) {
        DisplayLine d = t.begin_at(from);
        const auto [endRun, end] = t.end_at(std::max(from, to));
        d.endRun = endRun < d.run ? d.run : endRun;
        d.end = endRun < d.run ? d.start : end;
        v_.lines.push_back(d);
        return static_cast<int>(v_.lines.size()) <= kMaxDisplayLines;
    }

    // Breaks the text line of runs first..last into display lines: a line
    // that fits the width is kept whole, one that does not is broken at its
    // last break opportunity that keeps the right margin free (or, when none
    // does, at its first one).
    bool text_line(int first, int last) {
        const LineBytes t(v_, first, last);
        const int x0 = v_.text_left();
        std::vector<int> left(static_cast<std::size_t>(t.size()) + 1, 0);
        for (int i = 0; i < t.size(); ++i)
            left[static_cast<std::size_t>(i) + 1] =
                left[static_cast<std::size_t>(i)] + byte_width(t, i);
        auto width = [&](int a, int b) {
            return left[static_cast<std::size_t>(b)] - left[static_cast<std::size_t>(a)];
        };
        // Brackets opened right after a letter or digit, up to the closing
        // one (no space between, at most 12 bytes on).
        std::vector<bool> held(static_cast<std::size_t>(t.size()) + 1, false);
        for (int i = 1; i < t.size(); ++i) {
            const std::uint8_t o = t.byte(i);
            if (!is_opening(o) || !(is_letter(t.byte(i - 1)) || is_digit(t.byte(i - 1))))
                continue;
            const std::uint8_t c = o == '(' ? ')' : o == '[' ? ']' : o == '{' ? '}' : '>';
            for (int j = i + 1; j < t.size() && j <= i + 12 && t.byte(j) != ' '; ++j) {
                if (t.byte(j) == c) {
                    std::fill(held.begin() + i, held.begin() + j + 1, true);
                    break;
                }
            }
        }
        int from = 0;
        for (;;) {
            // Once a text line wraps, each of its display lines keeps the margin.
            if (x0 + width(from, t.size()) + (from > 0 ? v_.rightMargin : 0) <= v_.width)
                return add(t, from, t.size());
            std::optional<Break> best, firstBreak;
            for (int i = from; i < t.size(); ++i) {
                Break b;
                if (!break_at(t, held, i, b) || b.end <= from || b.next <= from)
                    continue;
                if (!firstBreak)
                    firstBreak = b;
                if (x0 + width(from, b.end) + v_.rightMargin > v_.width)
                    break;
                best = b;
                i = std::max(i, b.next - 1);
            }
            const std::optional<Break> use = best ? best : firstBreak;
            if (!use)
                return add(t, from, t.size());
            if (!add(t, from, use->end))
                return false;
            from = use->next;
            while (from < t.size() && t.byte(from) == ' ')
                ++from;
            if (from >= t.size())
                return true;
        }
    }

    EntryView& v_;
    const TextMetrics& m_;
};

// Keeps the runs shown by the first kMaxDisplayLines - 1 display lines (the
// last line is the notice's): the run in which the last of them ends is cut
// there.
void cut_after_display_lines(EntryView& v) {
    const DisplayLine last = v.lines[kMaxDisplayLines - 2];
    std::vector<StyleRun>& runs = v.table.styles;
    if (last.endRun >= 0 && last.endRun < static_cast<int>(runs.size()))
        runs[static_cast<std::size_t>(last.endRun)].length = last.end;
    runs.resize(
        static_cast<std::size_t>(std::clamp(last.endRun + 1, 0, static_cast<int>(runs.size()))));
    v.table.truncated = true;
}

}  // namespace

void layout_entry(EntryView& v) {
    // A wider window or a smaller font may show more than the last layout.
    if (v.layoutTruncated) {
        if (!v.text.Lines.empty())
            v.text.Lines.pop_back();  // the notice
        v.table = build_style_table(v.text);
    }
    v.layoutTruncated = false;
    // Cutting at the line boundary leaves the earlier lines as they were;
    // a second pass confirms it.
    while (!Layout(v).run()) {
        cut_after_display_lines(v);
        v.layoutTruncated = true;
    }
    if (v.layoutTruncated) {
        // The last display line says that the entry goes on.
        add_cut_notice(v.text);
        const int line = v.text.count() - 1;
        const int length = v.text.Lines.back().length;
        v.table.styles.push_back({line, 0, 0, length, 0});
        const int run = v.run_count() - 1;
        v.table.styles.back().width = v.metrics->text_width(v.run_bytes(run));
        v.lines.push_back({run, 0, run, length});
    }
    v.lineCount = static_cast<int>(v.lines.size());
    v.lines.push_back({v.run_count(), 0, v.run_count(), 0});
    v.lines.push_back({-1, -1, -1, -1});
    set_top_line_limit(v);
}

void resize_entry(EntryView& v, int height, int width) {
    const std::uint32_t corner = point_to_position(v, 0, 0);
    v.rows = height / std::max(1, v.lineHeight);
    v.width = width;
    layout_entry(v);
    v.topLine = std::clamp(display_line_of(v, corner), 0, v.topLineLimit);
    points_from_selection(v);
}

void refont_entry(EntryView& v) {
    v.labelColumnWidth = measure_label_column(v.labels, *v.metrics) + 8;
    layout_entry(v);
    v.topLine = std::clamp(v.topLine, 0, v.topLineLimit);
    points_from_selection(v);
}

void set_top_line_limit(EntryView& v) {
    v.topLineLimit = std::max(0, v.lineCount - v.rows);
}

std::vector<LinePiece> line_pieces(const EntryView& v, int i) {
    std::vector<LinePiece> out;
    if (i < 0 || i >= v.lineCount)
        return out;
    const DisplayLine& d = v.line_entry(i);
    int x = v.text_left();
    for (int r = d.run; r <= d.endRun && r < v.run_count(); ++r) {
        const int len = v.run_length(r);
        const int from = std::clamp(r == d.run ? d.start : 0, 0, len);
        const int to = std::clamp(r == d.endRun ? d.end : len, from, len);
        out.push_back({r, from, to - from, x});
        x += v.metrics->text_width(v.run_bytes(r).substr(static_cast<std::size_t>(from),
                                                         static_cast<std::size_t>(to - from)));
    }
    return out;
}

std::vector<int> piece_byte_lefts(const EntryView& v, const LinePiece& p) {
    std::vector<int> out;
    const std::string_view bytes = v.run_bytes(p.run).substr(static_cast<std::size_t>(p.offset),
                                                             static_cast<std::size_t>(p.length));
    out.reserve(bytes.size());
    int x = p.x;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        out.push_back(x);
        x += v.metrics->text_width(bytes.substr(k, 1));
    }
    return out;
}

int display_text_line(const EntryView& v, int i) {
    if (i < 0 || i >= v.lineCount)
        return -1;
    const int run = v.line_entry(i).run;
    if (run < 0 || run >= v.run_count())
        return -1;
    return v.table.styles[static_cast<std::size_t>(run)].line;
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
