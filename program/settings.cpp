#include "program/settings.h"

#include "shell/core/book_shelf.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "entryview/entry_window.h"
#include "indexview/index_window.h"
#include "indexview/list_font.h"
#include "indexview/lookup_options.h"
#include "program/books.h"
#include "shell/book_menu.h"
#include "shell/book_view.h"
#include "shell/core/private_profile.h"
#include "shell/core/saved_place.h"
#include "shell/messages.h"
#include "shell/script.h"
#include "shell/shell_state.h"
#include "toolkit/app.h"
#include "toolkit/files.h"
#include "toolkit/screen.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

constexpr const char* kMainSection = "Quillon Main";
// The smallest main window a saved place gives: the menu bar and room for
// an index window's title bar and a few rows.
constexpr int kMainMinWidth = 320;
constexpr int kMainMinHeight = 200;

// Whether this run has read the Search menu's options.
bool lookupOptionsRead = false;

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

// The saved place of the main window, fitted to the screen it lies on (or
// the primary screen, when that one is gone), so that a hand-edited or stale
// file can neither make the window huge nor put it out of reach.
void place_main_window(const ProfileDocument& doc) {
    tk::Win main = tk::main_window();
    if (main == nullptr) {
        return;
    }
    const tk::Rect outer = tk::outer_rect(main);
    const tk::Rect client = tk::client_rect(main);
    PlaceRect r = saved_main_rect(doc, outer.top + client.height(), outer.left + client.width());
    const tk::Rect a = tk::screen_area_at(tk::Point{r.top, r.left});
    r = fit_place(r, PlaceRect{a.top, a.left, a.bottom, a.right}, kMainMinWidth, kMainMinHeight);
    tk::move_window(main, tk::Rect{r.top, r.left, r.bottom, r.right});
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
    doc.set(kMainSection, "bottom", std::to_string(outer.height()));
    doc.set(kMainSection, "left", std::to_string(outer.left));
    doc.set(kMainSection, "right", std::to_string(outer.width()));

    for (int slot = 0; slot < kBookSlotCount; ++slot) {
        const std::string section = open_book_section(slot);
        const BookRecord* book = shell().books[slot].get();
        if (book == nullptr) {
            doc.remove_section(section);
            continue;
        }
        long position = 0;
        BookView* view = book_view_of(book->indexWindow);
        if (view != nullptr && tk::is_window(view->entryWindow)) {
            write_rect(doc, book->title + "_Index", tk::outer_rect(book->indexWindow));
            write_rect(doc, book->title, tk::outer_rect(view->entryWindow));
            position = entry_window_shown_entry(view->entryWindow);
        }
        doc.set(section, "path", book->directory);
        doc.set(section, "FileName", book->fileName);
        doc.set(section, "Story", std::to_string(position));
    }
    save_lookup_options(doc);
    save_list_font(doc);
    // The previous file stays as it was; the user hears why the new one
    // could not take its place.
    if (std::string why; !save_profile(ini, doc, &why)) {
        show_settings_not_saved(ini, why);
    }
}

namespace {

std::optional<ProfileDocument>& start_reading() {
    static std::optional<ProfileDocument> doc;
    return doc;
}

// The reading start-up made, handed over once, else a fresh one.
ProfileDocument take_settings() {
    if (std::optional<ProfileDocument>& kept = start_reading()) {
        ProfileDocument doc = std::move(*kept);
        kept.reset();
        return doc;
    }
    return load_profile(settings_file_path());
}

}  // namespace

const ProfileDocument& read_settings_for_start() {
    return start_reading().emplace(load_profile(settings_file_path()));
}

void forget_settings_read_at_start() {
    start_reading().reset();
}

void restore_session() {
    ShellState& s = shell();
    s.flags.restoringSession = true;
    const ProfileDocument doc = take_settings();
    restore_lookup_options(doc);
    lookupOptionsRead = true;
    // The main window is placed first, so that the saved places of the book
    // windows are fitted to the workspace they will be shown in.
    place_main_window(doc);
    for (int n = 0; n < kBookSlotCount; ++n) {
        const std::string section = open_book_section(n);
        std::string path = cut(doc.get(section, "path").value_or(""), 127);
        std::string fileName = cut(doc.get(section, "FileName").value_or(""), kSavedFileNameChars);
        if (fileName.empty()) {
            continue;
        }
        std::string story = cut(doc.get(section, "Story").value_or(""), 31);
        std::int32_t position = saved_story(story);
        s.initialHeadwordPosition = position;
        if (position < 0) {
            position = 0;
        }
        if (!path.empty()) {
            tk::set_current_directory(path);
        }
        int slot = 0;
        while (slot < kBookSlotCount && s.books[slot]) {
            ++slot;
        }
        if (book_open_file(fileName) && slot < kBookSlotCount && s.books[slot]) {
            if (BookView* view = book_view_of(s.books[slot]->indexWindow)) {
                view->pendingEntry = position > 0 ? position : -1;
            }
        }
    }

    s.flags.restoringSession = false;
}

void build_book_menu_at_start() {
    // Every start reads the Search menu's options: with the session when it
    // is restored, else before the Book menu is built.
    if (!lookupOptionsRead) {
        restore_lookup_options(take_settings());
        lookupOptionsRead = true;
    }
    build_book_menu();
}

std::string settings_json() {
    return json_string(settings_file_path());
}

}  // namespace quillon
