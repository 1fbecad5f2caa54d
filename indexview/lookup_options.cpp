/*
 * Holds the lookup switches behind one shared options object that the menu commands flip, the
 * profile functions save and restore, and lookup code reads at the time of use. Code that changes
 * a switch also refreshes the check marks, so menu and state stay in step. It also finds the book
 * and text for a similar-words search before passing them on.
 */
#include "indexview/lookup_options.h"

#include <string>

#include "entryview/entry_commands.h"
#include "entryview/entry_window.h"
#include "indexview/index_window.h"
#include "indexview/lookup.h"
#include "resources/ids.h"
#include "search/core/word_forms.h"
#include "shell/book_view.h"
#include "shell/shell_state.h"
#include "shell/window_record.h"
#include "toolkit/app.h"
#include "toolkit/menu.h"

namespace quillon {

namespace {

constexpr const char* kSection = "Quillon Main";
constexpr const char* kWordFormsKey = "WordForms";
constexpr const char* kMatchCaseKey = "MatchCaseInPatterns";

void show_checks() {
    tk::check_menu_item(cmd::kWordForms, lookup_options().wordForms);
    tk::check_menu_item(cmd::kMatchCaseInPatterns, lookup_options().matchCaseInPatterns);
}

// Exactly "0" turns an option off: a missing key, an empty value or "no" all read as on.
bool saved_flag(const ProfileDocument& doc, const char* key) {
    return doc.get(kSection, key).value_or("1") != "0";
}

}  // namespace

// The reference is to the one shared object, so writing through it changes the option for later
// callers.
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
    show_checks();
}

// With no record, or one of another kind, the text comes from the current index window's search
// field.
void similar_words_command(tk::Win focus, WindowRecord* record) {
    BookView* view = nullptr;
    std::string text;
    if (record != nullptr && record->kind == kEntryWindow) {
        view = entry_window_book_view(focus);
        text = entry_selected_text(focus, kFindSelectionLimit);
    } else {
        view = book_view_of(shell().currentIndexWindow);
        if (view != nullptr) {
            text = search_field_text(search_field_of(*view)).value_or("");
        }
    }
    if (view == nullptr || text.empty()) {
        tk::beep();
        return;
    }
    // The selection was read with this limit already; the cut matters for the search field, whose
    // text is read whole.
    similar_search(*view, text.substr(0, kFindSelectionLimit));
}

void toggle_word_forms() {
    lookup_options().wordForms = !lookup_options().wordForms;
    show_checks();
}

void toggle_match_case_in_patterns() {
    lookup_options().matchCaseInPatterns = !lookup_options().matchCaseInPatterns;
    show_checks();
}

}  // namespace quillon
