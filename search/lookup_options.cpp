/*
 * Holds two lookup switches, word forms and match case in patterns, and handles the commands that
 * act on them. Each toggle command flips its field in one shared options object and then sets the
 * menu check marks again. Saving and restoring carry the same fields through a profile document,
 * and a further command starts a similar-word search from the focused window.
 */
#include "search/lookup_options.h"

#include <string>

#include "entryview/entry_commands.h"
#include "entryview/entry_window.h"
#include "search/book_view.h"
#include "search/core/word_forms.h"
#include "search/index_window.h"
#include "search/lookup.h"
#include "shell/commands.h"
#include "shell/shell_state.h"
#include "shell/window_record.h"
#include "toolkit/app.h"
#include "toolkit/menu.h"

namespace quillon {

namespace {

constexpr int kSimilarWords = 777;
constexpr int kWordForms = 778;
// As much of a selection as Find Selection looks up.
constexpr std::size_t kMaxSimilarText = 256;
constexpr int kMatchCaseInPatterns = 779;
constexpr const char* kSection = "Quillon Main";
constexpr const char* kWordFormsKey = "WordForms";
constexpr const char* kMatchCaseKey = "MatchCaseInPatterns";

void show_checks() {
    tk::check_menu_item(kWordForms, lookup_options().wordForms);
    tk::check_menu_item(kMatchCaseInPatterns, lookup_options().matchCaseInPatterns);
}

// A missing key counts as "1", so both options are on with a new profile. Only the exact text "0"
// turns one off; "no" reads as on.
bool saved_flag(const ProfileDocument& doc, const char* key) {
    return doc.get(kSection, key).value_or("1") != "0";
}

}  // namespace

LookupOptions& lookup_options() {
    static LookupOptions options;
    return options;
}

const WordForms* lookup_word_forms(const BookView& view) {
    return lookup_options().wordForms ? word_forms_for(view.language) : nullptr;
}

void save_lookup_options(ProfileDocument& doc) {
    doc.set(kSection, kWordFormsKey, lookup_options().wordForms ? "1" : "0");
    doc.set(kSection, kMatchCaseKey, lookup_options().matchCaseInPatterns ? "1" : "0");
}

void restore_lookup_options(const ProfileDocument& doc) {
    lookup_options().wordForms = saved_flag(doc, kWordFormsKey);
    lookup_options().matchCaseInPatterns = saved_flag(doc, kMatchCaseKey);
    // The menu marks do not follow the fields by themselves, so they are set again once both are
    // read.
    show_checks();
}

void install_lookup_option_commands() {
    set_command_handler(kSimilarWords, [](tk::Win focus, WindowRecord* record) {
        BookView* view = nullptr;
        std::string text;
        if (record != nullptr && record->kind == kEntryWindow) {
            view = entry_window_book_view(focus);
            text = entry_selected_text(focus, kMaxSimilarText);
        } else {
            view = book_view_of(shell().currentIndexWindow);
            // Without a current book the view is null; that and an empty search field both end in
            // the beep below.
            if (view != nullptr) {
                text = search_field_text(search_field_of(*view)).value_or("");
            }
        }
        if (view == nullptr || text.empty()) {
            tk::beep();
            return;
        }
        // The limit is applied again because the search field's text arrives uncut: 300 bytes
        // become 256.
        similar_search(*view, text.substr(0, kMaxSimilarText));
    });
    set_command_handler(kWordForms, [](tk::Win, WindowRecord*) {
        lookup_options().wordForms = !lookup_options().wordForms;
        show_checks();
    });
    set_command_handler(kMatchCaseInPatterns, [](tk::Win, WindowRecord*) {
        lookup_options().matchCaseInPatterns = !lookup_options().matchCaseInPatterns;
        show_checks();
    });
}

}  // namespace quillon
