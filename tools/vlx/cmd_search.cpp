// vlx search: the wildcard search's result list.

#include <algorithm>
#include <charconv>
#include <ostream>

#include "search/core/pattern_search.h"
#include "tools/vlx/cli.h"
#include "tools/vlx/commands.h"
#include "tools/vlx/open_book.h"

namespace quillon {

// Scans the index for headwords that match a wildcard pattern and streams the hits to out through
// a text buffer. find_pattern_hits calls onMatch for a hit; the callback formats the line and
// writes the buffer out whenever it is full, and cmd_search writes the remainder afterwards. The
// hit count and the limit flag in the result then decide the messages and the exit code.
const char* const kSearchUsage =
    "usage: vlx search BOOK PATTERN [--all] [-i|--ignore-case]\n"
    "Prints 'N<TAB>HEADWORD' for every headword that the whole PATTERN matches,\n"
    "in index order: '?' stands for one character, '*' for any number; other\n"
    "characters match exactly, or with case and accents ignored with -i\n"
    "('c?t' finds Cat, cot and Cut). The search stops after 5000 hits and says so on\n"
    "standard error; --all lists every hit. Exit code 1 when nothing matches.\n";

int cmd_search(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    CommandLine cl(args, {}, {"all", "ignore-case"}, {{'i', "ignore-case"}});
    if (!cl.ok())
        return usage_error(err, "search", cl.error());
    if (cl.positional().size() != 2)
        return usage_error(err, "search", "expected BOOK and PATTERN");
    OpenBook book("search", cl.positional()[0], err);
    if (!book.ok())
        return book.finish(kExitDamaged);
    // One scan and the process ends: decoded pages are of no use once
    // passed, and holding only the current one keeps the heap from growing.
    book.index().set_page_cache_limit(0);
    // The list goes out in pieces of about 64 KB as the search finds it;
    // printable ASCII needs no conversion.
    constexpr std::size_t kPiece = 64 << 10;
    std::string list;
    // The spare 256 bytes let the line that crosses the limit fit without the string growing.
    list.reserve(kPiece + 256);
    PatternSearchCallbacks callbacks;
    // The headword is copied into list at once, so the view is not needed after the call. The
    // captured locals outlive the search, which ends before cmd_search returns.
    callbacks.onMatch = [&](std::string_view headword, std::int32_t entry) {
        char number[16];
        // to_chars writes no terminator; the pointer it returns ends the digits. An int32 needs at
        // most 11 characters, so 16 suffice.
        list.append(number, std::to_chars(number, number + sizeof number, entry).ptr);
        list.push_back('\t');
        // Bytes below 0x20 and from 0x80 up send the whole headword through book_to_utf8.
        const bool plain = std::all_of(headword.begin(), headword.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80;
        });
        if (plain)
            list.append(headword);
        else
            list += book_to_utf8(headword);
        list.push_back('\n');
        // Tested after the complete line is in, so a piece always ends at a line end.
        if (list.size() >= kPiece) {
            out.write(list.data(), static_cast<std::streamsize>(list.size()));
            list.clear();
        }
    };
    // A limit of -1 asks for every hit.
    PatternResult result =
        find_pattern_hits(book.index(), argument_to_book(cl.positional()[1]), callbacks,
                          cl.flag("all") ? -1 : kHitLimit,
                          cl.flag("ignore-case") ? PatternCase::Blind : PatternCase::Exact);
    // Writes what is left below one piece; without this a short list would never appear.
    out.write(list.data(), static_cast<std::streamsize>(list.size()));
    // The hits up to the limit have been printed by now, so this is a notice and the exit code
    // stays kExitOk.
    if (result.hitLimit)
        err << "There are more then =" << kHitLimit
            << " items matching the wild card pattern.\nPlease try to be more specific.\n";
    if (result.hitCount == 0) {
        err << "No words matched the pattern\n";
        return book.finish(kExitNotFound);
    }
    return book.finish(kExitOk);
}

}  // namespace quillon
