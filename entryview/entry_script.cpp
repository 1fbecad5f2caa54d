/*
 * Turns the state of the open entry windows into facts for the menus and into JSON text for
 * scripts. The entry windows are picked out of the document windows afresh at each query, so no
 * separate list has to be kept in step as windows open and close. A window is known to scripts by
 * the slot its book occupies. Nothing here changes a window.
 */
#include "entryview/entry_script.h"

#include <string>

#include "bookdata/codepage.h"
#include "entryview/entry_window.h"
#include "entryview/entry_window_internal.h"
#include "shell/book_view.h"
#include "shell/script.h"
#include "shell/shell_state.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

// Compares book pointers, not titles. A window without a book, or whose book is in no slot, gives
// -1 and is still dumped.
int slot_of(const EntryWindowState& s) {
    if (s.bookView == nullptr || s.bookView->book == nullptr)
        return -1;
    for (int slot = 0; slot < kBookSlotCount; ++slot)
        if (shell().books[static_cast<std::size_t>(slot)].get() == s.bookView->book)
            return slot;
    return -1;
}

std::vector<EntryWindow*> entry_windows() {
    std::vector<EntryWindow*> out;
    for (tk::Win w : tk::document_windows())
        if (EntryWindow* e = entry_window_of(w))
            out.push_back(e);
    return out;
}

std::string text_json(std::string_view display) {
    return json_string(display_to_utf8(display));
}

// A position packs a run and an offset into one number; run 3 at offset 14 is written as [3,14].
std::string position_json(std::uint32_t pos) {
    return "[" + std::to_string(position_run(pos)) + "," + std::to_string(position_offset(pos)) +
           "]";
}

std::string entry_json(const EntryWindow& e) {
    const EntryWindowState& s = e.state;
    const EntryView& v = s.view;
    std::string out = "{\"slot\":" + std::to_string(slot_of(s));
    out += std::string(",\"visible\":") + (tk::is_visible(e.win) ? "true" : "false");
    out += ",\"entry\":" + std::to_string(s.entry);
    out += ",\"title\":" + text_json(tk::title(e.win));
    out += ",\"topLine\":" + std::to_string(v.topLine);
    out += ",\"rows\":" + std::to_string(v.rows);
    out += ",\"lineCount\":" + std::to_string(v.lineCount);
    out += ",\"lines\":[";
    for (int i = 0; i < v.lineCount; ++i) {
        // No label is written as null, unlike an empty label, which is written as an empty string.
        const std::string* label = line_label(v, i);
        out += i ? "," : "";
        out += "{\"label\":" + (label ? text_json(label->c_str()) : std::string("null"));
        out += ",\"text\":" + text_json(line_text(v, i)) + "}";
    }
    // Walks the same display lines again, this time pairing each with the number of its text line.
    out += "],\"display\":[";
    for (int i = 0; i < v.lineCount; ++i) {
        out += i ? "," : "";
        out += "{\"line\":" + std::to_string(display_text_line(v, i));
        out += ",\"text\":" + text_json(line_text(v, i)) + "}";
    }
    // The limit is the selection's own length, so the dump does not shorten it.
    out += "],\"selection\":{\"anchor\":" + position_json(v.anchor) +
           ",\"end\":" + position_json(v.end) +
           ",\"text\":" + text_json(selected_text(v, selected_text_length(v))) + "}";
    out += ",\"caret\":[" + std::to_string(s.caretX) + "," + std::to_string(s.caretY) + "]";
    out += ",\"history\":[";
    bool firstItem = true;
    for (std::int32_t n : history_items(s.history)) {
        out += firstItem ? "" : ",";
        firstItem = false;
        out += std::to_string(n);
    }
    out += "]}";
    return out;
}

}  // namespace

EntryMenuFacts entry_menu_facts(tk::Win w) {
    EntryMenuFacts f;
    if (EntryWindow* e = entry_window_of(w)) {
        // Compares for difference, not order, so a selection dragged backwards counts too.
        f.selectionNotEmpty = e->state.view.anchor != e->state.view.end;
        f.historyCount = history_count(e->state.history);
    }
    return f;
}

tk::Win entry_script_target(int slot) {
    for (EntryWindow* e : entry_windows())
        if (slot_of(e->state) == slot)
            return e->win;
    return nullptr;
}

std::string entries_json() {
    std::string out = "[";
    bool first = true;
    for (EntryWindow* e : entry_windows()) {
        out += first ? "" : ",";
        first = false;
        out += entry_json(*e);
    }
    return out + "]";
}

}  // namespace quillon
