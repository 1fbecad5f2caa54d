// vlx prefix: the headwords that begin with a word, case and accents aside.

#include <ostream>

#include "tools/vlx/cli.h"
#include "tools/vlx/commands.h"
#include "tools/vlx/open_book.h"

namespace quillon {

// Seeks to the first headword that matches the prefix and steps from match to match until the
// count is reached or none is left. The search state lives in the index: index_find_prefix sets it
// and index_next_match carries on from there.
const char* const kPrefixUsage =
    "usage: vlx prefix BOOK WORD [--count K]\n"
    "Prints 'N<TAB>HEADWORD' for the first K headwords (default 20) whose\n"
    "letters begin with the letters of WORD; case, accents and punctuation do\n"
    "not count. Exit code 1 when there is none.\n";

int cmd_prefix(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    CommandLine cl(args, {"count"}, {});
    std::optional<long> count = cl.number("count", 0, 0x7FFFFFFF, 20);
    if (!cl.ok())
        return usage_error(err, "prefix", cl.error());
    if (cl.positional().size() != 2)
        return usage_error(err, "prefix", "expected BOOK and WORD");
    OpenBook book("prefix", cl.positional()[0], err);
    if (!book.ok())
        return book.finish(kExitDamaged);
    Index& index = book.index();
    std::string word = argument_to_book(cl.positional()[1]);
    std::optional<std::string_view> headword = index.index_find_prefix(word);
    // Only a missing first match gives kExitNotFound; --count 0 with a match prints nothing and
    // still succeeds.
    if (!headword)
        return book.finish(kExitNotFound);
    for (long printed = 0; headword && printed < *count; ++printed) {
        // The entry number is read before the next step moves the index on.
        out << index.index_position() << '\t' << book_to_utf8(*headword) << '\n';
        // No step is made after the last wanted line, so --count 1 costs a single lookup.
        if (printed + 1 < *count)
            headword = index.index_next_match();
    }
    return book.finish(kExitOk);
}

}  // namespace quillon
