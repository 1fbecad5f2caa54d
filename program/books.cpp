#include "program/books.h"

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "bookdata/book_file.h"
#include "bookdata/codepage.h"
#include "bookdata/index.h"
#include "bookdata/mapped_source.h"
#include "bookdata/text_section.h"
#include "indexview/index_window.h"
#include "indexview/pattern_window.h"
#include "resources/ids.h"
#include "search/core/language_of_book.h"
#include "shell/book_view.h"
#include "shell/core/book_table.h"
#include "shell/core/books_folder.h"
#include "shell/messages.h"
#include "shell/router.h"
#include "shell/shell_state.h"
#include "shell/window_record.h"
#include "toolkit/app.h"
#include "toolkit/automation.h"
#include "toolkit/dialog.h"
#include "toolkit/draw.h"
#include "toolkit/files.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

// A message as show_message takes it.
struct Message {
    int number = 0;
    bool operator<(const Message& o) const { return number < o.number; }
};

std::vector<Message>& pending_index_errors() {
    static std::vector<Message> pending;
    return pending;
}

// What the user is told about a section that failed with `code`. A damaged
// book is named as such (134), not as a lack of memory, which only a real
// lack of memory gives.
Message section_error_message(StatusCode code) {
    switch (code) {
        case StatusCode::NoMemory:
            return {msg::kOutOfMemory};
        case StatusCode::CannotOpen:
            return {msg::kCannotOpenFile};
        case StatusCode::BadFormat:
        case StatusCode::CorruptPage:
            return {msg::kNotABook};
        default:
            return {msg::kIndexErrorBase - code_number(code)};
    }
}

// The index's error callback. Its message waits until the index operation
// that failed has returned, so that no box (and no nested message loop)
// opens in the middle of reading the index, and a damage that every repaint
// meets again is reported once per book, not once per row or page.
IndexErrorCallback index_error_callback() {
    auto shown = std::make_shared<std::set<Message>>();
    return [shown](StatusCode code) {
        Message m = section_error_message(code);
        if (!shown->insert(m).second) {
            return;
        }
        pending_index_errors().push_back(m);
        tk::schedule(0, show_pending_index_errors);
    };
}

std::string path_in(const std::string& dir, const std::string& name) {
    if (dir.empty() || (!name.empty() && name.front() == '/')) {
        return name;
    }
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

void fill_from_header(BookRecord& book, const BookHeader& h) {
    book.infoOffset = h.infoOffset;
    book.indexOffset = h.indexOffset;
    book.textOffset = h.textOffset;
    book.reserved = h.reserved;
    book.byteOrder = h.swapped ? 1 : 0;
    book.wordA = h.wordA;
    book.wordB = h.wordB;
    book.title = h.title;
    book.indexWindow = nullptr;
}

int list_line_height() {
    tk::Win before = tk::draw_target();
    tk::set_draw_target(tk::main_window());
    tk::set_font(shell().listFont);
    tk::FontMetrics m = tk::font_metrics();
    if (before != nullptr) {
        tk::set_draw_target(before);
    }
    return std::max(1, m.leading + m.ascent + m.descent);
}

// Reads the header of `name` for a new record: none, with the message
// shown, when the file cannot be opened or is not a book.
std::unique_ptr<BookRecord> read_record(const std::string& name, bool beep) {
    std::string dir = tk::current_directory();
    Result<BookHeader> h = read_book_header(path_in(dir, name));
    if (!h) {
        if (h.status().code() == StatusCode::CannotOpen) {
            show_message(msg::kCannotOpenFile);
        } else {
            show_message(msg::kNotABook);
            if (beep) {
                tk::beep();
            }
        }
        return nullptr;
    }
    auto book = std::make_unique<BookRecord>();
    book->fileName = clipped_file_name(name);
    book->directory = dir;
    book->path = path_in(dir, name);
    fill_from_header(*book, *h);
    return book;
}

}  // namespace

void show_pending_index_errors() {
    // A wildcard search polls the queue without letting input through; a box
    // opened under it could not be answered.
    if (progress_window() != nullptr) {
        tk::schedule(50, show_pending_index_errors);
        return;
    }
    std::vector<Message> messages = std::move(pending_index_errors());
    pending_index_errors().clear();
    for (const Message& m : messages) {
        show_message(m.number);
    }
}

int book_open_file(const std::string& name) {
    std::unique_ptr<BookRecord> book = read_record(name, true);
    if (!book) {
        return 0;
    }
    return book_attach(std::move(book));
}

std::optional<std::string> book_read_title(const std::string& name) {
    std::unique_ptr<BookRecord> book = read_record(name, true);
    if (!book) {
        return std::nullopt;
    }
    return book->title;
}

void book_open_dialog() {
    if (tk::Win f = tk::focus_window()) {
        if (WindowRecord* r = window_record(f); r != nullptr && r->highlight) {
            r->highlight(f, false, r->state);
        }
    }
    // The dialog starts in the books folder until a book has been opened
    // from another folder; from then on in the last folder.
    static bool openedElsewhere = false;
    tk::FileSpec spec;
    std::error_code ec;
    if (!openedElsewhere && std::filesystem::is_directory(books_folder(), ec)) {
        spec.dir = books_folder();
    }
    if (tk::open_file_dialog(spec, "VLX", "") != tk::FileDialogResult::Ok) {
        return;
    }
    if (!std::filesystem::equivalent(spec.dir, books_folder(), ec)) {
        openedElsewhere = true;
    }
    // The same file already open is only brought forward. The directory
    // counts too: two books of the same name in different folders are
    // different books.
    for (const auto& open : shell().books) {
        if (open && (open->path == spec.path() ||
                     (open->directory == spec.dir && open->fileName == spec.name))) {
            if (tk::is_window(open->indexWindow)) {
                tk::bring_to_front(open->indexWindow);
            }
            return;
        }
    }
    tk::set_current_directory(spec.dir);
    Result<BookHeader> h = read_book_header(spec.path());
    if (!h) {
        show_message(h.status().code() == StatusCode::CannotOpen ? msg::kCannotOpenFile
                                                                 : msg::kNotABook);
        return;
    }
    auto book = std::make_unique<BookRecord>();
    book->fileName = clipped_file_name(spec.name);
    book->directory = spec.dir;
    book->path = spec.path();
    fill_from_header(*book, *h);
    shell().initialHeadwordPosition = -1;
    book_attach(std::move(book));
}

int book_attach(std::unique_ptr<BookRecord> book) {
    ShellState& s = shell();
    // A 17th book is refused before any window of its own is made, so that
    // the focus stays in the window the user was working in.
    SlotUse used{};
    for (int i = 0; i < kBookSlotCount; ++i) {
        used[i] = s.books[i] != nullptr;
    }
    const int slot = lowest_free_slot(used);
    if (slot < 0) {
        show_message(msg::kTooManyWindows);
        return 0;
    }
    auto view = std::make_unique<BookView>();
    view->checkValue = kBookViewCheck;
    view->book = book.get();
    // One mapping of the file serves the index, the text and the info section.
    std::shared_ptr<ByteSource> source = open_mapped_source(book->path);
    if (!source) {
        Message m = section_error_message(StatusCode::CannotOpen);
        show_message(m.number);
        return 0;
    }
    // The index's callback has queued the message of a failed open.
    view->index = index_open(source, book->indexOffset, index_error_callback());
    if (!view->index) {
        show_pending_index_errors();
        return 0;
    }
    auto text = text_open(source, book->textOffset, book->byteOrder != 0);
    if (!text) {
        Message m = section_error_message(text.status().code());
        show_message(m.number);
        return 0;
    }
    view->entryText = std::move(*text);
    auto info = info_load(*source, book->infoOffset, book->byteOrder != 0);
    if (!info) {
        Message m = section_error_message(info.status().code());
        show_message(m.number);
        return 0;
    }
    view->infoBlock = std::make_unique<InfoBlock>(std::move(*info));
    view->language = book_language(book->path, book->indexOffset, *view->infoBlock);
    view->entryWindow = nullptr;
    view->results.reset();
    view->resultCursorRow = -2;
    view->lastMatch = 0;
    view->pendingEntry = -1;
    view->entryFontSize = 12;
    view->flags = kInitialBookViewFlags;
    view->lineHeight = static_cast<std::int16_t>(list_line_height());

    tk::SystemMetrics sys = tk::system_metrics();
    CascadeRect c = cascade_rect(s.openBookCount, sys.captionHeight + sys.frameHeight,
                                 sys.frameWidth, view->lineHeight);
    tk::Win w = create_index_window(tk::Rect{c.top, c.left, c.bottom, c.right}, book->title,
                                    std::move(view));
    if (w == nullptr) {
        show_message(msg::kOutOfMemory);
        return 0;
    }
    book->indexWindow = w;

    book->slot = static_cast<short>(slot);
    book->fileName = registered_file_name(book->fileName);
    s.books[slot] = std::move(book);
    // The new book is the one the user works in now, also while start-up
    // holds focus events back.
    set_current_index_window(w);
    if (shell_parts().rebuildWindowMenu) {
        shell_parts().rebuildWindowMenu(true);
    }
    update_menu_states(true);
    return 1;
}

}  // namespace quillon
