/*
 * Runs the help windows, which are one topics list and a set of text dialogs that share a single
 * Viewer. help_open finds and checks the help file and then shows the list; load_topics fills the
 * list rows together with the offsets that load_topic looks up by row number, so the two must stay
 * in step. The handlers keep the dialog lists in Viewer current as dialogs are created, activated
 * and destroyed, and the file closes when the last of them goes.
 */
#include "help/help_viewer.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "bookdata/byte_source.h"
#include "bookdata/codepage.h"
#include "help/core/help_file.h"
#include "resources/ids.h"
#include "shell/messages.h"
#include "shell/script.h"
#include "shell/shell_state.h"
#include "toolkit/dialog.h"
#include "toolkit/files.h"

namespace quillon {

namespace {

constexpr const char* kModuleName = "VELRD";
constexpr std::size_t kTextStackDepth = 10;

namespace topics = dlg::help_topics;
namespace text = dlg::help_text;
// Both dialogs show their lines in a list of the same number.
static_assert(topics::kList == text::kList);

// The viewer's own dialog events.
constexpr int kShowTopicEvent = tk::kDialogUser + 1;
// Has no case of its own in topics_handler: it takes the default branch and reaches the code after
// the switch, which shows or hides the fresh-window box.
constexpr int kRefreshEvent = tk::kDialogUser + 2;

struct Viewer {
    std::unique_ptr<ByteSource> file;
    std::string fileName;
    std::string fileType;
    std::string directory;
    // True once the user has picked a directory in help_open. While it is false, the search
    // directories are tried instead.
    bool directoryKnown = false;
    std::vector<std::uint64_t> offsets;
    // Survives close_help_file, so a list opened later starts with the topic that was read last.
    int lastTopic = 0;
    tk::Dialog* topics = nullptr;
    // Every help dialog counted as open; the file closes when it empties.
    std::vector<tk::Dialog*> open;
    // When set, a chosen topic opens another text dialog and does not reuse the most recently
    // active one.
    bool freshWindow = false;
    // Help Text dialogs, most recently active last, at most 10.
    std::vector<tk::Dialog*> stack;
    // Every open Help Text dialog, in the order they opened.
    std::vector<tk::Dialog*> texts;
};

Viewer& viewer() {
    static Viewer v;
    return v;
}

void erase(std::vector<tk::Dialog*>& list, tk::Dialog* d) {
    // A dialog that is not in the list is no error, so a destroy event may follow a Cancel that
    // has already taken the dialog off the stack.
    list.erase(std::remove(list.begin(), list.end(), d), list.end());
}

std::string in_dir(const std::string& dir, const std::string& name) {
    return (std::filesystem::path(dir) / name).string();
}

void close_help_file() {
    Viewer& v = viewer();
    v.file.reset();
    v.offsets.clear();
    v.directoryKnown = false;
}

void dialog_closed(tk::Dialog* d) {
    Viewer& v = viewer();
    erase(v.open, d);
    // A dialog that failed to load was never added to open, yet its destroy event still closes the
    // file when no other help dialog needs it.
    if (v.open.empty()) {
        close_help_file();
    }
}

bool load_topics(tk::Dialog* d) {
    Viewer& v = viewer();
    auto fail = [](const std::string& why) {
        tk::error_box(why);
        tk::error_box("Can't access data in help file.");
        return false;
    };
    if (!v.file) {
        v.file = open_file_source(in_dir(v.directory, v.fileName));
        if (!v.file) {
            return fail(fill_placeholder("Can't access help file %s.", v.fileName));
        }
    }
    // Read before anything is cleared, so a failure leaves the old rows and offsets matching each
    // other.
    auto topics = read_help_topics(*v.file);
    if (!topics) {
        return fail(topics.status().message());
    }
    v.offsets.clear();
    tk::list_clear(d, topics::kList);
    for (const HelpTopic& t : *topics) {
        v.offsets.push_back(t.offset);
        tk::list_add(d, topics::kList, t.title);
    }
    // The remembered topic may lie beyond the end of a file with fewer topics; then no row is
    // selected here.
    if (v.lastTopic >= 0 && v.lastTopic < static_cast<int>(v.offsets.size())) {
        tk::list_select(d, topics::kList, v.lastTopic);
    }
    tk::enable_dialog_control(d, topics::kHelp, tk::list_selected(d, topics::kList) >= 0);
    return true;
}

bool load_topic(tk::Dialog* d, long t) {
    Viewer& v = viewer();
    // Next and Previous pass t + 1 and t - 1 untested, so this range check is what stops them at
    // either end.
    if (!v.file || t < 0 || t >= static_cast<long>(v.offsets.size())) {
        return false;
    }
    // The topic is read whole before the dialog changes: one that cannot be
    // read leaves the dialog showing the topic it showed.
    auto text = read_help_topic(*v.file, v.offsets[static_cast<std::size_t>(t)]);
    if (!text) {
        tk::error_box("Can't access data in help file.");
        return false;
    }
    v.lastTopic = static_cast<int>(t);
    tk::list_clear(d, text::kList);
    tk::set_dialog_title(d, text->heading);
    for (const std::string& line : text->lines) {
        tk::list_add(d, text::kList, line);
    }
    // With 3 topics, Next is enabled on topics 0 and 1, and Previous on topics 1 and 2.
    tk::enable_dialog_control(d, text::kNext, t < static_cast<long>(v.offsets.size()) - 1);
    tk::enable_dialog_control(d, text::kPrevious, t > 0);
    return true;
}

// Takes a copy of the list, because the destroy event erases each dialog from v.texts and would
// upset a loop over that list itself.
void close_all(std::vector<tk::Dialog*> dialogs) {
    for (tk::Dialog* d : dialogs) {
        tk::close_dialog(d);
    }
}

bool text_handler(tk::Dialog* d, const tk::DialogEvent& e);
bool topics_handler(tk::Dialog* d, const tk::DialogEvent& e);

// Set by a dialog's created event, so that a dialog that closed itself
// while being created is told apart from one the toolkit could not make.
bool gCreatedRan = false;

void show_topics_dialog() {
    Viewer& v = viewer();
    if (v.topics != nullptr) {
        tk::bring_dialog_to_front(v.topics);
        return;
    }
    gCreatedRan = false;
    if (tk::run_modeless_dialog(topics::kId, topics_handler, -1) == nullptr && !gCreatedRan) {
        // Without a dialog there is no destroy event to close the file that help_open opened, so
        // it is closed here unless another help dialog still uses it.
        if (v.open.empty()) {
            close_help_file();
        }
        tk::error_box("Can't show help topics dialog.");
    }
}

void open_text_dialog(int topic) {
    gCreatedRan = false;
    if (tk::run_modeless_dialog(text::kId, text_handler, topic) == nullptr && !gCreatedRan) {
        tk::error_box("Can't show help text dialog.");
    }
}

void show_selected_topic(tk::Dialog* d) {
    Viewer& v = viewer();
    int selected = tk::list_selected(d, topics::kList);
    if (selected < 0) {
        return;
    }
    if (!v.freshWindow && !v.stack.empty()) {
        tk::Dialog* text = v.stack.back();
        // Must come before the event is sent, because the kShowTopicEvent case reads the topic
        // number from the app value.
        tk::set_dialog_app_value(text, selected);
        tk::DialogEvent show;
        show.type = kShowTopicEvent;
        tk::send_dialog_event(text, show);
        tk::bring_dialog_to_front(text);
    } else {
        open_text_dialog(selected);
    }
}

bool topics_handler(tk::Dialog* d, const tk::DialogEvent& e) {
    Viewer& v = viewer();
    switch (e.type) {
        case tk::kDialogCreated:
            gCreatedRan = true;
            if (!load_topics(d)) {
                return false;
            }
            // Registered only after the topics have loaded, so v.topics does not point to a dialog
            // that gave up while being created.
            v.open.push_back(d);
            v.topics = d;
            tk::set_checked(d, topics::kFreshWindow, v.freshWindow);
            break;
        case tk::kDialogDestroy:
            dialog_closed(d);
            if (v.topics == d) {
                v.topics = nullptr;
            }
            return false;
        case tk::kDialogControl:
            if (e.control.id == topics::kList) {
                tk::enable_dialog_control(d, topics::kHelp,
                                          tk::list_selected(d, topics::kList) >= 0);
                if (e.control.doubleClick) {
                    show_selected_topic(d);
                }
            } else if (e.control.id == topics::kHelp) {
                show_selected_topic(d);
            } else if (e.control.id == topics::kFreshWindow) {
                v.freshWindow = !v.freshWindow;
                tk::set_checked(d, topics::kFreshWindow, v.freshWindow);
            } else if (e.control.id == topics::kCancel) {
                // Cleared before the text dialogs close, so that their destroy events send no
                // refresh to a list that is itself about to go.
                v.topics = nullptr;
                close_all(v.texts);
                return false;
            }
            break;
        default:
            break;
    }
    // Choosing a topic above runs the handlers of other dialogs, so d is tested again before it is
    // touched. The box is hidden while no text dialog is open, since a choice then opens a new one
    // whatever its setting.
    if (tk::is_dialog(d)) {
        tk::show_dialog_control(d, topics::kFreshWindow, !v.texts.empty());
    }
    return true;
}

bool text_handler(tk::Dialog* d, const tk::DialogEvent& e) {
    Viewer& v = viewer();
    switch (e.type) {
        case tk::kDialogCreated:
            gCreatedRan = true;
            if (!load_topic(d, tk::dialog_app_value(d))) {
                return false;
            }
            // An eleventh dialog stays off the stack and is not reused for a chosen topic, but it
            // still counts in open and texts and closes with the others.
            if (v.stack.size() < kTextStackDepth) {
                v.stack.push_back(d);
            }
            v.open.push_back(d);
            v.texts.push_back(d);
            return true;
        case tk::kDialogActivated:
            if (std::find(v.stack.begin(), v.stack.end(), d) != v.stack.end()) {
                erase(v.stack, d);
                v.stack.push_back(d);
            }
            return true;
        case kShowTopicEvent:
            load_topic(d, tk::dialog_app_value(d));
            return true;
        case tk::kDialogDestroy: {
            erase(v.stack, d);
            // Comes before the refresh below, which hides the fresh-window box only if it finds
            // v.texts empty.
            erase(v.texts, d);
            dialog_closed(d);
            if (v.topics != nullptr) {
                tk::DialogEvent refresh;
                refresh.type = kRefreshEvent;
                tk::send_dialog_event(v.topics, refresh);
            }
            return false;
        }
        case tk::kDialogControl:
            break;
        default:
            return true;
    }
    long t = tk::dialog_app_value(d);
    switch (e.control.id) {
        case text::kTopics:
            show_topics_dialog();
            break;
        case text::kNext:
        case text::kPrevious: {
            long next = e.control.id == text::kNext ? t + 1 : t - 1;
            // The app value moves only after a successful load, so a failed step leaves it on the
            // topic being shown.
            if (load_topic(d, next)) {
                tk::set_dialog_app_value(d, next);
            }
            break;
        }
        case text::kCancel: {
            erase(v.stack, d);
            std::vector<tk::Dialog*> others = v.texts;
            // Cancel closes all help dialogs. This one is left out of the copy because it closes
            // through the false returned below.
            erase(others, d);
            close_all(others);
            if (v.topics != nullptr) {
                tk::close_dialog(v.topics);
            }
            return false;
        }
        default:
            break;
    }
    return true;
}

bool is_directory(const std::string& dir) {
    std::error_code ec;
    // The error_code overload makes a path that cannot be examined count as no directory and does
    // not throw.
    return !dir.empty() && std::filesystem::is_directory(dir, ec);
}

// Where the help file is looked for before the user is asked: the current
// (start-up) directory, the executable's directory and the installed data
// folder next to it.
std::vector<std::string> search_directories(const std::string& current) {
    // The order matters, as help_open takes the first directory in which the file opens.
    std::vector<std::string> dirs = {current};
    std::string program = tk::program_directory();
    if (!program.empty()) {
        dirs.push_back(program);
        // For a program in /opt/app/bin this gives /opt/app/share/quillon.
        dirs.push_back(
            (std::filesystem::path(program) / ".." / "share" / "quillon").lexically_normal());
    }
    return dirs;
}

}  // namespace

void help_open() {
    Viewer& v = viewer();
    if (!v.directoryKnown) {
        v.fileName = fill_placeholder("%s.hlp", kModuleName);
        v.fileType = load_string(msg::kHelpFileType);
    }
    // The search changes the current directory of the whole process, so each way out of this
    // function puts this one back.
    const std::string remembered = tk::current_directory();
    auto stop = [&] {
        tk::set_current_directory(remembered);
        // Forgets a directory the user picked, so the next call begins with the full search again.
        v.directoryKnown = false;
    };
    std::string candidate = shell().startupDirectory;
    tk::set_current_directory(candidate);

    const bool wasOpen = v.file != nullptr;
    int failures = 0;
    while (!v.file) {
        std::vector<std::string> dirs;
        if (!v.directoryKnown) {
            candidate = tk::current_directory();
            if (candidate.empty()) {
                tk::error_box("Can't get current directory.");
                stop();
                return;
            }
            dirs = search_directories(candidate);
        } else {
            if (!tk::set_current_directory(candidate)) {
                tk::error_box("Can't change to help directory.");
                stop();
                return;
            }
            // After the user has chosen, only that directory is tried; the search directories are
            // not mixed in again.
            dirs = {candidate};
        }
        for (const std::string& dir : dirs) {
            if ((v.file = open_file_source(in_dir(dir, v.fileName)))) {
                v.directory = dir;
                break;
            }
        }
        if (v.file) {
            break;
        }
        // The first failed round leads straight to the file dialog; from the second on, the user
        // is told first that the file could not be opened.
        if (++failures >= 2) {
            tk::error_box(fill_placeholder("Can't open \"%s\"", v.fileName));
        }
        tk::FileSpec spec;
        spec.dir = candidate;
        std::string prompt = fill_placeholder("Please locate \"%s.hlp\"", kModuleName);
        if (tk::open_file_dialog(spec, v.fileType, prompt) != tk::FileDialogResult::Ok) {
            stop();
            return;
        }
        if (!is_directory(spec.dir)) {
            tk::error_box(fill_placeholder("Illegal file name: %s", v.fileName));
            continue;
        }
        // Only the chosen directory counts: the file must bear the help
        // file's own name.
        v.directoryKnown = true;
        candidate = spec.dir;
    }

    // A file that was open already passed the check when it was opened.
    if (!wasOpen) {
        auto check = open_file_source(in_dir(v.directory, v.fileName));
        if (!check || !is_help_file(*check)) {
            // Also clears directoryKnown, so the next help_open does not go back to the directory
            // with the rejected file.
            close_help_file();
            tk::set_current_directory(remembered);
            return;
        }
    }
    tk::set_current_directory(remembered);
    show_topics_dialog();
}

std::vector<HelpDialogView> help_dialogs() {
    Viewer& v = viewer();
    std::vector<tk::Dialog*> all;
    if (v.topics != nullptr) {
        all.push_back(v.topics);
    }
    all.insert(all.end(), v.texts.begin(), v.texts.end());
    std::vector<HelpDialogView> out;
    for (tk::Dialog* d : all) {
        HelpDialogView view;
        view.title = tk::dialog_title(d);
        // The topics list number serves for text dialogs too, which the static_assert on the two
        // numbers guarantees.
        for (int i = 0, n = tk::list_count(d, topics::kList); i < n; ++i) {
            view.lines.push_back(tk::list_text(d, topics::kList, i));
        }
        out.push_back(std::move(view));
    }
    return out;
}

bool help_file_open() {
    return viewer().file != nullptr;
}

void help_reset() {
    Viewer& v = viewer();
    std::vector<tk::Dialog*> all = v.texts;
    if (v.topics != nullptr) {
        all.push_back(v.topics);
    }
    close_all(all);
    // Done after the closing, whose destroy events still work on the old lists. It also drops
    // lastTopic and freshWindow, which closing the file leaves alone.
    v = Viewer{};
}

std::string help_json() {
    std::string out = "[";
    bool first = true;
    for (const HelpDialogView& d : help_dialogs()) {
        out += first ? "{" : ",{";
        first = false;
        // Titles and lines are held in the display code page, so they are converted to UTF-8
        // before being quoted.
        out += "\"title\":" + json_string(display_to_utf8(d.title)) + ",\"lines\":[";
        for (std::size_t i = 0; i < d.lines.size(); ++i) {
            out += (i ? "," : "") + json_string(display_to_utf8(d.lines[i]));
        }
        out += "]}";
    }
    return out + "]";
}

}  // namespace quillon
