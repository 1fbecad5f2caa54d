/*
 * Carries out copying and printing for an entry window and answers small queries about its state.
 * Printing copies the window's text into a second view, lays that out with printer measurements,
 * passes its lines to the page planner and draws each planned sheet band by band. The window's own
 * view is only read. A record of each printed document waits in a shared log until
 * take_printed_jobs empties it.
 */
#include "entryview/entry_commands.h"

#include <algorithm>
#include <new>

#include "entryview/clipboard_port.h"
#include "entryview/entry_window_internal.h"
#include "resources/ids.h"
#include "shell/messages.h"
#include "toolkit/app.h"
#include "toolkit/draw.h"
#include "toolkit/print.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

constexpr const char* kJobTitle = "Velmor Orvane";

std::vector<PrintedJob>& printed_log() {
    static std::vector<PrintedJob> log;
    return log;
}

// Draws `text` with each byte where `m` puts it, from x.
void draw_measured(const TextMetrics& m, const PrintText& t) {
    // The left edges are running sums of single-byte widths: from x = 10, widths 5, 7 and 6 put
    // the bytes at 10, 15 and 22.
    std::vector<int> lefts;
    lefts.reserve(t.text.size());
    int x = t.x;
    for (char c : t.text) {
        lefts.push_back(x);
        x += m.text_width(std::string_view(&c, 1));
    }
    tk::draw_text_placed(t.baseline, t.text, lefts);
}

}  // namespace

void entry_edit_command(tk::Win, int command, EntryWindow& e) {
    if (command != cmd::kCopy) {
        return;
    }
    const EntryView& v = e.state.view;
    // The text is not built here but in the first callback, which reads the view by reference.
    copy_selection(
        toolkit_clipboard(), [&v] { return selected_text(v, selected_text_length(v)); },
        [] { show_message(msg::kNotEnoughMemory); });
}

std::vector<PrintLine> printed_lines(const EntryView& v) {
    std::vector<PrintLine> out;
    // A line entry with run -1 ends the list, even if lineCount is higher.
    for (int i = 0; i < v.lineCount && v.line_entry(i).run != -1; ++i) {
        PrintLine line;
        // Only what comes before a NUL of a label is shown.
        if (const std::string* label = line_label(v, i)) {
            line.label = label->c_str();
        }
        for (const LinePiece& p : line_pieces(v, i)) {
            std::string_view run = v.run_bytes(p.run);
            auto offset = static_cast<std::size_t>(p.offset);
            // An offset equal to the run's size gives an empty piece; a larger one would make
            // substr throw.
            if (offset <= run.size()) {
                line.pieces.emplace_back(run.substr(offset, static_cast<std::size_t>(p.length)));
            }
        }
        out.push_back(std::move(line));
    }
    return out;
}

// Returns 0 when there is no printer or the document cannot be started. Once it has started the
// result is 1, even if a page then fails to start and ends the loop early.
short print_entry(EntryWindow& e) {
    std::string printer = tk::default_printer_name();
    if (printer.empty()) {
        tk::beep();
        return 0;
    }
    if (!tk::print_start_document(kJobTitle)) {
        return 0;
    }
    const EntryWindowState& s = e.state;
    tk::PageInfo info = tk::print_page_info();
    const int unit = print_unit(info.dpiX);
    const tk::Pen pen{0x000000, unit, tk::PenStyle::Solid};
    tk::set_pen(pen);
    tk::set_text_color(0x000000);
    // Each byte's advance on the printer, as the window measures its own.
    WindowMetrics metrics;
    metrics.set_font(s.font);
    tk::FontMetrics fm = tk::font_metrics();

    // The entry laid out again for the page's width.
    EntryView v;
    v.text = s.view.text;
    if (s.view.layoutTruncated && !v.text.Lines.empty())
        v.text.Lines.pop_back();  // the window's notice: the page may hold more
    // Built after the notice is dropped, so no run refers to the removed line.
    v.table = build_style_table(v.text);
    v.labels = s.view.labels;
    v.doubleRule = s.view.doubleRule;
    // The view only borrows the metrics, which must stay alive as long as it is used.
    v.metrics = &metrics;
    v.lineHeight = std::max(1, fm.leading + fm.ascent + fm.descent);
    // This gap must match the one in print_text_left, or lines would be wrapped for one left edge
    // and drawn from another. At unit 3 both are 18 pixels.
    v.textGap = 6 * unit;
    v.rightMargin = kRightMargin * unit;
    v.labelColumnWidth = measure_label_column(v.labels, metrics) + 8 * unit;
    v.width = info.width;
    v.clientRight = info.width;
    layout_entry(v);

    PrintPage page;
    page.width = info.width;
    page.height = info.height;
    page.leading = fm.leading;
    page.ascent = fm.ascent;
    page.descent = fm.descent;
    page.unit = unit;
    page.labelColumnWidth = v.labelColumnWidth;
    page.doubleRule = v.doubleRule;
    page.heading = tk::title(e.win);
    const std::vector<PrintPlan> plan = plan_printed_pages(
        page, printed_lines(v), [&metrics](std::string_view b) { return metrics.text_width(b); });

    PrintedJob job{printer, 0};
    for (const PrintPlan& sheet : plan) {
        if (!tk::print_start_page())
            break;
        // Counts pages that were started, so a job cut short records fewer than planned.
        ++job.pages;
        tk::Rect band;
        // The whole sheet is drawn again for each band, so the plan must stay unchanged until the
        // last one.
        while (tk::print_next_band(band)) {
            // Events handled while the band was fetched may have drawn with
            // other settings.
            tk::set_pen(pen);
            tk::set_font(s.font);
            tk::set_text_color(0x000000);
            tk::set_draw_mode(tk::DrawMode::Copy);
            for (const PrintRule& r : sheet.rules) {
                tk::draw_line({r.top, r.x}, {r.bottom, r.x});
            }
            for (const PrintText& t : sheet.texts) {
                draw_measured(metrics, t);
            }
        }
        tk::print_end_page();
    }
    tk::print_end_document();
    printed_log().push_back(job);
    return 1;
}

std::vector<PrintedJob> take_printed_jobs() {
    std::vector<PrintedJob> jobs;
    // The swap leaves the log empty, so each job is handed out once.
    jobs.swap(printed_log());
    return jobs;
}

EntryHistory* entry_window_history(tk::Win w) {
    EntryWindow* e = entry_window_of(w);
    // Points into the window's own state, so it must not be kept beyond that state's life. Null
    // when the window holds no entry.
    return e != nullptr ? &e->state.history : nullptr;
}

BookView* entry_window_book_view(tk::Win w) {
    EntryWindow* e = entry_window_of(w);
    return e != nullptr ? e->state.bookView : nullptr;
}

bool entry_selection_not_empty(tk::Win w) {
    EntryWindow* e = entry_window_of(w);
    // Equal ends mean a bare caret. Testing for inequality also accepts a selection whose end lies
    // before its anchor.
    return e != nullptr && e->state.view.anchor != e->state.view.end;
}

}  // namespace quillon
