// vlx build: compiles a book source (docs/book-source.md) into a book.

#include <filesystem>
#include <ostream>

#include "bookdata/book_writer.h"
#include "bookdata/byte_source.h"
#include "tools/vlx/book_source.h"
#include "tools/vlx/cli.h"
#include "tools/vlx/commands.h"
#include "tools/vlx/heap_memory.h"
#include "tools/vlx/layout_options.h"
#include "tools/vlx/library.h"
#include "tools/vlx/output_file.h"

namespace quillon {

const char* const kBuildUsage =
    "usage: vlx build SOURCE [-o BOOK] [options]\n"
    "Compiles a book source (docs/book-source.md) into a book.\n\n"
    "  -o, --output BOOK        the book to write (default: SOURCE's name with\n"
    "                           .vlx in the books folder, see 'vlx list')\n"
    "  --collation fold|latin   index version 1 (fold, the default) or 2 (latin)\n"
    "  --byte-order native|swapped  byte order of the index section\n"
    "  --page-size N            bytes per index page (default 1024)\n"
    "  --entries-per-page N     nominal keys per index page (default: the mean)\n"
    "  --max-key-length N       the index's maximum key length M (default: smallest)\n"
    "  --block-size N           bytes per text block (default 4096)\n"
    "  --group-size N           entries per block-index group (default 64)\n"
    "  --element-width 1|2      block-index element width (default 2)\n"
    "  --no-separator           one text token per entry, no separator symbol\n"
    "  --lossy                  store characters outside code page 850 as '?'\n";

namespace {}  // namespace

// The command line is checked in full before the source is read, and the output file is written
// only once the whole book has been built in memory, so a source that fails to parse or build
// never reaches the write.
int cmd_build(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> valued = kLayoutValuedOptions;
    valued.push_back("output");
    std::vector<std::string> flags = kLayoutFlagOptions;
    flags.push_back("lossy");
    CommandLine cl(args, valued, flags);
    if (!cl.ok())
        return usage_error(err, "build", cl.error());
    if (cl.positional().size() != 1)
        return usage_error(err, "build", "expected one SOURCE");
    std::optional<std::string> output = cl.value("output");
    if (!output) {
        // stem() drops the folder and the last extension, so "notes/words.txt" becomes
        // "words.vlx". A path that ends in a slash has no stem and gives "book.vlx".
        std::string stem = std::filesystem::path(cl.positional()[0]).stem().string();
        output = library_output("build", (stem.empty() ? "book" : stem) + ".vlx", err);
        if (!output)
            return kExitNotFound;
    }

    BookWriterOptions options;
    if (std::string error; !read_layout_options(cl, options.index.pageSize, options, error))
        return usage_error(err, "build", error);
    share_heaps_for_writing(options);

    const std::string& sourcePath = cl.positional()[0];
    std::vector<std::uint8_t> raw;
    if (!read_whole_file(sourcePath, raw)) {
        err << "vlx build: cannot read " << sourcePath << "\n";
        return kExitNotFound;
    }
    // Progress goes out only when err is a terminal, so a log or a pipe gets no carriage returns
    // or escape codes.
    bool progress = is_terminal(err);
    if (progress)
        err << "vlx build: reading " << sourcePath << "\r" << std::flush;
    // The view points into raw, which has to stay unchanged while the source is parsed; its size
    // is used again in the summary.
    std::string_view text(reinterpret_cast<const char*>(raw.data()), raw.size());
    Result<BookSource> source = parse_book_source(text, sourcePath, cl.flag("lossy"));
    if (!source) {
        // The progress text ended in "\r" without a newline, so a newline is needed first to keep
        // the message from overwriting it.
        err << (progress ? "\n" : "") << "vlx build: " << source.status().message() << "\n";
        return kExitNotFound;
    }
    // Warnings do not stop the build or change its exit code.
    for (const std::string& warning : source->warnings)
        err << "vlx build: warning: " << warning << "\n";

    // Runs parallel to entries, index for index. The entries are moved into the writer, so the
    // line numbers are kept apart to name the place of a failure afterwards.
    std::vector<int> entryLines;
    std::vector<BookEntry> entries;
    entries.reserve(source->entries.size());
    for (SourceEntry& e : source->entries) {
        entryLines.push_back(e.lineNumber);
        // This empties the headwords of source; after this loop only its info and replacedChars
        // are still used.
        entries.push_back(BookEntry{std::move(e.headword), stored_entry_text(e.lines)});
    }

    if (progress)
        options.progress = [&err](std::string_view stage) {
            // The escape erases the whole line first, so a short stage name leaves no tail of a
            // longer one behind.
            err << "\x1b[2Kvlx build: " << stage << "...\r" << std::flush;
        };
    BookStats stats;
    Result<std::vector<std::uint8_t>> book =
        write_book(source->info, std::move(entries), options, &stats);
    // Clears the last stage, so that the error or the summary starts on an empty line.
    if (progress)
        err << "\x1b[2K" << std::flush;
    if (!book) {
        err << "vlx build: " << sourcePath;
        if (stats.failedEntry < entryLines.size())
            err << ":" << entryLines[stats.failedEntry];
        // The writer's message is converted from the book's code page, unlike the parser's message
        // above, which is printed as it is.
        err << ": " << book_to_utf8(book.status().message()) << "\n";
        return kExitNotFound;
    }
    if (Status s = write_file_replacing(*output, *book); !s) {
        err << "vlx build: " << s.message() << "\n";
        return kExitNotFound;
    }
    out << *output << ": " << with_commas(stats.entries) << " entries, "
        << with_commas(stats.headwords) << " headwords, " << with_commas(raw.size())
        << " bytes in, " << with_commas(stats.bookBytes) << " bytes";
    if (source->replacedChars > 0)
        out << ", " << with_commas(source->replacedChars) << " characters replaced by '?'";
    out << "\n";
    return kExitOk;
}

}  // namespace quillon
