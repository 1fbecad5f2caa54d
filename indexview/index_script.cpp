/*
 * Gives the script mode window handles for a book slot and JSON text describing what the index
 * windows show. Lookups by slot yield null for a slot that is out of range or empty. indexes_json
 * walks the slots and nests the result of list_json for each view it finds. Text shown on screen
 * is converted from display bytes to UTF-8 before it is quoted.
 */
#include "indexview/index_script.h"

#include <string>

#include "bookdata/codepage.h"
#include "indexview/headword_list.h"
#include "indexview/index_window.h"
#include "indexview/pattern_window.h"
#include "shell/book_view.h"
#include "shell/script.h"
#include "shell/shell_state.h"
#include "toolkit/text_field.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

BookView* view_in_slot(int slot) {
    // The range is tested before the array is indexed, so a script may pass any number.
    if (slot < 0 || slot >= kBookSlotCount || !shell().books[slot]) {
        return nullptr;
    }
    return book_view_of(shell().books[slot]->indexWindow);
}

}  // namespace

tk::Win index_script_target(int slot) {
    return slot >= 0 && slot < kBookSlotCount && shell().books[slot]
               ? shell().books[slot]->indexWindow
               : nullptr;
}

tk::Win field_script_target(int slot) {
    BookView* v = view_in_slot(slot);
    return v != nullptr ? search_field_host_of(*v) : nullptr;
}

tk::Win list_script_target(int slot) {
    BookView* v = view_in_slot(slot);
    return v != nullptr ? v->headwordList : nullptr;
}

// Returns the JSON literal null for a handle that is no headword list, which keeps the enclosing
// object valid. The rows array holds only the lines in view, starting at topRow, while rowCount
// covers the whole list.
std::string list_json(tk::Win list) {
    HeadwordListState* s = headword_list_state(list);
    if (s == nullptr) {
        return "null";
    }
    std::string rows = "[";
    bool first = true;
    for (const std::string& text : visible_row_texts(list)) {
        rows += (first ? "" : ",") + json_string(display_to_utf8(text));
        first = false;
    }
    rows += "]";
    return "{\"rowCount\":" + std::to_string(s->rows.row_count()) +
           ",\"topRow\":" + std::to_string(s->rows.top_row()) +
           ",\"selectedRow\":" + std::to_string(s->rows.selected_row()) +
           ",\"visibleRows\":" + std::to_string(s->rows.visible_rows()) + ",\"rows\":" + rows +
           ",\"highlight\":" + (selection_highlighted(list) ? "true" : "false") + "}";
}

std::string indexes_json() {
    std::string out = "[";
    bool first = true;
    for (int slot = 0; slot < kBookSlotCount; ++slot) {
        BookView* v = view_in_slot(slot);
        if (v == nullptr) {
            continue;
        }
        // The comma depends on what has been written, not on the slot number, since slots are
        // skipped: with only slots 1 and 3 open, slot 1 gets none and slot 3 gets one.
        out += first ? "" : ",";
        first = false;
        tk::TextField* field = search_field_of(*v);
        int selStart = 0;
        int selEnd = 0;
        tk::field_selection(field, selStart, selEnd);
        // A view without a result list writes null for results, which a script can tell from a
        // list that holds 0.
        out += "{\"slot\":" + std::to_string(slot) +
               ",\"field\":{\"text\":" + json_string(display_to_utf8(tk::field_text(field))) +
               ",\"selStart\":" + std::to_string(selStart) +
               ",\"selEnd\":" + std::to_string(selEnd) + "},\"revert\":" +
               (tk::control_enabled(v->indexWindow, kRevertButton) ? "true" : "false") +
               ",\"flags\":" + std::to_string(v->flags) + ",\"results\":" +
               (v->results ? std::to_string(v->results->count()) : std::string("null")) +
               ",\"list\":" + list_json(v->headwordList) + "}";
    }
    return out + "]";
}

// Returns the JSON literal null while no progress window exists, so a script can tell that from a
// window whose hits text is empty.
std::string progress_json() {
    if (progress_window() == nullptr) {
        return "null";
    }
    return "{\"hits\":" + json_string(progress_hits_text()) + "}";
}

}  // namespace quillon
