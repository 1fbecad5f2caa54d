// vlx find: the lookup that Enter does on a plain word.

#include <fstream>
#include <iostream>
#include <ostream>

#include "search/core/word_lookup.h"
#include "tools/vlx/cli.h"
#include "tools/vlx/commands.h"
#include "tools/vlx/open_book.h"

namespace quillon {

const char* const kFindUsage =
    "usage: vlx find BOOK WORD\n"
    "       vlx find BOOK --batch FILE\n"
    "Looks WORD up as Enter does: exactly, then with case, accents and\n"
    "punctuation ignored, then by ever shorter prefixes. Prints\n"
    "'exact|primary|prefix<TAB>N<TAB>HEADWORD', or 'none' with exit code 1.\n"
    "--batch looks up every line of FILE ('-': standard input) and prints one\n"
    "result line per word; the exit code is 1 when any was not found.\n";

namespace {

// One result line; false when nothing was found.
bool find_one(Index& index, std::string_view word, std::ostream& out) {
    WordMatch match = find_word(index, argument_to_book(word));
    const char* kind = match.kind == MatchKind::Exact     ? "exact"
                       : match.kind == MatchKind::Primary ? "primary"
                       : match.kind == MatchKind::Prefix  ? "prefix"
                                                          : nullptr;
    std::optional<std::string_view> headword;
    if (kind)
        headword = index.index_headword_at(match.entry);
    if (!headword) {
        out << "none\n";
        return false;
    }
    out << kind << '\t' << match.entry << '\t' << book_to_utf8(*headword) << '\n';
    return true;
}

}  // namespace

int cmd_find(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    CommandLine cl(args, {"batch"}, {});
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

    if (!batch) {
        if (!find_one(book.index(), cl.positional()[1], out)) {
            err << "Nothing found\n";
            return book.finish(kExitNotFound);
        }
        return book.finish(kExitOk);
    }
    bool all = true;
    std::string line;
    while (std::getline(*words, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        all = find_one(book.index(), line, out) && all;
    }
    return book.finish(all ? kExitOk : kExitNotFound);
}

}  // namespace quillon
