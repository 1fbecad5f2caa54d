/*
 * Reads a script of one command per line and plays it as key, mouse, menu and dialog input to the
 * running program. load_script has parse_script_line check every line before anything plays, and
 * run relies on those checks when it reads arguments and converts numbers. start_script_player
 * sets off play_next, which takes one command at a time, schedules its own next call and quits the
 * program when the list is used up. Other parts register window finders and dump fields here, and
 * a single Player holds the position, the box messages and the beep count.
 */
#include "shell/script.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "shell/router.h"
#include "toolkit/app.h"
#include "toolkit/automation.h"
#include "toolkit/dialog.h"
#include "toolkit/files.h"
#include "toolkit/keys.h"
#include "toolkit/menu.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

std::vector<std::string> split_words(const std::string& s) {
    std::vector<std::string> words;
    std::istringstream in(s);
    std::string w;
    while (in >> w) {
        words.push_back(w);
    }
    return words;
}

// Accepts an optional minus sign and digits; an empty word, a lone "-" and a plus sign fail. The
// limit of nine characters, sign included, keeps std::stoi within a 32-bit int: 999999999 passes
// and 1000000000 does not.
bool is_int(const std::string& s) {
    if (s.empty()) {
        return false;
    }
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) {
        return false;
    }
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') {
            return false;
        }
    }
    return s.size() < 10;
}

// Checks the form of the name only; whether such a window exists is found out when the command
// plays.
bool is_target(const std::string& s) {
    if (s == "main" || s == "focus" || s == "dialog" || s == "progress") {
        return true;
    }
    auto colon = s.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    std::string prefix = s.substr(0, colon);
    std::string slot = s.substr(colon + 1);
    // is_int has to come before std::stoi, which would throw on an empty or non-numeric slot.
    // Slots run from 0 to 15, so "list:15" passes and "list:16" fails.
    return (prefix == "index" || prefix == "field" || prefix == "list" || prefix == "entry") &&
           is_int(slot) && std::stoi(slot) >= 0 && std::stoi(slot) < 16;
}

bool only_flags(const std::vector<std::string>& words, std::size_t from,
                const std::set<std::string>& allowed) {
    // With no words from that position on, the loop does not run and the answer is true, which
    // makes the flags optional.
    for (std::size_t i = from; i < words.size(); ++i) {
        if (allowed.count(words[i]) == 0) {
            return false;
        }
    }
    return true;
}

// Commands whose argument is the rest of the line.
const std::set<std::string> kTextCommands = {"type", "dialog", "dialog-check", "answer-file"};

}  // namespace

bool parse_script_line(const std::string& raw, int line, ScriptCommand& out, std::string& error) {
    out = ScriptCommand{};
    out.line = line;
    std::string text = raw;
    // std::getline leaves the carriage return of a CRLF line ending in place, and it would
    // otherwise become part of the last argument.
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    std::size_t start = text.find_first_not_of(" \t");
    // A blank line or a comment counts as success with an empty name, and load_script uses that to
    // leave it out.
    if (start == std::string::npos || text[start] == '#') {
        return true;
    }
    std::size_t end = text.find_first_of(" \t", start);
    std::string name =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Exactly one separator is dropped. Further blanks belong to the argument, so "type" followed
    // by two spaces and "a" types a space and then "a".
    std::string rest = end == std::string::npos ? std::string() : text.substr(end + 1);
    out.name = name;
    auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    if (kTextCommands.count(name) != 0) {
        // The text of type is kept exactly, blanks included, and may be empty. The other text
        // commands are trimmed at both ends and need something left over.
        if (name != "type") {
            std::size_t a = rest.find_first_not_of(" \t");
            std::size_t b = rest.find_last_not_of(" \t");
            rest = a == std::string::npos ? std::string() : rest.substr(a, b - a + 1);
            if (rest.empty()) {
                return fail(name + " needs an argument");
            }
        }
        out.args = {rest};
        return true;
    }
    std::vector<std::string> w = split_words(rest);
    // `button T CAPTION`: the caption is the rest after the target.
    if (name == "button") {
        if (w.size() < 2 || !is_target(w[0])) {
            return fail("button needs a target and a caption");
        }
        // The caption is cut from the raw rest of the line, not joined from words, so blanks
        // inside it survive: "index:0 Go  Now" gives the caption "Go  Now".
        std::size_t at = rest.find(w[0]) + w[0].size();
        std::string caption = rest.substr(at);
        // Two words were required above, so there is a character that is not blank and the search
        // cannot fail.
        caption = caption.substr(caption.find_first_not_of(" \t"));
        caption = caption.substr(0, caption.find_last_not_of(" \t") + 1);
        out.args = {w[0], caption};
        return true;
    }
    out.args = w;
    if (name == "key") {
        // A single visible ASCII character passes even if it has no key name, because run can type
        // it as text. Longer names must be known to the toolkit.
        bool printable = !w.empty() && w[0].size() == 1 && w[0][0] > 0x20 && w[0][0] < 0x7F;
        if (w.empty() || (!printable && tk::virtual_key_of_name(w[0]) == 0) ||
            !only_flags(w, 1, {"shift", "ctrl", "alt"})) {
            return fail("key needs a key name and optional shift, ctrl, alt");
        }
    } else if (name == "menu") {
        if (w.size() != 1 || !is_int(w[0])) {
            return fail("menu needs a command number");
        }
    } else if (name == "click") {
        if (w.size() < 3 || !is_target(w[0]) || !is_int(w[1]) || !is_int(w[2]) ||
            !only_flags(w, 3, {"shift", "ctrl"})) {
            return fail("click needs a target, x, y and optional shift, ctrl");
        }
    } else if (name == "dblclick" || name == "press" || name == "move" || name == "release") {
        if (w.size() != 3 || !is_target(w[0]) || !is_int(w[1]) || !is_int(w[2])) {
            return fail(name + " needs a target, x and y");
        }
    } else if (name == "dialog-select" || name == "dialog-double") {
        if (w.size() != 1 || !is_int(w[0])) {
            return fail(name + " needs a row number");
        }
    } else if (name == "resize") {
        if (w.size() != 3 || !is_target(w[0]) || !is_int(w[1]) || !is_int(w[2])) {
            return fail("resize needs a target, width and height");
        }
    } else if (name == "scroll") {
        // The order of the tests matters: the word count guards the indexing, and is_int guards
        // std::stoi.
        if (w.size() < 2 || w.size() > 3 || !is_target(w[0]) || !is_int(w[1]) ||
            std::stoi(w[1]) < 1 || std::stoi(w[1]) > 6 || (w.size() == 3 && !is_int(w[2]))) {
            return fail("scroll needs a target, an action 1 to 6 and an optional position");
        }
    } else if (name == "wait") {
        if (w.size() != 1 || !is_int(w[0]) || std::stoi(w[0]) < 0) {
            return fail("wait needs milliseconds");
        }
    } else if (name == "wait-file") {
        if (w.empty() || w.size() > 2 ||
            (w.size() == 2 && (!is_int(w[1]) || std::stoi(w[1]) < 0))) {
            return fail("wait-file needs a file and optional milliseconds");
        }
    } else if (name == "shot") {
        if (w.size() != 2 || !is_target(w[0])) {
            return fail("shot needs a target and a file");
        }
    } else if (name == "quit" || name == "dump") {
        if (!w.empty()) {
            return fail(name + " takes no arguments");
        }
    } else {
        return fail("unknown command \"" + name + "\"");
    }
    return true;
}

bool load_script(const std::string& file, std::vector<ScriptCommand>& out, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read script " + file;
        return false;
    }
    std::string text;
    int line = 0;
    // The list is cleared only once the file is open. After a bad line it holds the commands
    // before that line, so the caller must go by the return value.
    out.clear();
    while (std::getline(in, text)) {
        ++line;
        ScriptCommand c;
        std::string why;
        if (!parse_script_line(text, line, c, why)) {
            // Blank lines and comments are counted too, so the number matches the file, as in
            // "demo.txt:3: menu needs a command number".
            error = file + ":" + std::to_string(line) + ": " + why;
            return false;
        }
        if (!c.name.empty()) {
            out.push_back(std::move(c));
        }
    }
    return true;
}

// --- targets ---------------------------------------------------------------------------

namespace {

std::map<std::string, std::function<tk::Win(int)>>& targets() {
    // Built on first use, so a part can register at any time without depending on the order in
    // which globals are set up.
    static std::map<std::string, std::function<tk::Win(int)>> t;
    return t;
}

std::vector<std::pair<std::string, std::function<std::string()>>>& dump_fields() {
    static std::vector<std::pair<std::string, std::function<std::string()>>> f;
    return f;
}

}  // namespace

void register_script_target(const std::string& prefix, std::function<tk::Win(int)> find) {
    // A second finder for the same prefix replaces the first.
    targets()[prefix] = std::move(find);
}

void register_dump_field(const std::string& key, std::function<std::string()> json) {
    for (auto& [name, field] : dump_fields()) {
        if (name == key) {
            // A known key keeps its place in the list and only its function changes; a new key
            // goes to the end.
            field = std::move(json);
            return;
        }
    }
    dump_fields().emplace_back(key, std::move(json));
}

tk::Win resolve_target(const std::string& name) {
    if (name == "main") {
        return tk::main_window();
    }
    if (name == "focus") {
        return tk::focus_window();
    }
    auto colon = name.find(':');
    std::string prefix = name.substr(0, colon);
    // "index:3" gives the prefix "index" and slot 3. A name without a colon, such as "progress",
    // is its own prefix and gets slot -1.
    int slot = colon == std::string::npos ? -1 : std::atoi(name.c_str() + colon + 1);
    auto it = targets().find(prefix);
    if (it == targets().end() || !it->second) {
        return nullptr;
    }
    tk::Win w = it->second(slot);
    // A finder may still return a window that has been destroyed, so the result is checked before
    // it is handed out.
    return tk::is_window(w) ? w : nullptr;
}

// The reverse of resolve_target: asks the registered finders, in alphabetical order of prefix,
// until one returns w. The result is empty when w is null or none of them knows it.
std::string target_name(tk::Win w) {
    if (w == nullptr) {
        return {};
    }
    if (w == tk::main_window()) {
        return "main";
    }
    for (const auto& [prefix, find] : targets()) {
        // The progress finder takes no slot, so it is asked once and its name is given without a
        // number.
        if (prefix == "progress") {
            if (find(-1) == w) {
                return prefix;
            }
            continue;
        }
        // Covers the same 16 slots that is_target accepts, so a name made here can be used in a
        // script.
        for (int slot = 0; slot < 16; ++slot) {
            if (find(slot) == w) {
                return prefix + ":" + std::to_string(slot);
            }
        }
    }
    return {};
}

// --- the player --------------------------------------------------------------------------

namespace {

struct Player {
    std::vector<ScriptCommand> commands;
    // Index of the command to play next; equal to the size of commands when the script is
    // finished.
    std::size_t next = 0;
    struct Message {
        tk::BoxKind kind;
        std::string text;
    };
    // Boxes shown since the last take_script_messages call, in the order they appeared.
    std::vector<Message> messages;
    // The toolkit's running beep count as it stood at the last take_script_beeps call.
    int beepsAtDump = 0;
};

Player& player() {
    static Player p;
    return p;
}

// Reports a command that could not be carried out. The script goes on with the next one.
void complain(const ScriptCommand& c, const std::string& why) {
    std::fprintf(stderr, "script line %d: %s: %s\n", c.line, c.name.c_str(), why.c_str());
}

bool has_word(const std::vector<std::string>& w, std::size_t from, const char* word) {
    for (std::size_t i = from; i < w.size(); ++i) {
        if (w[i] == word) {
            return true;
        }
    }
    return false;
}

// Expects a command that parse_script_line has accepted: arguments are indexed and converted here
// without another check.
void run(const ScriptCommand& c) {
    const auto& a = c.args;
    if (c.name == "key") {
        int vk = tk::virtual_key_of_name(a[0]);
        bool shift = has_word(a, 1, "shift");
        // A capital letter brings its own Shift, so "key A" is sent like "key A shift". A single
        // character without a virtual key is typed as text instead.
        if (a[0].size() == 1 && (vk == 0 || (a[0][0] >= 'A' && a[0][0] <= 'Z'))) {
            shift = shift || (a[0][0] >= 'A' && a[0][0] <= 'Z');
            if (vk == 0) {
                tk::type_text(a[0]);  // a punctuation character
                return;
            }
        }
        tk::send_key(vk, shift, has_word(a, 1, "ctrl"), has_word(a, 1, "alt"));
    } else if (c.name == "type") {
        tk::type_text(a[0]);
    } else if (c.name == "menu") {
        if (!tk::choose_menu_command(std::stoi(a[0]))) {
            complain(c, "no such enabled menu item");
        }
    } else if (c.name == "click" || c.name == "dblclick" || c.name == "press" || c.name == "move" ||
               c.name == "release") {
        tk::Win w = resolve_target(a[0]);
        if (w == nullptr) {
            complain(c, "no such target " + a[0]);
            return;
        }
        tk::MouseAction action = c.name == "click"      ? tk::MouseAction::Click
                                 : c.name == "dblclick" ? tk::MouseAction::DoubleClick
                                 : c.name == "press"    ? tk::MouseAction::Press
                                 : c.name == "move"     ? tk::MouseAction::Move
                                                        : tk::MouseAction::Release;
        // Only click can carry words after the coordinates; for the other mouse commands the
        // parser allows exactly three, so both flags are false.
        tk::send_mouse(w, action, std::stoi(a[1]), std::stoi(a[2]), has_word(a, 3, "shift"),
                       has_word(a, 3, "ctrl"));
    } else if (c.name == "button") {
        tk::Win w = resolve_target(a[0]);
        if (w == nullptr || !tk::push_button(w, a[1])) {
            complain(c, "no button \"" + a[1] + "\" in " + a[0]);
        }
    } else if (c.name == "dialog") {
        if (!tk::dialog_push(a[0])) {
            complain(c, "no dialog with a button \"" + a[0] + "\"");
        }
    } else if (c.name == "dialog-select" || c.name == "dialog-double") {
        if (!tk::dialog_select(std::stoi(a[0]), c.name == "dialog-double")) {
            complain(c, "no dialog list with that row");
        }
    } else if (c.name == "dialog-check") {
        if (!tk::dialog_check(a[0])) {
            complain(c, "no dialog with a check box \"" + a[0] + "\"");
        }
    } else if (c.name == "answer-file") {
        // The word cancel is reserved and passes no file name to the dialog; other text is taken
        // as the file name.
        if (a[0] == "cancel") {
            tk::answer_next_file_dialog(std::nullopt);
        } else {
            tk::answer_next_file_dialog(a[0]);
        }
    } else if (c.name == "resize") {
        tk::Win w = resolve_target(a[0]);
        if (w == nullptr || !tk::resize_client(w, std::stoi(a[1]), std::stoi(a[2]))) {
            complain(c, "no such target " + a[0]);
        }
    } else if (c.name == "scroll") {
        tk::Win w = resolve_target(a[0]);
        if (w == nullptr) {
            complain(c, "no such target " + a[0]);
            return;
        }
        tk::send_scroll(w, true, std::stoi(a[1]), a.size() > 2 ? std::stoi(a[2]) : 0);
    } else if (c.name == "quit") {
        tk::quit_from_any_box();
    } else if (c.name == "shot") {
        // An open dialog has a shot function of its own, so this one target does not go through
        // resolve_target.
        bool ok = a[0] == "dialog" ? tk::save_dialog_shot(a[1]) : false;
        if (a[0] != "dialog") {
            tk::Win w = resolve_target(a[0]);
            ok = w != nullptr && tk::save_shot(w, a[1]);
        }
        if (!ok) {
            complain(c, "cannot take a shot of " + a[0]);
        }
    } else if (c.name == "dump") {
        std::string line = dump_json();
        std::fprintf(stdout, "%s\n", line.c_str());
        // Flushed at once so that a program reading the output through a pipe gets the line while
        // this one keeps running.
        std::fflush(stdout);
    }
}

void play_next();

// Plays on once `file` exists or `ms` have passed: a test that gives input
// from outside the program (through the X server) says when it is done.
void wait_for_file(const std::string& file, std::chrono::steady_clock::time_point deadline) {
    // With an error code the file test does not throw; a path that cannot be examined counts as
    // not there yet, and the deadline ends the wait.
    std::error_code ec;
    if (std::filesystem::exists(file, ec) || std::chrono::steady_clock::now() >= deadline) {
        play_next();
        return;
    }
    // Looks again after 20 ms by timer instead of sleeping, so the program keeps handling events.
    // The deadline is a fixed point in time, so repeated looks do not extend it.
    tk::schedule(20, [file, deadline] { wait_for_file(file, deadline); });
}

void play_next() {
    Player& p = player();
    // The end of the script quits the program even without a quit command.
    if (p.next >= p.commands.size()) {
        tk::quit_from_any_box();
        return;
    }
    // Copied, and next moved on, before the command runs: run may open a modal loop in which
    // play_next is entered again, and that call must find the following command.
    const ScriptCommand c = p.commands[p.next++];
    if (c.name == "wait-file") {
        // Waits at most 30000 ms when the line names no limit. The return below skips the
        // scheduling because wait_for_file calls play_next itself.
        int ms = c.args.size() > 1 ? std::stoi(c.args[1]) : 30000;
        wait_for_file(c.args[0], std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
        return;
    }
    // The next command is scheduled before this one runs, with a timer of its
    // own, so that it plays inside any modal loop this command opens.
    int delay = c.name == "wait" ? std::stoi(c.args[0]) : 0;
    tk::schedule(delay, play_next);
    // For wait, the delay of the timer is the whole effect: "wait 500" just puts the next command
    // off by 500 ms.
    if (c.name != "wait") {
        run(c);
    }
}

}  // namespace

void start_script_player(std::vector<ScriptCommand> commands) {
    Player& p = player();
    // Replaces an earlier script and starts from its first command; messages already collected
    // stay.
    p.commands = std::move(commands);
    p.next = 0;
    tk::DialogObserver observer;
    observer.shown = [](tk::BoxKind kind, const std::string& text) {
        player().messages.push_back({kind, text});
        if (kind == tk::BoxKind::Fatal) {
            std::fprintf(stderr, "fatal: %s\n", text.c_str());
        }
    };
    // Installed before the first command is scheduled, so that boxes opened by that command are
    // recorded too.
    tk::set_dialog_observer(observer);
    tk::schedule(0, play_next);
}

std::vector<std::pair<int, std::string>> take_script_messages() {
    std::vector<std::pair<int, std::string>> out;
    for (auto& m : player().messages) {
        // The box kind is passed on as its enum number, which spares callers the toolkit type.
        out.emplace_back(static_cast<int>(m.kind), m.text);
    }
    // Emptied after copying, so each message is handed out once.
    player().messages.clear();
    return out;
}

int take_script_beeps() {
    int now = tk::beep_count();
    // The toolkit's count only needs to be compared with the last one: if it stood at 12 and is
    // now 15, the result is 3. The first call counts from 0.
    int n = now - player().beepsAtDump;
    player().beepsAtDump = now;
    return n;
}

const std::vector<std::pair<std::string, std::function<std::string()>>>& script_dump_fields() {
    return dump_fields();
}

}  // namespace quillon
