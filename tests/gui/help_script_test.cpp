// The help viewer and the settings path as the script mode's dump shows
// them, run as the real program, which finds VELRD.hlp next to itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "program_run.h"

namespace {

namespace fs = std::filesystem;

std::string run(const fs::path& dir, const std::string& script) {
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program starts.
    std::ofstream(dir / "script.txt") << script;
    std::string cmd = "cd " + dir.string() + " && QUILLON_CONFIG_DIR=" + dir.string() +
                      " QT_QPA_PLATFORM=offscreen " QUILLON_BINARY_DIR "/quillon --script " +
                      (dir / "script.txt").string() + " 2>/dev/null";
    // Only standard output comes back; the exit code is dropped, so a failed start shows up as
    // missing dump lines.
    return quillon::testing::run_command(cmd).out;
}

TEST(HelpScript, DumpShowsTheSettingsPathAndTheHelpDialogs) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("quillon-help-script-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string out = run(dir,
                          "dump\n"
                          "key F1\n"
                          "dialog-select 0\n"
                          "dialog &Help\n"
                          "dump\n"
                          "dialog Cancel\n"
                          "dump\n");
    fs::remove_all(dir);
    std::vector<std::string> lines;
    // Text after the last newline is dropped: "a\nb\nc" gives "a" and "b".
    for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(out.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), 3u) << out;
    EXPECT_NE(lines[0].find("\"settings\":\"" + (dir / "velmor.ini").string() + "\""),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("\"help\":[]"), std::string::npos);
    EXPECT_NE(lines[1].find("\"help\":[{\"title\":\"Help Topics\",\"lines\":["), std::string::npos)
        << lines[1];
    // This text can only match where one dialog's lines end and another dialog follows, so it
    // shows that the topic's dialog is listed after Help Topics.
    EXPECT_NE(lines[1].find("]},{\"title\":"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\"help\":[]"), std::string::npos) << lines[2];
}

}  // namespace
