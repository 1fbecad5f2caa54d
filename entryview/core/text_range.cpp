/*
 * Finds a stretch of one line's bytes among the view's runs and makes it the selection. Nothing in
 * the view changes until both ends are found.
 */
#include "entryview/core/text_range.h"

namespace quillon {

bool line_range_positions(const EntryView& v, int line, int start, int length, std::uint32_t& from,
                          std::uint32_t& to) {
    if (start < 0 || length <= 0)
        return false;
    const int end = start + length;
    int seen = 0;  // bytes of the line in the runs before r
    bool haveFrom = false;
    for (int r = 0; r < v.run_count(); ++r) {
        const StyleRun& run = v.table.styles[static_cast<std::size_t>(r)];
        if (run.line < line)
            continue;
        if (run.line > line)
            break;
        // A start on a run boundary goes to the later run, an end to the earlier one. With runs of
        // 5 and 4 bytes, start 5 is offset 0 of the second, while end 5 is offset 5 of the first.
        if (!haveFrom && start < seen + run.length) {
            from = text_position(r, start - seen);
            haveFrom = true;
        }
        if (haveFrom && end <= seen + run.length) {
            to = text_position(r, end - seen);
            return true;
        }
        seen += run.length;
    }
    return false;
}

bool select_line_range(EntryView& v, EntryPort& port, int line, int start, int length) {
    std::uint32_t from = 0, to = 0;
    if (!line_range_positions(v, line, start, length, from, to))
        return false;
    // The old points are inverted before new ones replace them.
    port.invert_selection(v.points);
    v.anchor = from;
    v.end = to;
    if (!position_visible(v, v.anchor) || !position_visible(v, v.end))
        centre_position(v, port, v.anchor);
    points_from_selection(v);
    show_selection(v, port, v.points);
    place_caret(v, port);
    port.update_menus();
    return true;
}

}  // namespace quillon
