// vlx entry: an entry's text lines, with their labels and colours.

#include <cstdlib>
#include <ostream>

#include "search/core/word_lookup.h"
#include "tools/vlx/cli.h"
#include "tools/vlx/commands.h"
#include "tools/vlx/entry_output.h"
#include "tools/vlx/open_book.h"

namespace quillon {

const char* const kEntryUsage =
    "usage: vlx entry BOOK N [--json] [--no-color]\n"
    "       vlx entry BOOK --word WORD [--nearest] [--no-forms] [--json] [--no-color]\n"
    "Prints entry N, or the entry of WORD as 'vlx find' finds it: each line as\n"
    "its label, a tab and its text. When 'vlx find' would exit 1 for WORD,\n"
    "nothing is printed and standard error names the nearest headword, exit\n"
    "code 1; --nearest prints the nearest entry instead (still exit code 1). On a terminal the "
    "colour runs are coloured\n"
    "unless --no-color is given or NO_COLOR is set; --color colours them always.\n"
    "--json prints one object: {\"entry\":N,\"headword\":\"...\",\"lines\":[{\"style\":S,\n"
    "\"label\":\"...\",\"runs\":[{\"text\":\"...\",\"colour\":C}]}]}.\n";

namespace {

// NO_COLOR present and not empty (no-color.org).
bool no_color_env() {
    const char* v = std::getenv("NO_COLOR");
    return v && *v;
}

}  // namespace

// Both forms of the command come down to an entry number n, and the code from the headword lookup
// on is the same for N and --word. Once the book has been opened, each return goes through
// book.finish() with the exit code wanted.
int cmd_entry(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    CommandLine cl(args, {"word"}, {"json", "no-color", "color", "nearest", "no-forms"});
    std::optional<std::string> word = cl.value("word");
    if (!cl.ok())
        return usage_error(err, "entry", cl.error());
    // This check also guarantees that positional()[0], and without --word positional()[1], exist
    // below.
    if (cl.positional().size() != (word ? 1u : 2u))
        return usage_error(err, "entry",
                           word ? "expected BOOK with --word" : "expected BOOK and N");
    long requested = -1;
    if (!word) {
        // N is parsed by giving a second CommandLine the made-up option "--n", which brings the
        // same strict check: "12x" and "-3" are refused. Its own error would name "--n", which the
        // user never typed, so another message is printed. The upper limit keeps the later cast to
        // 32 bits exact.
        CommandLine number({"--n", cl.positional()[1]}, {"n"}, {});
        std::optional<long> n = number.number("n", 0, 0x7FFFFFFF, -1);
        if (!n)
            return usage_error(err, "entry", "N must be an entry number from 0");
        requested = *n;
    }
    OpenBook book("entry", cl.positional()[0], err);
    if (!book.ok())
        return book.finish(kExitDamaged);
    Index& index = book.index();

    std::int32_t n = static_cast<std::int32_t>(requested);
    int found = kExitOk;
    if (word) {
        FormsSource forms;
        // The word forms are handed over as a callback, so this line does not itself ask the book
        // for them. It refers to book, which outlives the search.
        if (!cl.flag("no-forms"))
            forms = [&book] { return book.word_forms(); };
        WordMatch match = find_word(index, argument_to_book(*word), forms);
        n = match.entry;
        // A negative entry means there is not even a nearest headword to offer.
        if (n < 0) {
            err << "Nothing found\n";
            return book.finish(kExitNotFound);
        }
        // The entry is then only the nearest one. With --nearest it is still printed, but found
        // keeps the exit code at 1 up to the final return.
        if (!is_hit(match.kind)) {
            found = kExitNotFound;
            if (!cl.flag("nearest")) {
                std::optional<std::string_view> nearest = index.index_headword_at(n);
                if (!nearest)
                    return book.finish(kExitDamaged);
                err << "no entry for " << *word << " (nearest: " << book_to_utf8(*nearest) << ")\n";
                return book.finish(kExitNotFound);
            }
        }
    }
    std::optional<std::string_view> headword = index.index_headword_at(n);
    if (!headword) {
        // Entries count from 0, so in a book of 500 the number 500 is already past the end and is
        // reported as not found. A missing headword within the range is treated as damage instead.
        if (n >= index.index_count()) {
            err << "vlx entry: the book has no entry " << n << " (it has " << index.index_count()
                << ")\n";
            return book.finish(kExitNotFound);
        }
        return book.finish(kExitDamaged);
    }
    PrintedEntry printed;
    printed.entry = n;
    printed.headword = std::string(*headword);

    if (!read_entry_lines(book.book(), n, printed)) {
        err << "vlx entry: " << book.book().path() << ": entry " << n
            << ": the text cannot be read; " << kNotABookMessage << "\n";
        return book.finish(kExitDamaged);
    }
    // The notice goes to err, so JSON on out stays whole, and the exit code does not change.
    if (printed.cut)
        err << "vlx entry: " << book.book().path() << ": entry " << n
            << " is longer than an entry window can hold: only its first " << printed.lines.size()
            << " lines are printed, the last of them perhaps in part\n";

    if (cl.flag("json")) {
        print_entry_json(out, printed);
    } else {
        // --color wins over everything, even over --no-color given with it. Without it, all three
        // other conditions must hold.
        bool colour =
            cl.flag("color") || (is_terminal(out) && !cl.flag("no-color") && !no_color_env());
        print_entry_text(out, printed, colour);
    }
    return book.finish(found);
}

}  // namespace quillon
