/*
 * Writes the program's visible state as JSON text, assembled by string concatenation. dump_json is
 * the main entry: it walks the focus, windows, menus, messages, clipboard and dialog in a fixed
 * order, using the small helpers for each part, and ends with fields supplied by
 * script_dump_fields. books_json separately lists the open books from the shell state. Strings
 * pass through json_string for quoting, and text held in the display encoding is first converted
 * to UTF-8 by display or directly.
 */
#include <cstdio>
#include <string>

#include "bookdata/codepage.h"
#include "shell/script.h"
#include "shell/shell_state.h"
#include "shell/window_record.h"
#include "toolkit/app.h"
#include "toolkit/automation.h"
#include "toolkit/clipboard.h"
#include "toolkit/dialog.h"
#include "toolkit/menu.h"
#include "toolkit/window.h"

namespace quillon {

std::string json_string(const std::string& utf8) {
    std::string out = "\"";
    // The unsigned type matters: as negative chars, bytes from 0x80 up would pass the c < 0x20
    // test and be escaped, breaking UTF-8 sequences that now go through unchanged.
    for (unsigned char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

namespace {

std::string display(const std::string& bytes) {
    return json_string(display_to_utf8(bytes));
}

// A window without a target name gives a bare null, which a reader can tell from a quoted string.
std::string name_or_null(tk::Win w) {
    std::string n = target_name(w);
    return n.empty() ? "null" : json_string(n);
}

std::string rect_json(const tk::Rect& r) {
    return "[" + std::to_string(r.top) + "," + std::to_string(r.left) + "," +
           std::to_string(r.bottom) + "," + std::to_string(r.right) + "]";
}

// Flattens the menu tree into one object keyed by item id. The recursion shares `first` by
// reference, so a comma is placed correctly whether the previous item was a sibling, a parent or
// the last item of a submenu.
void menu_json(const std::vector<tk::MenuItem>& items, std::string& out, bool& first) {
    for (const tk::MenuItem& m : items) {
        if (m.separator) {
            continue;
        }
        out += first ? "" : ",";
        first = false;
        out += "\"" + std::to_string(m.id) + "\":{\"text\":" + display(m.text) +
               ",\"enabled\":" + (m.enabled ? "true" : "false") +
               ",\"checked\":" + (m.checked ? "true" : "false") + "}";
        menu_json(m.children, out, first);
    }
}

std::string window_json(tk::Win w) {
    WindowRecord* r = window_record(w);
    // Kind 0 stands for a window with no record; the WindowKind values start at 2.
    int kind = r != nullptr ? r->kind : 0;
    return "{\"target\":" + name_or_null(w) + ",\"kind\":" + std::to_string(kind) +
           ",\"title\":" + display(tk::title(w)) + ",\"rect\":" + rect_json(tk::rect_in_main(w)) +
           ",\"visible\":" + (tk::is_visible(w) ? "true" : "false") +
           ",\"screen\":" + rect_json(tk::rect_on_screen(w)) + ",\"state\":\"" +
           tk::window_state(w) + "\"}";
}

// Gives null when no dialog is up. The title, control texts and rows go straight to json_string,
// without the conversion that display makes for window titles and menus.
std::string dialog_json() {
    tk::DialogSnapshot d;
    if (!tk::topmost_dialog(d)) {
        return "null";
    }
    std::string out = "{\"title\":" + json_string(d.title) + ",\"controls\":[";
    bool first = true;
    for (const auto& c : d.controls) {
        out += first ? "" : ",";
        first = false;
        out += "{\"id\":" + std::to_string(c.id) + ",\"kind\":" + std::to_string(c.kind) +
               ",\"text\":" + json_string(c.text) +
               ",\"enabled\":" + (c.enabled ? "true" : "false");
        // "checked" appears for check boxes alone, and "rows" with "selected" for list boxes
        // alone, so a reader must look at "kind" before expecting them.
        if (c.kind == tk::kCheckBox) {
            out += std::string(",\"checked\":") + (c.checked ? "true" : "false");
        }
        if (c.kind == tk::kListBox) {
            out += ",\"rows\":[";
            for (std::size_t i = 0; i < c.rows.size(); ++i) {
                out += (i ? "," : "") + json_string(c.rows[i]);
            }
            out += "],\"selected\":" + std::to_string(c.selected);
        }
        out += "}";
    }
    return out + "]}";
}

const char* box_name(int kind) {
    switch (static_cast<tk::BoxKind>(kind)) {
        case tk::BoxKind::Notice:
            return "notice";
        case tk::BoxKind::Error:
            return "error";
        case tk::BoxKind::Question:
            return "question";
        case tk::BoxKind::Fatal:
            return "fatal";
    }
    // Reached when the number matches none of the enumerators, so an unknown kind is reported as a
    // notice.
    return "notice";
}

}  // namespace

std::string books_json() {
    std::string out = "[";
    bool first = true;
    // Empty slots are skipped, so a book's place in the array can differ from its slot number,
    // which is written out for that reason.
    for (const auto& book : shell().books) {
        if (!book) {
            continue;
        }
        out += first ? "" : ",";
        first = false;
        out += "{\"slot\":" + std::to_string(book->slot) +
               ",\"title\":" + json_string(display_to_utf8(strdupcnv(book->title))) +
               ",\"file\":" + json_string(book->fileName) +
               ",\"dir\":" + json_string(book->directory) + "}";
    }
    return out + "]";
}

std::string dump_json() {
    std::string out = "{\"focus\":" + name_or_null(tk::focus_window());

    // The main window is written unconditionally and first, so each later window can add its comma
    // without a `first` flag.
    out += ",\"windows\":[" + window_json(tk::main_window());
    for (const char* prefix : {"index", "field", "list", "entry"}) {
        for (int slot = 0; slot < kBookSlotCount; ++slot) {
            std::string name = std::string(prefix) + ":" + std::to_string(slot);
            // Slots are probed by name, such as "index:0"; a name that resolves to no window adds
            // nothing.
            if (tk::Win w = resolve_target(name)) {
                out += "," + window_json(w);
            }
        }
    }
    if (tk::Win w = resolve_target("progress")) {
        out += "," + window_json(w);
    }
    out += "]";

    out += ",\"menus\":{";
    bool first = true;
    // Without a menu bar, "menus" stays an empty object.
    if (auto tree = tk::menu_bar()) {
        menu_json(*tree, out, first);
    }
    out += "}";

    out += ",\"messages\":[";
    // The flag is reused from the menus and must be reset, or the first message would start with a
    // comma.
    first = true;
    for (const auto& [kind, text] : take_script_messages()) {
        out += first ? "" : ",";
        first = false;
        out += std::string("{\"box\":\"") + box_name(kind) + "\",\"text\":" + display(text) + "}";
    }
    out += "]";

    out += ",\"beeps\":" + std::to_string(take_script_beeps());
    auto clip = tk::clipboard_text();
    // An empty clipboard text is written as "", distinct from null when there is no text to
    // return.
    out += ",\"clipboard\":" + (clip ? display(*clip) : std::string("null"));
    out += ",\"dialog\":" + dialog_json();
    out += ",\"currentIndex\":" + name_or_null(shell().currentIndexWindow);
    out += ",\"openCount\":" + std::to_string(shell().openBookCount);
    // Each entry pairs a key with a function called at this point. Its result is inserted
    // unquoted, so it must itself be a complete JSON value.
    for (const auto& [key, json] : script_dump_fields()) {
        out += "," + json_string(key) + ":" + json();
    }
    return out + "}";
}

}  // namespace quillon
