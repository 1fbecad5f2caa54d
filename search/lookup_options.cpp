#include "search/lookup_options.h"

#include "search/core/word_forms.h"
#include "shell/commands.h"
#include "toolkit/menu.h"

namespace quillon {

namespace {

constexpr int kWordForms = 778;
constexpr int kMatchCaseInPatterns = 779;
constexpr const char* kSection = "Quillon Main";
constexpr const char* kWordFormsKey = "WordForms";
constexpr const char* kMatchCaseKey = "MatchCaseInPatterns";

void show_checks() {
    tk::check_menu_item(kWordForms, lookup_options().wordForms);
    tk::check_menu_item(kMatchCaseInPatterns, lookup_options().matchCaseInPatterns);
}

bool saved_flag(const ProfileDocument& doc, const char* key) {
    return doc.get(kSection, key).value_or("1") != "0";
}

}  // namespace

LookupOptions& lookup_options() {
    static LookupOptions options;
    return options;
}

const WordForms* lookup_word_forms() {
    return lookup_options().wordForms ? &english_word_forms() : nullptr;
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

void install_lookup_option_commands() {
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
