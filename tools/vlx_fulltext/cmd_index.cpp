// vlx index: builds a book's full-text index, with a progress line on a
// terminal.

#include <chrono>
#include <cstdio>
#include <ostream>

#include "fulltext/text_index.h"
#include "tools/vlx/cli.h"
#include "tools/vlx_fulltext/text_commands.h"

namespace quillon {

// Runs `vlx index`: checks the arguments, hands the book to build_text_index and reports on the
// error stream. During the build the progress lambda redraws one terminal line from
// build_progress_line; the entry total and the flag it sets are read afterwards for the closing
// summary. main installs the commands before it calls run_vlx.
std::string build_progress_line(std::int64_t done, std::int64_t total, double seconds) {
    int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    char buf[96];
    std::string line = "  " + std::to_string(percent) + "%  " +
                       with_commas(static_cast<std::uint64_t>(rate)) + " entries/s";
    // No estimate without a rate to divide by. With 3000 of 20,500 entries done in 20 s the rate
    // is 150/s, so 17,500 / 150 = 116.67 rounds to 117 s, shown as "1:57 left".
    if (rate > 0 && done < total) {
        long left = static_cast<long>(static_cast<double>(total - done) / rate + 0.5);
        std::snprintf(buf, sizeof buf, "  %ld:%02ld left", left / 60, left % 60);
        line += buf;
    } else if (total > 0 && done >= total) {
        line += "  merging";
    }
    return line;
}

int run_index_command(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    CommandLine cl(args, {"language", "threads"}, {"rebuild"});
    std::optional<long> threads = cl.number("threads", 1, 64, 0);
    if (!cl.ok() || !threads)
        return usage_error(err, "index", cl.error());
    if (cl.positional().size() != 1)
        return usage_error(err, "index", "expected BOOK");
    TextIndexOptions options;
    options.language = cl.value("language").value_or(kDefaultTextLanguage);
    options.threads = static_cast<int>(*threads);
    // Checked before the build, so an unknown language is a usage error and not kExitDamaged.
    if (!text_language_known(options.language))
        return usage_error(err, "index", "no stemmer for the language '" + options.language + "'");

    const bool terminal = is_terminal(err);
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    bool shown = false;
    std::int64_t entries = 0;
    TextBuildProgress progress = [&](std::int64_t done, std::int64_t total) {
        entries = total;
        auto now = std::chrono::steady_clock::now();
        // Redraws at least 200 ms apart, but done == total passes at once, or the "merging" line
        // could be missed.
        if (!terminal || total == 0 ||
            (now - last < std::chrono::milliseconds(200) && done < total))
            return true;
        last = now;
        double seconds = std::chrono::duration<double>(now - start).count();
        // "\r" goes back to the line's start and "\x1b[K" erases what a longer earlier line left.
        // Without a newline, the flush makes it appear.
        err << "\r" << build_progress_line(done, total, seconds) << "\x1b[K" << std::flush;
        shown = true;
        return true;
    };
    Status built = build_text_index(cl.positional()[0], options, progress, cl.flag("rebuild"));
    // Skipped if no progress line was drawn, as when err is not a terminal.
    if (shown) {
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char buf[64];
        std::snprintf(buf, sizeof buf, " entries indexed in %.1f s", seconds);
        err << "\r  " << (built ? with_commas(static_cast<std::uint64_t>(entries)) + buf
                                 : std::string("stopped"))
            << "\x1b[K\n";
    }
    (void)out;
    // The summary ended its line, so this message starts on a fresh one.
    if (!built) {
        err << "vlx index: " << cl.positional()[0] << ": " << built.message() << "\n";
        return kExitDamaged;
    }
    return kExitOk;
}

void install_fulltext_commands() {
    install_text_commands(run_index_command, run_text_command);
}

}  // namespace quillon
