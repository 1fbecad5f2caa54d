/*
 * Connects the parts of the program, which otherwise reach each other only through tables of
 * callbacks. install_program_parts fills the shell's ShellParts, registers handlers for the
 * commands that dispatch_command leaves to others, and names the windows and dump members that
 * scripts can use. It has to run before the first command or script: callers test several of these
 * callbacks and quietly do nothing when one is empty, and a command without a handler is ignored.
 */
#include "program/program_parts.h"

#include <cstdlib>
#include <functional>
#include <string>

#include "entryview/entry_script.h"
#include "entryview/entry_window.h"
#include "help/help_viewer.h"
#include "indexview/index_script.h"
#include "indexview/lookup.h"
#include "indexview/lookup_options.h"
#include "indexview/pattern_window.h"
#include "indexview/text_search.h"
#include "program/books.h"
#include "program/commands.h"
#include "program/search_menu.h"
#include "program/settings.h"
#include "resources/ids.h"
#include "shell/book_menu.h"
#include "shell/book_view.h"
#include "shell/menu_state.h"
#include "shell/router.h"
#include "shell/script.h"
#include "shell/shell_state.h"
#include "toolkit/clipboard.h"
#include "toolkit/text_field.h"

namespace quillon {

namespace {

// Adapts a function that needs only the focus window to the handler type, dropping the record.
// Commands that need the record use set_command_handler directly.
void on_command(int command, std::function<void(tk::Win focus)> run) {
    set_command_handler(command,
                        [run = std::move(run)](tk::Win focus, WindowRecord*) { run(focus); });
}

}  // namespace

void install_program_parts() {
    // The shell's seams.
    ShellParts& parts = shell_parts();
    // Only the name is passed on, so whoever calls openBookFile must first make the book's folder
    // the current directory, as the instance service does.
    parts.openBookFile = [](const tk::FileSpec& spec) { book_open_file(spec.name); };
    parts.readBookTitle = book_read_title;
    parts.restoreSession = restore_session;
    parts.buildBookMenu = build_book_menu_at_start;
    parts.dispatchCommand = dispatch_command;
    // Called with true by book_attach once a book is in its slot; each such call raises the count
    // of open books by one.
    parts.rebuildWindowMenu = rebuild_window_menu;
    parts.updateMenuStates = run_menu_state_update;
    parts.entryBookWindow = entry_book_window;
    // Whether the user can step to a next or previous entry is asked separately and added to the
    // facts of the entry window, so the menu code gets them all in one call.
    parts.entryMenuFacts = [](tk::Win w) {
        EntryMenuFacts facts = entry_menu_facts(w);
        facts.canStepNext = can_step_next(w);
        facts.canStepPrevious = can_step_previous(w);
        return facts;
    };
    // The About box calls this after it has closed, if its Help button was used.
    parts.helpOpen = help_open;

    // What the windows hand on to other parts.
    set_selection_lookup(
        [](BookView& view, const std::string& text) { look_up_selection(view, text); });
    install_text_search_hook();
    // Selecting in the search field, or a new clipboard text (Paste in a
    // headword list looks it up), changes what the Edit items can do.
    tk::on_field_edit_state_changed([] { update_menu_states(false); });
    tk::set_clipboard_change_hook([] { run_menu_state_update(false); });
    // A text-index build still running when the program ends is stopped.
    [[maybe_unused]] static const int stopAtExit = std::atexit(stop_text_search);

    // The commands that the dispatcher does not carry out itself.
    set_command_handler(cmd::kFindSelection, [](tk::Win focus, WindowRecord* record) {
        // The focus can be in another kind of window, or in none, when the command arrives; it
        // then does nothing.
        if (record != nullptr && record->kind == kEntryWindow) {
            entry_find_selection(focus);
        }
    });
    on_command(cmd::kSearchOpenBooks, search_open_books_command);
    on_command(cmd::kReturnToLast, return_to_last);
    on_command(cmd::kViewHistory, view_history);
    // Both directions share word_command; the flag is true for the next word and false for the
    // previous one.
    on_command(cmd::kNextWord, [](tk::Win f) { word_command(f, true); });
    on_command(cmd::kPreviousWord, [](tk::Win f) { word_command(f, false); });
    set_command_handler(cmd::kSimilarWords, similar_words_command);
    on_command(cmd::kWordForms, [](tk::Win) { toggle_word_forms(); });
    on_command(cmd::kMatchCaseInPatterns, [](tk::Win) { toggle_match_case_in_patterns(); });
    on_command(cmd::kSearchText, search_text_command);
    on_command(cmd::kSaveSettings, [](tk::Win) { save_settings(); });
    on_command(cmd::kModifyBookMenu, [](tk::Win) { edit_book_menu(); });
    // Each shelf command gets a handler of its own, with `c` captured by value because the loop
    // goes on changing it. The shelf position counts from 0: kFirstShelfBook opens book 0, the id
    // after it book 1.
    for (int c = cmd::kFirstShelfBook; c <= cmd::kLastShelfBook; ++c) {
        on_command(c, [c](tk::Win) { open_shelf_book(c - cmd::kFirstShelfBook); });
    }

    // The script mode's names of windows and members of the dump.
    register_script_target("index", index_script_target);
    register_script_target("field", field_script_target);
    register_script_target("list", list_script_target);
    // There is a single progress window, so the number passed in is ignored; the result is null
    // while no such window is open.
    register_script_target("progress", [](int) { return progress_window(); });
    register_script_target("entry", entry_script_target);
    // Each dump member is registered as a function, not as a value, so its text can be made when a
    // dump asks for it.
    register_dump_field("entries", entries_json);
    register_dump_field("help", help_json);
    register_dump_field("settings", settings_json);
    register_dump_field("printed", printed_json);
    register_dump_field("fulltext", fulltext_json);
    register_dump_field("books", books_json);
    register_dump_field("indexes", indexes_json);
    register_dump_field("progress", progress_json);
}

}  // namespace quillon
