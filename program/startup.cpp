/*
 * Takes the program from its command line to its exit code. run_program deals first with all that
 * needs no window: errors, version, help, handing over to a running program, and loading a script.
 * Inside the application it connects the parts and then runs the event loop with the configuration
 * and hooks built here. startup_routine is one of those hooks and reaches the parts through
 * shell_parts(), so they must be installed before the loop starts.
 */
#include "program/startup.h"

#include <cstdio>
#include <string_view>

#include "indexview/list_font.h"
#include "program/instance_service.h"
#include "program/program_parts.h"
#include "program/settings.h"
#include "resources/resources.h"
#include "shell/core/command_line.h"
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
    c.appName = std::string(resource_string(msg::kAppName));
    c.menuBar = program_menu_bar();
    c.accelerators = program_accelerators();
    return c;
}

tk::AppHooks program_hooks() {
    tk::AppHooks h;
    h.application = [] {};
    h.startup = startup_routine;
    h.router = route_event;
    h.translateKey = translate_key;
    h.termination = [] {};
    // helpOpen is looked up when help is asked for, not when the hooks are built; while it is
    // unset the request does nothing.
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
    // At the desktop's text size, unless the user chose another list font.
    s.listFont = saved_list_font(read_settings_for_start());
    // Must come before the loop below, which changes the current directory to that of each VLX
    // file.
    tk::remember_startup_directory();
    s.startupDirectory = tk::current_directory();

    bool named = false;
    bool restore = false;
    // Any file counts as named, whatever its type. No file restores the session, one VLX file
    // opens just that book, and a VLX with a VLXP file opens the book and then restores the
    // session too.
    for (const tk::FileSpec& spec : tk::startup_files()) {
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
    // Comes after the session and the Book menu, which may still take the reading made for the
    // list font; let go earlier, the file would have to be read again.
    forget_settings_read_at_start();
    update_menu_states(true);
    return true;
}

int run_program(int argc, char** argv) {
    const CommandLine cl = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (!cl.error.empty()) {
        std::fprintf(stderr, "quillon: %s\nTry 'quillon --help'.\n", cl.error.c_str());
        return 2;
    }
    if (cl.version) {
        std::printf("quillon (Quillon) %s\n", QUILLON_VERSION);
        return 0;
    }
    if (cl.help) {
        std::fputs(kQuillonUsage, stdout);
        return 0;
    }
    // A value means the run was handed over and is its exit code. This comes before the script is
    // loaded, so a handed-over run never reads it here.
    if (std::optional<int> handed = hand_over_to_running_program(cl)) {
        return *handed;
    }
    const std::vector<std::string>& files = cl.files;
    const std::string& scriptFile = cl.script;
    std::vector<ScriptCommand> script;
    // Loaded before the application exists, so a script that cannot be read ends the run with 2
    // and no window.
    if (!scriptFile.empty()) {
        std::string error;
        if (!load_script(scriptFile, script, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }
    // The function refers to cl, files and script by reference; they stay alive because the exit
    // code is returned only after it has run.
    return tk::with_application(argc, argv, [&] {
        tk::register_dialogs(dialog_resources());
        // If the icon files cannot be set, the icon drawn in code takes their place, and if that
        // is absent too, the start goes on.
        if (!tk::set_application_icon_files(application_icon_files())) {
            if (auto icon = load_bitmap("appicon")) {
                tk::set_application_icon(*icon);
            }
        }
        install_program_parts();
        start_instance_service(cl);
        if (!scriptFile.empty()) {
            start_script_player(std::move(script));
        }
        return tk::run_application(program_config(), program_hooks(), files);
    });
}

}  // namespace quillon
