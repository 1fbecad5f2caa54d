/*
 * Takes the program from its command line to the running event loop. The arguments are read and
 * any script is loaded before Qt starts; then the parts are installed and the toolkit gets the
 * configuration and hooks. Its startup hook opens the named books and may restore the session
 * through those parts, so they must be installed before the loop runs.
 */
#include "shell/startup.h"

#include <QApplication>

#include <cstdio>
#include <string_view>

#include "resources/resources.h"
#include "shell/program_parts.h"
#include "shell/router.h"
#include "shell/script.h"
#include "shell/shell_state.h"
#include "toolkit/dialog.h"
#include "toolkit/files.h"
#include "toolkit/print.h"

namespace quillon {

tk::AppConfig program_config() {
    tk::AppConfig c;
    c.title = "Velmor Orvane";
    c.appName = std::string(resource_string(9011));
    c.menuBar = menu_bar_9001();
    c.accelerators = accelerators_9001();
    return c;
}

tk::AppHooks program_hooks() {
    tk::AppHooks h;
    h.application = [] {};
    h.startup = startup_routine;
    h.router = route_event;
    h.translateKey = translate_key;
    h.termination = [] {};
    // The entry point is looked up at each call, so one installed or replaced later is used; while
    // it is empty, a help request does nothing.
    h.help = [] {
        if (shell_parts().helpOpen) {
            shell_parts().helpOpen();
        }
    };
    return h;
}

bool startup_routine() {
    ShellState& s = shell();
    ShellParts& parts = shell_parts();
    tk::set_main_title("Velmor Orvane");
    for (auto& b : s.books) {
        b.reset();
    }
    s.listFont = tk::default_font();
    s.listFont.options |= tk::kFixedPitch;
    s.listFont.family = tk::kFamilyRoman;
    s.listFont.pointSize = 10;
    // The directory must be noted before any book opens, because the loop below changes the
    // current one.
    tk::remember_startup_directory();
    s.startupDirectory = tk::current_directory();

    bool named = false;
    bool restore = false;
    for (const tk::FileSpec& spec : tk::startup_files()) {
        // A file of any type counts as named and so holds back the automatic restore, which a VLXP
        // file turns on again. One VLX file opens just that book; with a VLXP file as well, the
        // session follows after the loop.
        named = true;
        if (spec.type == "VLX") {
            tk::set_current_directory(spec.dir);
            if (parts.openBookFile) {
                parts.openBookFile(spec);
            }
        } else if (spec.type == "VLXP") {
            restore = true;
        }
    }
    s.printRecord = tk::default_print_record();
    if ((!named || restore) && parts.restoreSession) {
        parts.restoreSession();
    }
    if (parts.buildBookMenu) {
        parts.buildBookMenu();
    }
    update_menu_states(true);
    return true;
}

int run_program(int argc, char** argv) {
    // A separate first pass lets --version or --help win anywhere on the line, before a script is
    // read or Qt starts.
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--version") {
            std::printf("quillon (Quillon) %s\n", QUILLON_VERSION);
            return 0;
        }
        if (a == "--help" || a == "-h") {
            std::printf(
                "Usage: quillon [BOOK.vlx ...] [SESSION.vlxp]\n"
                "       quillon --script FILE [BOOK.vlx ...]\n"
                "Opens the dictionary books named, or, with none or a session file,\n"
                "the books of the last session.\n\n"
                "  --script FILE  play a script of user input (docs/script-mode.md)\n"
                "  --version      print the version and exit\n");
            return 0;
        }
    }
    std::vector<std::string> files;
    std::string scriptFile;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // The first --script with a word after it is taken; a trailing or second one falls through
        // to the file list.
        if (a == "--script" && i + 1 < argc && scriptFile.empty()) {
            scriptFile = argv[++i];
        } else {
            files.emplace_back(a);
        }
    }
    std::vector<ScriptCommand> script;
    if (!scriptFile.empty()) {
        std::string error;
        if (!load_script(scriptFile, script, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }
    QApplication app(argc, argv);
    tk::register_dialogs(dialog_resources());
    if (!tk::set_application_icon_files(application_icon_files())) {
        if (auto icon = load_bitmap("appicon")) {
            tk::set_application_icon(*icon);
        }
    }
    install_program_parts();
    if (!scriptFile.empty()) {
        start_script_player(std::move(script));
    }
    return tk::run_application(program_config(), program_hooks(), files);
}

}  // namespace quillon
