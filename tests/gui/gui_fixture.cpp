/*
 * Runs the program's toolkit inside the test process and turns what its windows receive into text
 * that tests can compare. A probe's handlers find it through the state pointer in its record, then
 * write to its own log and to one shared sequence, which keeps the order across windows.
 * open_program has to run before the first test, because SetUp already raises the main window.
 * SetUp and TearDown both reset the shell state, so tests do not inherit it from each other.
 */
#include "gui_fixture.h"

#include <QApplication>
#include <QElapsedTimer>

#include "program/startup.h"
#include "resources/resources.h"
#include "shell/router.h"
#include "shell/shell_state.h"
#include "toolkit/app.h"
#include "toolkit/dialog.h"
#include "toolkit/text_field.h"
#include "toolkit/window.h"

namespace quillon::testing {

void open_program() {
    tk::register_dialogs(dialog_resources());
    tk::open_application(program_config(), program_hooks(), {});
    // The handler only raises a flag, so a test can see that the program asked to end while the
    // process runs on.
    tk::set_end_program_handler([](int) { ended() = true; });
    pump();
}

// Even with ms at 0 events are processed twice: once in the loop body, and once after it for
// events posted during the last pass.
void pump(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } while (t.elapsed() < ms);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {

// The state must be a Probe, which make_document and make_child ensure by setting record.state.
void note(void* state, const std::string& entry) {
    auto* p = static_cast<Probe*>(state);
    p->log.push_back(entry);
    sequence().push_back(p->name + ": " + entry);
}

void fill_logging_slots(WindowRecord& r) {
    r.mouse = [](tk::Win, int type, int v, int h, bool shift, bool, int, void* s) {
        note(s, "mouse " + std::to_string(type) + " " + std::to_string(v) + "," +
                    std::to_string(h) + (shift ? " shift" : ""));
    };
    r.character = [](tk::Win, int key, bool shift, bool control, void* s) {
        note(s, "char " + std::to_string(key) + (shift ? " shift" : "") + (control ? " ctrl" : ""));
    };
    r.update = [](tk::Win, void* s) { note(s, "update"); };
    r.focus = [](tk::Win, bool gained, void* s) {
        note(s, gained ? "focus gained" : "focus lost");
    };
    r.scroll = [](tk::Win, int type, int action, int pos, void* s) {
        note(s, "scroll " + std::to_string(type) + " " + std::to_string(action) + " " +
                    std::to_string(pos));
    };
    r.font = [](tk::Win, const tk::FontDesc& f, int change, void* s) {
        note(s, "font " + std::to_string(f.style) + " " + std::to_string(change));
    };
    r.close = [](tk::Win, void* s) -> short {
        note(s, "close");
        return static_cast<Probe*>(s)->closeResult;
    };
    r.destroy = [](tk::Win, void* s) { note(s, "destroy"); };
    r.control = [](tk::Win, int id, const tk::ControlData&, void* s) {
        note(s, "control " + std::to_string(id));
    };
}

}  // namespace

bool& ended() {
    static bool e = false;
    return e;
}

std::vector<std::string>& sequence() {
    static std::vector<std::string> s;
    return s;
}

void GuiTest::SetUp() {
    sequence().clear();
    ended() = false;
    reset_shell();
    shell_parts() = ShellParts{};
    tk::set_dialog_observer({});
    tk::bring_to_front(tk::main_window());
    pump();
}

void GuiTest::TearDown() {
    // All records are detached before the first window is destroyed, since they live inside the
    // probes freed below.
    for (auto& p : probes) {
        if (tk::is_window(p->win)) {
            tk::set_app_value(p->win, nullptr);
        }
    }
    for (auto& p : probes) {
        if (tk::is_window(p->win) && tk::parent(p->win) == nullptr) {
            tk::destroy_window(p->win);
        }
    }
    // Events left over from the destruction run here, while the probes still exist.
    pump();
    probes.clear();
    reset_shell();
    shell_parts() = ShellParts{};
    tk::set_dialog_observer({});
}

Probe& GuiTest::make_document(short kind, const std::string& title) {
    auto p = std::make_unique<Probe>();
    p->name = title;
    tk::WindowStyle style;
    style.vscroll = true;
    p->win = tk::create_document_window(tk::Rect{10, 10, 210, 310}, title, style);
    p->record.kind = kind;
    fill_logging_slots(p->record);
    // The probe sits on the heap behind a unique_ptr, so this pointer, the record's address and
    // the returned reference stay valid when the vector grows.
    p->record.state = p.get();
    tk::set_app_value(p->win, &p->record);
    probes.push_back(std::move(p));
    return *probes.back();
}

Probe& GuiTest::make_child(Probe& parent, short kind, const std::string& name) {
    auto p = std::make_unique<Probe>();
    p->name = name;
    p->win = tk::create_child_window(parent.win, tk::Rect{20, 10, 60, 200}, tk::WindowStyle{});
    p->record.kind = kind;
    fill_logging_slots(p->record);
    p->record.state = p.get();
    tk::set_app_value(p->win, &p->record);
    probes.push_back(std::move(p));
    return *probes.back();
}

}  // namespace quillon::testing
