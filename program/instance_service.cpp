/*
 * Lets one running program serve later starts. A new start turns its command line into requests
 * and sends them over the instance socket; if no program answers the first one, it goes on to
 * become the program itself. The running program collects requests in a queue on a timer tick and
 * carries out at most one per tick, in order of arrival, while nothing else holds the shell. Its
 * own look-up from the command line goes through the same queue, so it too waits until start-up is
 * over.
 */
#include "program/instance_service.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>

#include "bookdata/codepage.h"
#include "indexview/index_window.h"
#include "indexview/lookup.h"
#include "search/core/typed_text.h"
#include "shell/book_view.h"
#include "shell/core/instance_socket.h"
#include "shell/router.h"
#include "shell/shell_state.h"
#include "toolkit/app.h"
#include "toolkit/clipboard.h"
#include "toolkit/dialog.h"
#include "toolkit/files.h"
#include "toolkit/text_field.h"
#include "toolkit/timer.h"
#include "toolkit/window.h"

namespace quillon {
namespace {

// Time between two ticks. Since a tick carries out one request, three queued requests need at
// least three ticks.
constexpr int kTickMs = 100;
constexpr const char* kNoBookOpen = "No book is open to look the word up in.";

// State shared by the ticks. `server` stays null when this program does not listen, and `running`
// is set while a request is being carried out.
struct Service {
    std::unique_ptr<InstanceServer> server;
    std::deque<InstanceRequest> queue;
    bool running = false;
};

Service& service() {
    static Service s;
    return s;
}

bool is_book_name(const std::string& name) {
    return tk::file_type_of(name) == "VLX";
}

// What this start asks for, in order; empty when it must be a program of
// its own (a session file or another kind of file is named).
std::vector<InstanceRequest> requests_of(const CommandLine& cl) {
    std::vector<InstanceRequest> out;
    std::error_code ec;
    for (const std::string& file : cl.files) {
        // One file that is not a book empties the whole list, so a command line is never split
        // between two programs.
        if (!is_book_name(file))
            return {};
        // The running program has a current directory of its own, so the path is made absolute
        // here. Started in /home/u/x, ../a.vlx becomes /home/u/a.vlx.
        std::filesystem::path path = std::filesystem::absolute(file, ec);
        if (ec)
            return {};
        out.push_back({InstanceAction::Open, path.lexically_normal().string()});
    }
    // The look-up follows the books, so it runs after they have been opened: two books and a word
    // give Open, Open, Lookup. A given word goes before the selection, and Show is sent only when
    // nothing else was asked for.
    if (cl.lookup)
        out.push_back({InstanceAction::Lookup, cl.lookupWord});
    else if (cl.lookupSelection)
        out.push_back({InstanceAction::LookupSelection, ""});
    else if (out.empty())
        out.push_back({InstanceAction::Show, ""});
    return out;
}

// Without a current index window, the book in the lowest slot that has a view is taken; null means
// that no book can be searched.
BookView* current_book_view() {
    if (BookView* v = book_view_of(shell().currentIndexWindow))
        return v;
    for (const auto& book : shell().books) {
        if (book && book->indexWindow)
            if (BookView* v = book_view_of(book->indexWindow))
                return v;
    }
    return nullptr;
}

// Looks `word` (UTF-8) up as Enter in the search field does, in the book
// whose index window is current; with no book open, the last session's
// books are opened first, as start-up does.
void look_up(const std::string& word) {
    tk::bring_main_window_forward();
    // An empty word also comes from LookupSelection when no text is selected.
    if (word.empty()) {
        tk::beep();
        return;
    }
    BookView* view = current_book_view();
    // The view is asked for again after the restore, which may have opened no book at all.
    if (view == nullptr && shell_parts().restoreSession) {
        shell_parts().restoreSession();
        update_menu_states(true);
        view = current_book_view();
    }
    if (view == nullptr) {
        tk::notice_box(kNoBookOpen);
        return;
    }
    // The field shows what was typed; characters the book's code page lacks
    // are in their close forms already, so none turns into a wildcard.
    const std::string text = strdupcnv(utf8_typed_to_book(word));
    tk::bring_to_front(view->indexWindow);
    tk::set_field_text(search_field_of(*view), text);
    enter_search(*view, text);
    // Tested after the search, so the list comes to the front only if it is active once
    // enter_search has returned.
    if ((view->flags & kListActive) != 0 && tk::is_window(view->headwordList))
        tk::bring_to_front(view->headwordList);
}

void carry_out(const InstanceRequest& r) {
    switch (r.action) {
        case InstanceAction::Lookup:
            look_up(r.argument);
            break;
        case InstanceAction::LookupSelection:
            // The selection is read when the request is carried out, not when it was sent, so a
            // request that waited in the queue takes what is selected by then.
            look_up(tk::selected_text(kMaxInstanceWord));
            break;
        case InstanceAction::Open: {
            tk::bring_main_window_forward();
            tk::FileSpec spec = tk::file_spec_of(r.argument, "/");
            if (shell_parts().openBookFile) {
                // openBookFile opens the book by its bare name, relative to the current directory,
                // so the directory has to be set first.
                tk::set_current_directory(spec.dir);
                shell_parts().openBookFile(spec);
                update_menu_states(true);
            }
            break;
        }
        case InstanceAction::Show:
            tk::bring_main_window_forward();
            break;
    }
}

// While one of these holds, requests stay in the queue and a later tick tries again.
bool busy() {
    const ShellFlags& f = shell().flags;
    return tk::modal_box_open() || f.restoringSession || f.closingAll || f.quitting ||
           f.creatingWindow;
}

// Runs from the event loop; not while a wildcard search polls for keys.
void tick() {
    Service& s = service();
    // The socket is emptied even while the program is busy; only the carrying out waits.
    if (s.server) {
        for (InstanceRequest& r : s.server->poll())
            s.queue.push_back(std::move(r));
    }
    if (s.running || s.queue.empty() || busy())
        return;
    // Carrying out a request can open a box that runs the event loop, and a tick may then arrive
    // inside this one. The flag keeps that tick from starting a second request; it can still add
    // to the queue, which is why `r` is taken out first.
    s.running = true;
    InstanceRequest r = std::move(s.queue.front());
    s.queue.pop_front();
    carry_out(r);
    s.running = false;
}

}  // namespace

// Gives 0 when every request was delivered, 2 when one cannot be encoded, and 1 when the hand-over
// fails.
std::optional<int> hand_over_to_running_program(const CommandLine& cl) {
    if (!cl.script.empty())
        return std::nullopt;
    const std::string path = instance_socket_path();
    const std::vector<InstanceRequest> requests = requests_of(cl);
    if (path.empty() || requests.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (!encode_instance_request(requests[i])) {
            std::fprintf(stderr, "quillon: %s: cannot be handed to the running program\n",
                         requests[i].argument.c_str());
            return 2;
        }
        std::string error;
        switch (hand_to_running_program(path, requests[i], error)) {
            case HandOff::Delivered:
                break;
            case HandOff::NoProgram:
                // Only before the first delivery can this start still become the program. Later
                // on, earlier requests have already been delivered, and starting here would leave
                // them out or repeat them.
                if (i == 0)
                    return std::nullopt;
                std::fprintf(stderr, "quillon: the running program ended\n");
                return 1;
            case HandOff::Failed:
                std::fprintf(stderr, "quillon: %s\n", error.c_str());
                return 1;
        }
    }
    return 0;
}

void start_instance_service(const CommandLine& cl) {
    Service& s = service();
    // Only the look-up is queued here; the files named on the command line are not.
    if (cl.lookup)
        s.queue.push_back({InstanceAction::Lookup, cl.lookupWord});
    else if (cl.lookupSelection)
        s.queue.push_back({InstanceAction::LookupSelection, ""});
    if (const std::string path = instance_socket_path(); !path.empty()) {
        bool running = false;
        std::string error;
        s.server = InstanceServer::listen(path, running, error);
        // No message is printed when the reason is that another program is already running.
        if (!s.server && !running)
            std::fprintf(stderr, "quillon: %s\n", error.c_str());
    }
    // With neither a server nor a queued request no work can ever arrive, so no timer is started.
    // A look-up of this start runs even without a socket.
    if (s.server || !s.queue.empty())
        tk::start_timer(kTickMs, tick);
}

}  // namespace quillon
