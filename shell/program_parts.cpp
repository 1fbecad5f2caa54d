/*
 * Connects the search, entry and session parts to the shell, and describes the open books to the
 * script mode. The shell reaches the parts through the functions stored in shell_parts(), so it
 * needs no direct call to them. The script finders and the JSON builders read shell().books at the
 * moment they are called, going from a slot to its index window and from there to the book view.
 * Titles, field text and list rows are turned from code page 1252 into UTF-8 before they are
 * quoted.
 */
#include "shell/program_parts.h"

#include <string>

#include "bookdata/codepage.h"
#include "entryview/entry_window.h"
#include "search/book_view.h"
#include "search/headword_list.h"
#include "search/history_commands.h"
#include "search/index_window.h"
#include "search/lookup_options.h"
#include "search/pattern_window.h"
#include "search/text_search.h"
#include "shell/books.h"
#include "shell/commands.h"
#include "shell/menu_state.h"
#include "shell/router.h"
#include "shell/script.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "toolkit/text_field.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

// Returns null for a slot number out of range as well as for an empty slot, so callers can pass a
// number straight from a script and need only test the result.
BookView* view_in_slot(int slot) {
    if (slot < 0 || slot >= kBookSlots || !shell().books[slot]) {
        return nullptr;
    }
    return book_view_of(shell().books[slot]->indexWindow);
}

std::string display_json(const std::string& bookText) {
    // strdupcnv has to see the book's own single-byte text, so it runs before the conversion to
    // UTF-8.
    return json_string(cp1252_to_utf8(strdupcnv(bookText)));
}

std::string books_json() {
    std::string out = "[";
    bool first = true;
    for (const auto& book : shell().books) {
        if (!book) {
            continue;
        }
        // The comma depends on what has been written, not on the slot number: with only slots 0
        // and 3 filled, the result is two objects and one comma.
        out += first ? "" : ",";
        first = false;
        out += "{\"slot\":" + std::to_string(book->slot) +
               ",\"title\":" + display_json(book->title) +
               ",\"file\":" + json_string(book->fileName) +
               ",\"dir\":" + json_string(book->directory) + "}";
    }
    return out + "]";
}

std::string list_json(tk::Win list) {
    // A window without list state is written as null, which keeps it apart from a list that has no
    // rows.
    HeadwordListState* s = headword_list_state(list);
    if (s == nullptr) {
        return "null";
    }
    std::string rows = "[";
    bool first = true;
    for (const std::string& text : visible_row_texts(list)) {
        rows += (first ? "" : ",") + json_string(cp1252_to_utf8(text));
        first = false;
    }
    rows += "]";
    // rowCount is taken from the row model, while rows holds just the texts of the visible rows,
    // so the two can differ.
    return "{\"rowCount\":" + std::to_string(s->rows.row_count()) +
           ",\"topRow\":" + std::to_string(s->rows.top_row()) +
           ",\"selectedRow\":" + std::to_string(s->rows.selected_row()) +
           ",\"visibleRows\":" + std::to_string(s->rows.visible_rows()) + ",\"rows\":" + rows +
           ",\"highlight\":" + (selection_highlighted(list) ? "true" : "false") + "}";
}

std::string indexes_json() {
    std::string out = "[";
    bool first = true;
    for (int slot = 0; slot < kBookSlots; ++slot) {
        BookView* v = view_in_slot(slot);
        if (v == nullptr) {
            continue;
        }
        out += first ? "" : ",";
        first = false;
        tk::TextField* field = search_field_of(*v);
        int selStart = 0;
        int selEnd = 0;
        tk::field_selection(field, selStart, selEnd);
        // A null in results means that the view has no result set; a set without hits gives 0.
        out += "{\"slot\":" + std::to_string(slot) +
               ",\"field\":{\"text\":" + json_string(cp1252_to_utf8(tk::field_text(field))) +
               ",\"selStart\":" + std::to_string(selStart) +
               ",\"selEnd\":" + std::to_string(selEnd) + "},\"revert\":" +
               (tk::control_enabled(v->indexWindow, kRevertButton) ? "true" : "false") +
               ",\"flags\":" + std::to_string(v->flags) + ",\"results\":" +
               (v->results ? std::to_string(v->results->count()) : std::string("null")) +
               ",\"list\":" + list_json(v->headwordList) + "}";
    }
    return out + "]";
}

std::string progress_json() {
    if (progress_window() == nullptr) {
        return "null";
    }
    return "{\"hits\":" + json_string(progress_hits_text()) + "}";
}

}  // namespace

void install_program_parts() {
    ShellParts& parts = shell_parts();
    parts.openBookFile = [](const tk::FileSpec& spec) { book_open_file(spec.name); };
    parts.dispatchCommand = dispatch_command;
    parts.rebuildWindowMenu = rebuild_window_menu;
    parts.updateMenuStates = run_menu_state_update;
    // Selecting in the search field or a new clipboard text changes what
    // its Edit items can do.
    tk::on_field_edit_state_changed([] { update_menu_states(false); });
    install_entry_view();
    install_session_parts();
    install_history_commands();
    install_text_search();
    install_lookup_option_commands();

    // The finders look the slot up at each call, so a target follows books that are opened or
    // closed later. Null tells resolve_target that there is no such window.
    register_script_target("index", [](int slot) -> tk::Win {
        return slot >= 0 && slot < kBookSlots && shell().books[slot]
                   ? shell().books[slot]->indexWindow
                   : nullptr;
    });
    register_script_target("field", [](int slot) -> tk::Win {
        BookView* v = view_in_slot(slot);
        return v != nullptr ? search_field_host_of(*v) : nullptr;
    });
    register_script_target("list", [](int slot) -> tk::Win {
        BookView* v = view_in_slot(slot);
        return v != nullptr ? v->headwordList : nullptr;
    });
    // There is one progress window, so the slot number is ignored.
    register_script_target("progress", [](int) { return progress_window(); });
    static bool fieldsRegistered = false;
    // On a repeated call the dump fields are left alone, while the targets above are stored again
    // under the same prefixes.
    if (!fieldsRegistered) {
        fieldsRegistered = true;
        register_dump_field("books", books_json);
        register_dump_field("indexes", indexes_json);
        register_dump_field("progress", progress_json);
    }
}

}  // namespace quillon
