/*
 * Looks up program messages by number and shows them in notice boxes, with a fixed sentence
 * standing in when a lookup gives nothing. The numbered boxes go through load_string, so its
 * length cap applies to them, and fill_placeholder puts a value into the text. The remove question
 * first offers its text to an announce box and opens its own modal dialog only when that gives no
 * answer.
 */
#include "shell/messages.h"

#include "resources/resources.h"
#include "toolkit/app.h"
#include "toolkit/dialog.h"

namespace quillon {

std::string load_string(int number) {
    std::string_view s = resource_string(number);
    return std::string(s.substr(0, 255));
}

std::string message_text(int number) {
    std::string text = load_string(number);
    return text.empty() ? std::string(kFallbackMessage) : text;
}

std::string fill_placeholder(std::string_view text, std::string_view value) {
    // Stopping one short of the end keeps text[i + 1] valid, so a single % as the last character
    // is plain text.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') {
            continue;
        }
        std::size_t len = 0;
        if (text[i + 1] == 's' || text[i + 1] == 'd') {
            len = 2;
        } else if (text.substr(i + 1, 2) == "ld") {
            len = 3;
        } else if (text[i + 1] == '%') {
            // Steps over the second sign of a %% pair, which stays in the result as two signs:
            // "5%% of %d" with 7 becomes "5%% of 7".
            ++i;
            continue;
        }
        if (len != 0) {
            std::string out(text.substr(0, i));
            out += value;
            out += text.substr(i + len);
            return out;
        }
    }
    return std::string(text);
}

void show_message(int number) {
    tk::notice_box(message_text(number));
}

void show_message_with(int number, std::string_view value) {
    std::string text = load_string(number);
    // The fallback sentence is shown as it stands, without the value.
    tk::notice_box(text.empty() ? std::string(kFallbackMessage) : fill_placeholder(text, value));
}

void show_message_with(int number, long value) {
    show_message_with(number, std::to_string(value));
}

void show_settings_not_saved(const std::string& path, const std::string& why) {
    tk::notice_box("The settings could not be saved to " + path + ": " + why + ".");
}

bool ask_remove_question(std::string_view title) {
    namespace q = dlg::remove_question;
    bool yes = false;
    std::string text = fill_placeholder(load_string(msg::kRemoveFromShelf), title);
    if (auto answer = tk::announce_box(tk::BoxKind::Question, text)) {
        return *answer == "&Yes" || *answer == "Yes";
    }
    bool shown = tk::run_modal_dialog(q::kId, [&](tk::Dialog* d, const tk::DialogEvent& e) {
        if (e.type == tk::kDialogCreated) {
            tk::set_control_text(d, q::kText, text);
            return true;
        }
        if (e.type == tk::kDialogControl && e.control.id == q::kYes) {
            yes = true;
            return false;
        }
        // False comes back just for the Yes and No buttons, and on the No path yes keeps its
        // initial false.
        return !(e.type == tk::kDialogControl && e.control.id == q::kNo);
    });
    if (!shown) {
        tk::notice_box(fill_placeholder("Dialog Error %d", std::to_string(tk::last_error())));
        return false;
    }
    return yes;
}

}  // namespace quillon
