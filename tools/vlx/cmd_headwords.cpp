// vlx headwords: the headwords in index order.

#include <ostream>

#include "tools/vlx/cli.h"
#include "tools/vlx/commands.h"
#include "tools/vlx/open_book.h"

namespace quillon {

// Prints a numbered run of headwords by seeking once to the start entry and then stepping the
// index forward. The index keeps the position between calls, so nothing else may move it inside
// the loop.
const char* const kHeadwordsUsage =
    "usage: vlx headwords BOOK [--start N] [--count K]\n"
    "Prints 'N<TAB>HEADWORD' for the headwords in index order, from entry N\n"
    "(default 0), K of them (default all).\n";

int cmd_headwords(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    CommandLine cl(args, {"start", "count"}, {});
    std::optional<long> start = cl.number("start", 0, 0x7FFFFFFF, 0);
    std::optional<long> count = cl.number("count", 0, 0x7FFFFFFF, 0x7FFFFFFF);
    // Checked after both number calls and before start and count are dereferenced.
    if (!cl.ok())
        return usage_error(err, "headwords", cl.error());
    if (cl.positional().size() != 1)
        return usage_error(err, "headwords", "expected one BOOK");
    OpenBook book("headwords", cl.positional()[0], err);
    if (!book.ok())
        return book.finish(kExitDamaged);
    Index& index = book.index();
    std::int32_t total = index.index_count();
    std::int32_t n = static_cast<std::int32_t>(*start);
    // A start at or past the end is an empty result, not an error.
    if (*count == 0 || n >= total)
        return book.finish(kExitOk);
    // Reading on from a headword decodes one key per step.
    std::optional<std::string_view> headword = index.index_headword_at(n);
    for (long printed = 0; headword && printed < *count; ++printed, ++n) {
        out << n << '\t' << book_to_utf8(*headword) << '\n';
        // Steps only when another line is due: with 10 entries, --start 8 --count 5 prints 8 and 9
        // and never steps past the last.
        if (printed + 1 < *count && n + 1 < total)
            headword = index.index_next_match();
        else
            break;
    }
    return book.finish(kExitOk);
}

}  // namespace quillon
