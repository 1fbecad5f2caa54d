#pragma once
// File specifications, the current directory, the command-line file list and
// the open-file dialog.

#include <optional>
#include <string>
#include <vector>

namespace quillon::tk {

struct FileSpec {
    std::string dir;   // the directory, as a path
    std::string type;  // "VLX", "VLXP", or the upper-cased extension
    std::string name;  // the file name without its directory
    std::string path() const;
};

// The type of a file name from its extension, case-blind: ".vlx" gives
// "VLX", ".vlxp" "VLXP", another extension its upper-case form, none "".
std::string file_type_of(const std::string& name);
// Splits a path into a FileSpec (a relative path is taken from `cwd`).
FileSpec file_spec_of(const std::string& path, const std::string& cwd);

std::string current_directory();
bool set_current_directory(const std::string& dir);
// The directory that was current when the toolkit remembered it.
void remember_startup_directory();
std::string startup_directory();
// The directory that holds the running program's executable.
std::string program_directory();
// The folder of the program's data (help file, demo book): the installed
// share/quillon beside the executable's bin folder when there is one, else
// the executable's own directory, as in the build tree.
std::string data_directory();

// The files named on the command line, in order.
std::vector<FileSpec> startup_files();
void set_startup_files(const std::vector<std::string>& args);

enum class FileDialogResult { Ok, Cancel, Error };
// Lets the user pick a file of `type` ("VLX" lists *.vlx) starting in
// `spec.dir`; on Ok `spec` holds the choice.
FileDialogResult open_file_dialog(FileSpec& spec, const std::string& type,
                                  const std::string& prompt);
// The seam: the next open-file dialog answers `path`, or is cancelled when
// `path` is none, without being shown. Answers queue in order.
void answer_next_file_dialog(std::optional<std::string> path);

}  // namespace quillon::tk
