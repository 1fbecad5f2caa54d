// What the script mode's dump says about entry windows, with the program run
// in its own process: a headword chosen by Enter, the keyboard moving the
// selection, Find Selection from the menu, and Close hiding the window.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "book_files.h"
#include "program_run.h"

namespace quillon::testing {
namespace {

// Runs the program in `dir`, which also serves as its config directory, so `book` can be a bare
// file name and settings saved elsewhere play no part. The exit code and stderr are dropped, so
// callers check the number of lines before they index the result.
std::vector<std::string> run_dumps(const std::filesystem::path& dir, const std::string& script,
                                   const std::string& book) {
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before the program starts.
    std::ofstream(dir / "script.txt") << script;
    const std::string cmd = "cd " + dir.string() + " && QUILLON_CONFIG_DIR=" + dir.string() +
                            " QT_QPA_PLATFORM=offscreen " QUILLON_BINARY_DIR
                            "/quillon --script script.txt " +
                            book + " 2>/dev/null";
    return lines_of(run_command(cmd).out);
}

// The "entries" member of a dump line.
std::string entries_of(const std::string& dump) {
    // Returns everything from the key to the end of the line, including whatever follows the
    // entries. Without the key the result is empty, so a later search in it fails and the
    // expectation reports it.
    const std::size_t at = dump.find("\"entries\":");
    return at == std::string::npos ? std::string() : dump.substr(at);
}

TEST(EntryScript, DumpShowsTheEntryWindowAsDrawn) {
    auto dir = test_dir("script-entry");
    BookInfo info;
    info.title = "Glossary/X";
    // The character after \x1b picks the label: the expected lines below pair ':' with labels[1]
    // and 'A' with labels[8].
    info.labels[1] = "Pron.";
    info.labels[8] = "n.";
    info.doubleRule = true;
    // The literals are split after \x1b because 'A' is a hex digit and would otherwise become part
    // of the escape. Before ':' no split is needed.
    std::vector<BookEntry> entries = {
        {"apex",
         "\x1b"
         "AThe point at the top.\x1b:{ay}peks"},
        {"point",
         "\x1b"
         "AA dot."},
    };
    auto bytes = write_book(info, entries, BookWriterOptions{});
    ASSERT_TRUE(bytes);
    std::ofstream(dir / "g.vlx", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.value().data()),
               static_cast<std::streamsize>(bytes.value().size()));

    // Each "dump" gives one output line: after Enter, after the selection has moved and grown, and
    // after the menu command.
    const std::vector<std::string> dumps = run_dumps(dir,
                                                     "wait 50\n"
                                                     "type apex\n"
                                                     "key Enter\n"
                                                     "wait 50\n"
                                                     "dump\n"
                                                     "key Right ctrl\n"
                                                     "key Right shift ctrl\n"
                                                     "dump\n"
                                                     "menu 258\n"
                                                     "dump\n",
                                                     "g.vlx");
    ASSERT_EQ(dumps.size(), 3u);
    const std::string shown = entries_of(dumps[0]);
    // The title shows the book's name only up to its slash, so "Glossary/X" becomes "Glossary:
    // apex".
    EXPECT_NE(shown.find("\"entries\":[{\"slot\":0,\"visible\":true,\"entry\":0,"
                         "\"title\":\"Glossary: apex\",\"topLine\":0,"),
              std::string::npos)
        << shown;
    // The braces around "ay" mark a stretch of text and are not part of it, so "{ay}peks" is
    // dumped as "aypeks".
    EXPECT_NE(shown.find("\"lines\":[{\"label\":\"n.\",\"text\":\"The point at the top.\"},"
                         "{\"label\":\"Pron.\",\"text\":\"aypeks\"}]"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("\"selection\":{\"anchor\":[0,0],\"end\":[0,3],\"text\":\"The\"},"
                         "\"caret\":["),
              std::string::npos)
        << shown;
    // Searched in the whole line, since entries_of() drops whatever is printed ahead of the
    // entries.
    EXPECT_NE(dumps[0].find("\"focus\":\"entry:0\""), std::string::npos);

    // Ctrl+Right goes from "The" to "point", and with Shift it adds the next word. In "The point
    // at the top." that is bytes 4 to 12, the end being exclusive.
    EXPECT_NE(entries_of(dumps[1]).find(
                  "\"selection\":{\"anchor\":[0,4],\"end\":[0,12],\"text\":\"point at\"}"),
              std::string::npos)
        << entries_of(dumps[1]);

    // Close hides the window and forgets its entry.
    EXPECT_NE(entries_of(dumps[2]).find("\"visible\":false,\"entry\":-1,"), std::string::npos)
        << entries_of(dumps[2]);
}

TEST(EntryScript, DisplayListsWhatEachDisplayLineDraws) {
    auto dir = test_dir("script-display");
    BookInfo info;
    info.title = "Wraps";
    info.labels[8] = "n.";
    std::vector<BookEntry> entries = {
        {"clock",
         "\x1b"
         "AAt six o'clock [1913 Webster] (Meteorol.) g[o^]n; the end\x1b:second"},
    };
    auto bytes = write_book(info, entries, BookWriterOptions{});
    ASSERT_TRUE(bytes);
    std::ofstream(dir / "w.vlx", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.value().data()),
               static_cast<std::streamsize>(bytes.value().size()));
    for (const char* scale : {"1", "2"}) {
        SCOPED_TRACE(scale);
        setenv("QT_SCALE_FACTOR", scale, 1);
        const std::vector<std::string> dumps = run_dumps(dir,
                                                         "wait 50\n"
                                                         "type clock\n"
                                                         "key Enter\n"
                                                         "wait 50\n"
                                                         "resize entry:0 160 300\n"
                                                         "wait 50\n"
                                                         "dump\n",
                                                         "w.vlx");
        // Cleared before the first assertion, which may leave the test early, so that programs
        // started by later tests don't inherit the scale.
        unsetenv("QT_SCALE_FACTOR");
        ASSERT_EQ(dumps.size(), 1u);
        const std::string e = entries_of(dumps[0]);
        const std::size_t at = e.find("\"display\":[");
        ASSERT_NE(at, std::string::npos) << e;
        const std::string display = e.substr(at, e.find(']', e.find("\"line\":1", at)) - at);
        // The text line, broken into several display lines that together
        // hold every character but the spaces at the breaks.
        std::string joined;
        int parts = 0;
        // Each pass steps past the key and reads up to the next double quote, which is enough
        // because this entry's text has none.
        for (std::size_t p = 0;
             (p = display.find("{\"line\":0,\"text\":\"", p)) != std::string::npos;) {
            p += std::string("{\"line\":0,\"text\":\"").size();
            const std::string text = display.substr(p, display.find('"', p) - p);
            EXPECT_NE(text.front(), ' ') << display;
            // One space stands in for each break, so a lost or doubled character makes the
            // comparison below fail.
            joined += (parts++ ? " " : "") + text;
        }
        EXPECT_GT(parts, 2) << display;
        EXPECT_EQ(joined, "At six o'clock [1913 Webster] (Meteorol.) g[o^]n; the end") << display;
        EXPECT_NE(display.find("{\"line\":1,\"text\":\"second\"}"), std::string::npos) << display;
    }
}

}  // namespace
}  // namespace quillon::testing
