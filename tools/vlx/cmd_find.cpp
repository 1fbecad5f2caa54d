// vlx find: the lookup that Enter does on a plain word.

#include <fstream>
#include <iostream>
#include <ostream>

#include "search/core/word_lookup.h"
#include "tools/vlx/cli.h"
#include "tools/vlx/commands.h"
#include "tools/vlx/open_book.h"

namespace quillon {

// Looks up one word, or each non-blank line of a batch input, and prints one result line per word.
// cmd_find checks the arguments and opens the batch input before the book, then passes each word
// to find_one, which converts it to the book's encoding, calls find_word and prints the outcome.
// The kind that find_one returns decides the exit code, so the printed line and the code come from
// the same value.
const char* const kFindUsage =
    "usage: vlx find BOOK WORD [-e|--exact] [--no-forms]\n"
    "       vlx find BOOK --batch FILE [-e|--exact] [--no-forms]\n"
    "Looks WORD up as Enter does: exactly, then with case, accents and\n"
    "punctuation ignored, then by its base forms ('mice' finds mouse; not with\n"
    "--no-forms), then by ever shorter prefixes. Prints\n"
    "'exact|primary|form|prefix<TAB>N<TAB>HEADWORD', or 'none'. The exit code is\n"
    "0 for an exact, primary or form match and 1 otherwise, so a prefix match\n"
    "prints its line and exits 1; --exact prints 'none' in place of a prefix match.\n"
    "--batch looks up every line of FILE ('-': standard input) but blank ones and\n"
    "prints one result line per word; the exit code is 1 when any was missed.\n";

namespace {

// Null for None is what find_one takes as no match; the other names are the first field of the
// result line.
const char* kind_name(MatchKind kind) {
    switch (kind) {
        case MatchKind::Exact:
            return "exact";
        case MatchKind::Primary:
            return "primary";
        case MatchKind::Form:
            return "form";
        case MatchKind::Prefix:
            return "prefix";
        case MatchKind::None:
            break;
    }
    return nullptr;
}

struct FindOptions {
    bool exact = false;  // no prefix matches
    FormsSource forms;   // asked for at the first word that needs them
};

// Prints one result line and gives the kind it printed.
MatchKind find_one(Index& index, std::string_view word, const FindOptions& options,
                   std::ostream& out) {
    WordMatch match = find_word(index, argument_to_book(word), options.forms);
    // Resetting the match turns a prefix result into a miss from here on: it prints 'none' and
    // counts as missed.
    if (options.exact && match.kind == MatchKind::Prefix)
        match = {};
    const char* kind = kind_name(match.kind);
    std::optional<std::string_view> headword;
    if (kind)
        headword = index.index_headword_at(match.entry);
    // Empty when nothing matched and also when the entry gave no headword; both count as a miss.
    if (!headword) {
        out << "none\n";
        return MatchKind::None;
    }
    out << kind << '\t' << match.entry << '\t' << book_to_utf8(*headword) << '\n';
    return match.kind;
}

}  // namespace

int cmd_find(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    CommandLine cl(args, {"batch"}, {"exact", "no-forms"}, {{'e', "exact"}});
    if (!cl.ok())
        return usage_error(err, "find", cl.error());
    std::optional<std::string> batch = cl.value("batch");
    if (cl.positional().size() != (batch ? 1u : 2u))
        return usage_error(err, "find",
                           batch ? "expected BOOK with --batch" : "expected BOOK and WORD");

    std::ifstream file;
    std::istream* words = nullptr;
    if (batch) {
        if (*batch == "-") {
            words = &std::cin;
        } else {
            file.open(*batch);
            if (!file) {
                err << "vlx find: cannot read " << *batch << "\n";
                return kExitUsage;
            }
            words = &file;
        }
    }
    OpenBook book("find", cl.positional()[0], err);
    if (!book.ok())
        return book.finish(kExitDamaged);

    FindOptions options;
    options.exact = cl.flag("exact");
    // The lambda refers to book, which is declared before options and so outlives it. With
    // --no-forms the function stays empty.
    if (!cl.flag("no-forms"))
        options.forms = [&book] { return book.word_forms(); };
    if (!batch) {
        MatchKind kind = find_one(book.index(), cl.positional()[1], options, out);
        // A prefix match has had its line printed, so it gets no message; its exit code is up to
        // is_hit.
        if (kind == MatchKind::None)
            err << "Nothing found\n";
        return book.finish(is_hit(kind) ? kExitOk : kExitNotFound);
    }
    bool all = true;
    std::string line;
    while (std::getline(*words, line)) {
        // getline leaves the '\r' of a CRLF line end, which would otherwise become part of the
        // word; a line of '\r' alone turns blank and is skipped below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        // find_one stands left of && so that words after a miss are still looked up and printed.
        // Input without words leaves all true and gives kExitOk.
        all = is_hit(find_one(book.index(), line, options, out)) && all;
    }
    return book.finish(all ? kExitOk : kExitNotFound);
}

}  // namespace quillon
