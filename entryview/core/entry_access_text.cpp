/*
 * Flattens an entry into one string, noting where each run lands, and uses those notes to
 * translate between view positions and text offsets. Runs are appended in table order, so runStart
 * never decreases, which the binary searches depend on. The lookups read only the built arrays, so
 * the text has to be built again after the entry changes.
 */
#include "entryview/core/entry_access_text.h"

#include <algorithm>

namespace quillon {

EntryAccessText build_entry_access_text(const EntryView& v) {
    EntryAccessText t;
    const int runs = v.run_count();
    t.runStart.resize(static_cast<std::size_t>(runs));
    t.runLength.resize(static_cast<std::size_t>(runs));
    int r = 0;
    for (int line = 0; line < v.text.count(); ++line) {
        if (line > 0) {
            t.text += '\n';
        }
        t.lineStart.push_back(static_cast<int>(t.text.size()));
        const int style = v.text.Lines[static_cast<std::size_t>(line)].style;
        // A style outside the label range gives no label, but the tab is still written.
        if (style >= 0 && style < kLabelCountShown) {
            t.text += v.labels[static_cast<std::size_t>(style)];
        }
        t.text += '\t';
        for (; r < runs && v.table.styles[static_cast<std::size_t>(r)].line <= line; ++r) {
            std::string_view bytes = v.run_bytes(r);
            t.runStart[static_cast<std::size_t>(r)] = static_cast<int>(t.text.size());
            t.runLength[static_cast<std::size_t>(r)] = static_cast<int>(bytes.size());
            t.text.append(bytes);
        }
    }
    // Runs of lines the model does not hold (none in a sound table) sit at
    // the end.
    for (; r < runs; ++r) {
        // The length stays at the 0 that resize gave it.
        t.runStart[static_cast<std::size_t>(r)] = static_cast<int>(t.text.size());
    }
    return t;
}

int access_offset(const EntryAccessText& t, std::uint32_t pos) {
    const int run = position_run(pos);
    if (run < 0 || static_cast<std::size_t>(run) >= t.runStart.size()) {
        return static_cast<int>(t.text.size());
    }
    const auto i = static_cast<std::size_t>(run);
    // An offset beyond the run gives the run's end: start 2, length 2 and offset 5 give 4.
    return t.runStart[i] + std::clamp(position_offset(pos), 0, t.runLength[i]);
}

std::uint32_t access_position(const EntryAccessText& t, int offset) {
    const int runs = static_cast<int>(t.runStart.size());
    if (runs == 0) {
        return text_position(0, 0);
    }
    offset = std::clamp(offset, 0, static_cast<int>(t.text.size()));
    // The last run starting at or before the offset.
    auto it = std::upper_bound(t.runStart.begin(), t.runStart.end(), offset);
    if (it == t.runStart.begin()) {
        return text_position(0, 0);
    }
    // Where empty runs share a start, this picks the last of them.
    const int r = static_cast<int>(it - t.runStart.begin()) - 1;
    const int within = offset - t.runStart[static_cast<std::size_t>(r)];
    // The offset just after the last byte still counts as the run's end. In "n\tab\nv\tcd", offset
    // 4 gives run 0, offset 2, while offset 5 gives the start of run 1.
    if (within <= t.runLength[static_cast<std::size_t>(r)]) {
        return text_position(r, within);
    }
    if (r + 1 < runs) {
        return text_position(r + 1, 0);
    }
    // Text can follow the last run, such as the label of a line without runs.
    return text_position(r, t.runLength[static_cast<std::size_t>(r)]);
}

int access_run_at(const EntryAccessText& t, int offset) {
    auto it = std::upper_bound(t.runStart.begin(), t.runStart.end(), offset);
    if (it == t.runStart.begin()) {
        return -1;
    }
    const int r = static_cast<int>(it - t.runStart.begin()) - 1;
    const int within = offset - t.runStart[static_cast<std::size_t>(r)];
    // Strictly less, unlike access_position, because the place after the last byte holds no
    // character of the run.
    return within < t.runLength[static_cast<std::size_t>(r)] ? r : -1;
}

}  // namespace quillon
