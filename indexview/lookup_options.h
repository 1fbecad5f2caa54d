#pragma once
// The Search menu's lookup options: Word Forms (778), which lets Enter, the
// Search button and Find Selection open the entry of a word's base form,
// and Match Case in Patterns (779), which keeps wildcard patterns byte-exact.
// Both are check items, on by default, saved with Save Settings.

#include "shell/core/private_profile.h"
#include "toolkit/types.h"

namespace quillon {

class WordForms;
struct WindowRecord;

struct LookupOptions {
    bool wordForms = true;
    bool matchCaseInPatterns = true;
};

LookupOptions& lookup_options();

struct BookView;

// The forms Enter uses in `view`'s book: those of its language while Word
// Forms is checked, else none.
const WordForms* lookup_word_forms(const BookView& view);

// Writes both options into `doc`; reads them back (a missing or unknown
// value leaves an option on) and sets the check marks.
void save_lookup_options(ProfileDocument& doc);
void restore_lookup_options(const ProfileDocument& doc);

// Similar Words: the current index window's search field text, or from an
// entry window (`record`) its selection, looked up as similar_search does.
void similar_words_command(tk::Win focus, WindowRecord* record);
// The two check items.
void toggle_word_forms();
void toggle_match_case_in_patterns();

}  // namespace quillon
