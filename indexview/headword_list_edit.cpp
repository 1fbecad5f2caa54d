// The headword list's Edit commands.

#include <string>

#include "entryview/clipboard_port.h"
#include "indexview/headword_list.h"
#include "resources/ids.h"

namespace quillon {

void list_edit_command(tk::Win list, int command) {
    HeadwordListState* s = headword_list_state(list);
    if (s == nullptr) {
        return;
    }
    if (command == cmd::kCopy) {
        std::string text;
        if (s->rowText) {
            if (auto row = s->rowText(s->rows.selected_row(), s->client)) {
                // The view from rowText is valid only until the next call, so its bytes are copied
                // at once. A row without text leaves the string empty, and that is what gets
                // copied.
                text = std::string(*row);
            }
        }
        copy_text_to_clipboard(toolkit_clipboard(), text);
    } else if (command == cmd::kPaste) {
        // The callback and client are captured by value, so the lambda does not refer to the
        // list's state when the text arrives.
        SearchTextFn search = s->searchText;
        BookView* client = s->client;
        paste_text(toolkit_clipboard(), [search, client](const std::string& text) {
            if (search) {
                search(client, text);
            }
        });
    }
}

}  // namespace quillon
