/*
 * Turns path strings into FileSpec values, finds the program's directories and runs the open-file
 * dialog. Command-line arguments and dialog choices both go through file_spec_of, which resolves
 * them against the process's current directory. Startup arguments are kept raw and resolved at
 * each startup_files call, so set_current_directory in between changes what relative ones mean.
 */
#include "toolkit/files.h"

#include <QCoreApplication>
#include <QFileDialog>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>

#include "toolkit/internal.h"

namespace quillon::tk {

namespace {
std::string gStartupDir;
std::vector<std::string> gStartupArgs;
// An entry without a value stands for a cancelled dialog; each entry serves one dialog.
std::deque<std::optional<std::string>> gFileAnswers;
}  // namespace

std::string FileSpec::path() const {
    if (dir.empty()) {
        return name;
    }
    return (std::filesystem::path(dir) / name).string();
}

// Only the last extension counts: "a.tar.gz" gives "GZ". A trailing dot or a name that merely
// begins with a dot gives "".
std::string file_type_of(const std::string& name) {
    std::string ext = std::filesystem::path(name).extension().string();
    if (ext.size() < 2) {
        return {};
    }
    std::string type = ext.substr(1);
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return type;
}

// From cwd "/a/c", "../b/x.vlx" becomes "/a/b/x.vlx": dir "/a/b", name "x.vlx", type "VLX". The
// ".." is removed in the text alone, without consulting the disk.
FileSpec file_spec_of(const std::string& path, const std::string& cwd) {
    std::filesystem::path p(path);
    if (p.is_relative() && !cwd.empty()) {
        p = std::filesystem::path(cwd) / p;
    }
    p = p.lexically_normal();
    FileSpec spec;
    spec.dir = p.parent_path().string();
    spec.name = p.filename().string();
    spec.type = file_type_of(spec.name);
    return spec;
}

std::string current_directory() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.string();
}

bool set_current_directory(const std::string& dir) {
    std::error_code ec;
    std::filesystem::current_path(dir, ec);
    return !ec;
}

void remember_startup_directory() {
    gStartupDir = current_directory();
}
std::string startup_directory() {
    return gStartupDir;
}

std::string program_directory() {
    return QCoreApplication::applicationDirPath().toStdString();
}

std::string data_directory() {
    std::string program = program_directory();
    // Without this test an empty program path would make the lookup below relative to the current
    // directory.
    if (program.empty()) {
        return program;
    }
    std::error_code ec;
    auto installed =
        (std::filesystem::path(program) / ".." / "share" / "quillon").lexically_normal();
    // With the error code passed, a failed lookup counts as "not a directory" and falls through to
    // the program's own directory.
    if (std::filesystem::is_directory(installed, ec)) {
        return installed.string();
    }
    return program;
}

void set_startup_files(const std::vector<std::string>& args) {
    gStartupArgs = args;
}

std::vector<FileSpec> startup_files() {
    std::vector<FileSpec> out;
    std::string cwd = current_directory();
    for (const std::string& a : gStartupArgs) {
        out.push_back(file_spec_of(a, cwd));
    }
    return out;
}

void answer_next_file_dialog(std::optional<std::string> path) {
    gFileAnswers.push_back(std::move(path));
}

// Queued answers are taken first, even once quitting has been requested; after that request no
// dialog is shown and the result is Cancel. On Cancel `spec` keeps its old contents.
FileDialogResult open_file_dialog(FileSpec& spec, const std::string& type,
                                  const std::string& prompt) {
    std::optional<std::string> chosen;
    if (!gFileAnswers.empty()) {
        chosen = gFileAnswers.front();
        gFileAnswers.pop_front();
    } else if (!quit_requested()) {
        ToolkitState& s = state();
        std::string lower = type;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        QString filter = QStringLiteral("%1 files (*.%2)")
                             .arg(QString::fromStdString(type), QString::fromStdString(lower));
        QString dir = QString::fromStdString(spec.dir.empty() ? current_directory() : spec.dir);
        QString file = QFileDialog::getOpenFileName(s.mainWindow, to_qt(prompt), dir, filter,
                                                    nullptr, QFileDialog::DontUseNativeDialog);
        reactivate_main_window();
        if (!file.isEmpty()) {
            chosen = file.toStdString();
        }
    }
    if (!chosen) {
        return FileDialogResult::Cancel;
    }
    spec = file_spec_of(*chosen, current_directory());
    return FileDialogResult::Ok;
}

}  // namespace quillon::tk
