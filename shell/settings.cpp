/*
 * Carries the session between runs in one settings document. Saving loads the existing document,
 * replaces the keys it knows and writes it back, so untouched sections stay; restoring reads it
 * once, reopens each saved book and then moves the main window. The shown entry travels as Story
 * into the reopened view's pendingEntry. Start-up reaches the restore through the shell parts, so
 * those must be installed first.
 */
#include "shell/settings.h"

#include "shell/core/book_shelf.h"

#include <cstdlib>
#include <string>

#include "entryview/entry_window.h"
#include "help/help_viewer.h"
#include "search/book_view.h"
#include "search/index_window.h"
#include "shell/book_menu.h"
#include "shell/books.h"
#include "shell/commands.h"
#include "shell/core/private_profile.h"
#include "shell/script.h"
#include "shell/shell_state.h"
#include "toolkit/app.h"
#include "toolkit/files.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

constexpr const char* kMainSection = "Quillon Main";
constexpr int kSaveSettings = 1026;
constexpr int kModifyBookMenu = 1281;
constexpr int kFirstShelfBook = 1283;
constexpr int kLastShelfBook = 1290;

std::string open_book_section(int slot) {
    return "Open Book " + std::to_string(slot);
}

std::string cut(std::string s, std::size_t chars) {
    if (s.size() > chars) {
        s.resize(chars);
    }
    return s;
}

void write_rect(ProfileDocument& doc, const std::string& section, const tk::Rect& r) {
    doc.set(section, "top", std::to_string(r.top));
    doc.set(section, "bottom", std::to_string(r.bottom));
    doc.set(section, "left", std::to_string(r.left));
    doc.set(section, "right", std::to_string(r.right));
}

// The fallback covers a missing key alone: text that does not start with a number reads as 0.
long read_int(const ProfileDocument& doc, const char* section, const char* key, long fallback) {
    auto value = doc.get(section, key);
    return value ? std::strtol(value->c_str(), nullptr, 10) : fallback;
}

}  // namespace

void save_settings() {
    tk::Win main = tk::main_window();
    if (main == nullptr) {
        return;
    }
    const std::string ini = settings_file_path();
    ProfileDocument doc = load_profile(ini);
    // Document window rectangles come from the toolkit relative to the
    // main window's workspace already.
    tk::Rect outer = tk::outer_rect(main);
    doc.set(kMainSection, "top", std::to_string(outer.top));
    // A window from top 50 to bottom 650 is stored as 600, and restoring adds the top back, so
    // both must keep to sizes here.
    doc.set(kMainSection, "bottom", std::to_string(outer.height()));
    doc.set(kMainSection, "left", std::to_string(outer.left));
    doc.set(kMainSection, "right", std::to_string(outer.width()));

    for (int slot = 0; slot < kBookSlots; ++slot) {
        const std::string section = open_book_section(slot);
        const BookRecord* book = shell().books[slot].get();
        if (book == nullptr) {
            // An emptied slot must lose its old section, or the next restore would reopen a book
            // closed before the save.
            doc.remove_section(section);
            continue;
        }
        long position = 0;
        BookView* view = book_view_of(book->indexWindow);
        // Without a live entry window the position stays 0 and neither rectangle is written, so
        // places saved earlier under this title remain.
        if (view != nullptr && tk::is_window(view->entryWindow)) {
            write_rect(doc, book->title + "_Index", tk::outer_rect(book->indexWindow));
            write_rect(doc, book->title, tk::outer_rect(view->entryWindow));
            position = entry_window_shown_entry(view->entryWindow);
        }
        doc.set(section, "path", book->directory);
        doc.set(section, "FileName", book->fileName);
        doc.set(section, "Story", std::to_string(position));
    }
    save_profile(ini, doc);
}

void restore_session() {
    ShellState& s = shell();
    s.flags.restoringSession = true;
    const ProfileDocument doc = load_profile(settings_file_path());
    for (int n = 0; n < kBookSlots; ++n) {
        const std::string section = open_book_section(n);
        std::string path = cut(doc.get(section, "path").value_or(""), 127);
        std::string fileName = cut(doc.get(section, "FileName").value_or(""), kSavedFileNameChars);
        if (fileName.empty()) {
            continue;
        }
        std::string story = cut(doc.get(section, "Story").value_or(""), 31);
        long position = story.empty() ? 0 : std::strtol(story.c_str(), nullptr, 10);
        // The shared state takes the value before negatives are raised to 0: a saved -5 is stored
        // here as -5, while the view below gets -1.
        s.initialHeadwordPosition = static_cast<std::int32_t>(position);
        if (position < 0) {
            position = 0;
        }
        if (!path.empty()) {
            tk::set_current_directory(path);
        }
        // The first free slot is where the new book is expected, whatever its saved number: one
        // saved in slot 2 is looked for in slot 1 when only slot 0 is taken. With a full table
        // this ends at kBookSlots, which the test after opening must reject before indexing.
        int slot = 0;
        while (slot < kBookSlots && s.books[slot]) {
            ++slot;
        }
        if (book_open_file(fileName) && slot < kBookSlots && s.books[slot]) {
            if (BookView* view = book_view_of(s.books[slot]->indexWindow)) {
                view->pendingEntry = position > 0 ? static_cast<std::int32_t>(position) : -1;
            }
        }
    }

    if (tk::Win main = tk::main_window()) {
        tk::Rect outer = tk::outer_rect(main);
        tk::Rect client = tk::client_rect(main);
        const int clientRight = outer.left + client.width();
        const int clientBottom = outer.top + client.height();
        // A missing or negative top or left ends up as 0. A missing or zero size is replaced by
        // the value worked out above from the current window.
        long top = read_int(doc, kMainSection, "top", -1);
        long left = read_int(doc, kMainSection, "left", -1);
        long height = read_int(doc, kMainSection, "bottom", 0);
        long width = read_int(doc, kMainSection, "right", 0);
        top = top < 0 ? 0 : top;
        left = left < 0 ? 0 : left;
        width = width != 0 ? width : clientRight;
        height = height != 0 ? height : clientBottom;
        // The edges are built from the clamped corner, so a window saved at top -20 with height
        // 600 keeps its height and ends at 600.
        tk::move_window(main,
                        tk::Rect{static_cast<int>(top), static_cast<int>(left),
                                 static_cast<int>(top + height), static_cast<int>(left + width)});
    }
    // Cleared last, so the flag also covers the main window's move; skipped slots use continue and
    // still get here.
    s.flags.restoringSession = false;
}

void install_session_parts() {
    ShellParts& parts = shell_parts();
    parts.restoreSession = restore_session;
    parts.buildBookMenu = build_book_menu;
    parts.readBookTitle = book_read_title;
    install_help_viewer();
    set_command_handler(kSaveSettings, [](tk::Win, WindowRecord*) { save_settings(); });
    set_command_handler(kModifyBookMenu, [](tk::Win, WindowRecord*) { edit_book_menu(); });
    // Each handler captures its own command number: 1283 opens shelf book 0 and 1290 shelf book 7.
    for (int c = kFirstShelfBook; c <= kLastShelfBook; ++c) {
        set_command_handler(c,
                            [c](tk::Win, WindowRecord*) { open_shelf_book(c - kFirstShelfBook); });
    }
    static bool registered = false;
    if (!registered) {
        registered = true;
        register_dump_field("settings", [] { return json_string(settings_file_path()); });
    }
}

}  // namespace quillon
