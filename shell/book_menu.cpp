/*
 * Shows the shelf stored in the settings file as a menu, opens the book behind an entry, and runs
 * the dialog that edits the shelf. The file is the link between these steps: building and opening
 * each load it afresh, while the dialog works on a ShelfEditor copy and writes it back on OK. The
 * menu is rebuilt after the dialog closes, so its items and the stored sections keep the same
 * numbering.
 */
#include "shell/book_menu.h"

#include <optional>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bookdata/codepage.h"
#include "resources/resources.h"
#include "shell/core/book_shelf.h"
#include "shell/core/book_table.h"
#include "shell/core/private_profile.h"
#include "shell/messages.h"
#include "shell/shell_state.h"
#include "toolkit/dialog.h"
#include "toolkit/files.h"
#include "toolkit/menu.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

namespace editor = dlg::shelf_editor;
constexpr std::size_t kMenuTitleChars = 61;

std::string cut(std::string s, std::size_t chars) {
    if (s.size() > chars) {
        s.resize(chars);
    }
    return s;
}

// Paths are compared in resolved form, so "books/../books" equals "books" and a link equals its
// target. If either path cannot be resolved, the plain strings decide.
bool same_directory(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ec1, ec2;
    fs::path pa = fs::weakly_canonical(a, ec1);
    fs::path pb = fs::weakly_canonical(b, ec2);
    return ec1 || ec2 ? a == b : pa == pb;
}

void refill(tk::Dialog* d, const ShelfEditor& editor) {
    tk::list_clear(d, editor::kList);
    for (const std::string& title : editor.shown_titles()) {
        tk::list_add(d, editor::kList, title);
    }
    // The list has just been filled again and no row is chosen yet, so there is nothing to remove.
    tk::enable_dialog_control(d, editor::kRemove, false);
}

void add_book(tk::Dialog* d, ShelfEditor& editor) {
    // The directory is noted before the file dialog runs so that Cancel can put it back.
    const std::string noted = tk::current_directory();
    tk::FileSpec spec;
    spec.dir = noted;
    switch (tk::open_file_dialog(spec, "VLX", "")) {
        case tk::FileDialogResult::Error:
            tk::error_box("Error getting file name.");
            return;
        case tk::FileDialogResult::Cancel:
            tk::set_current_directory(noted);
            return;
        case tk::FileDialogResult::Ok:
            break;
    }
    // The title reader gets only the file name, so the chosen directory has to be current before
    // it is called.
    tk::set_current_directory(spec.dir);
    auto& read_title = shell_parts().readBookTitle;
    std::optional<std::string> title = read_title ? read_title(spec.name) : std::nullopt;
    // Without a reader, or when it gives no title, the shelf stays as it was, since entries are
    // found by title.
    if (!title) {
        return;
    }
    std::string shown = strdupcnv(*title);
    if (editor.add(shown, cut(spec.dir, kShelfPathChars), spec.name) ==
        ShelfEditor::AddResult::AlreadyThere) {
        show_message_with(msg::kAlreadyOnShelf, shown);
    }
    refill(d, editor);
}

void remove_book(tk::Dialog* d, ShelfEditor& editor) {
    int row = tk::list_selected(d, editor::kList);
    if (row < 0) {
        return;
    }
    // The row's text is what identifies the entry. It is cut to the length the editor stores, so
    // it can match, and all entries in use with that title are marked together.
    std::string title = cut(tk::list_text(d, editor::kList, row), kShelfTitleChars);
    if (ask_remove_question(title)) {
        editor.remove(title);
        refill(d, editor);
    }
}

}  // namespace

void build_book_menu() {
    const ProfileDocument doc = load_profile(settings_file_path());
    int n = shelf_count(doc);
    std::vector<tk::MenuItem> items;
    tk::MenuItem modify;
    modify.id = cmd::kModifyBookMenu;
    modify.text = "&Modify this Menu...";
    items.push_back(modify);
    tk::MenuItem separator;
    separator.id = cmd::kModifyBookMenu + 1;
    separator.separator = true;
    items.push_back(separator);
    for (int i = 0; i < n; ++i) {
        tk::MenuItem entry;
        entry.id = cmd::kFirstShelfBook + i;
        std::string title = doc.get(shelf_section(i + 1), "TitleW").value_or("");
        // The title is cut before its '&' characters are doubled, so the cut cannot split a pair.
        // The second entry "R&D" becomes "&2 R&&D", with the digit as its access key.
        entry.text = "&" + std::to_string(i + 1) + " " + menu_text_of(cut(title, kMenuTitleChars));
        items.push_back(entry);
    }
    if (!tk::menu_bar()) {
        tk::fatal_box("error getting menu bar");
    }
    tk::set_menu_items(kMenuBook, items);
    tk::redraw_menu_bar();
}

// Menu entry 0 is section "Book 1". A missing section or name gives an empty file name, and the
// function returns before it changes the directory.
void open_shelf_book(int i) {
    const ProfileDocument doc = load_profile(settings_file_path());
    std::string section = shelf_section(i + 1);
    std::string path = cut(doc.get(section, "path").value_or(""), kShelfPathChars);
    std::string fileName = cut(doc.get(section, "FileName").value_or(""), kSavedFileNameChars);
    if (fileName.empty()) {
        return;
    }
    // With an empty path the book is looked for in the current directory, which is read back below
    // in either case.
    if (!path.empty()) {
        tk::set_current_directory(path);
    }
    // The same file in the same directory is the book already open.
    const std::string dir = tk::current_directory();
    for (const auto& book : shell().books) {
        // Slots may be empty, hence the null test. The names are compared first, so the file
        // system is consulted only for a book with the same name.
        if (book && book->fileName == fileName && same_directory(book->directory, dir)) {
            tk::bring_to_front(book->indexWindow);
            return;
        }
    }
    shell().initialHeadwordPosition = -1;
    if (shell_parts().openBookFile) {
        shell_parts().openBookFile(tk::FileSpec{dir, tk::file_type_of(fileName), fileName});
    }
}

// The editor lives from the dialog's creation event until OK or Cancel; the handler returns false
// to end the dialog and true to keep it open.
void edit_book_menu() {
    std::unique_ptr<ShelfEditor> editor;
    const std::string ini = settings_file_path();
    std::optional<std::string> notSaved;
    tk::run_modal_dialog(editor::kId, [&](tk::Dialog* d, const tk::DialogEvent& e) {
        // The Remove button is set on each event from the current selection, so a click in the
        // list needs no case of its own.
        tk::enable_dialog_control(d, editor::kRemove, tk::list_selected(d, editor::kList) >= 0);
        if (e.type == tk::kDialogCreated) {
            editor = std::make_unique<ShelfEditor>();
            editor->load(load_profile(ini));
            refill(d, *editor);
            return true;
        }
        if (e.type != tk::kDialogControl || !editor) {
            return true;
        }
        switch (e.control.id) {
            case editor::kAdd:
                add_book(d, *editor);
                return true;
            case editor::kRemove:
                remove_book(d, *editor);
                return true;
            case editor::kOk: {
                // One replacement of the file: a crash leaves the old shelf
                // or the new one. A failed write is told once the dialog
                // has closed.
                ProfileDocument doc = load_profile(ini);
                // The document was loaded again just above, and only shelf sections are changed in
                // it, so other settings saved while the dialog was open are kept.
                editor->store(doc);
                if (std::string why; !save_profile(ini, doc, &why)) {
                    notSaved = why;
                }
                editor.reset();
                return false;
            }
            case editor::kCancel:
                editor.reset();
                return false;
            default:
                return true;
        }
    });
    if (notSaved) {
        show_settings_not_saved(ini, *notSaved);
    }
    build_book_menu();
}

}  // namespace quillon
