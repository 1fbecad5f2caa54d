// vlx similar: the headwords close to a word that may be misspelt.

#include <ostream>

#include "search/core/similar_words.h"
#include "tools/vlx/cli.h"
#include "tools/vlx/commands.h"
#include "tools/vlx/entry_output.h"
#include "tools/vlx/open_book.h"

namespace quillon {

// Ranks headwords near a possibly misspelt word and prints them as lines or as one JSON array.
// similar_words does the search and returns entry numbers with their edit counts; cmd_similar then
// fetches each headword by number and keeps the order it was given. Both formats share one loop.
const char* const kSimilarUsage =
    "usage: vlx similar BOOK WORD [--json] [--no-forms]\n"
    "Prints 'N<TAB>HEADWORD' for the headwords close to WORD, closest first:\n"
    "the headword of a base form of WORD ('mice': mouse; not with --no-forms),\n"
    "then those whose letters are at most two edits from WORD's (one for words\n"
    "of three or four letters, none for shorter ones; a swap of neighbouring\n"
    "letters counts before other edits), ties in index order; at most 100.\n"
    "--json prints [{\"entry\":N,\"headword\":\"...\",\"edits\":E}].\n"
    "Exit code 1 when nothing is close.\n";

int cmd_similar(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    CommandLine cl(args, {}, {"json", "no-forms"});
    if (!cl.ok())
        return usage_error(err, "similar", cl.error());
    if (cl.positional().size() != 2)
        return usage_error(err, "similar", "expected BOOK and WORD");
    OpenBook book("similar", cl.positional()[0], err);
    if (!book.ok())
        return book.finish(kExitDamaged);
    Index& index = book.index();
    // word_forms is not called at all with --no-forms; the null pointer tells similar_words to do
    // without base forms.
    std::vector<SimilarHit> hits = similar_words(index, argument_to_book(cl.positional()[1]),
                                                 cl.flag("no-forms") ? nullptr : book.word_forms());
    const bool json = cl.flag("json");
    if (json)
        out << '[';
    bool first = true;
    for (const SimilarHit& hit : hits) {
        std::optional<std::string_view> headword = index.index_headword_at(hit.entry);
        // A hit came from this same index, so a headword that cannot be read is treated as a
        // damaged book and not as a miss.
        if (!headword)
            return book.finish(kExitDamaged);
        if (json) {
            // The comma goes before each object but the first, so none trails the last. The
            // headword is made UTF-8 before json_string quotes it.
            out << (first ? "" : ",") << "{\"entry\":" << hit.entry
                << ",\"headword\":" << json_string(book_to_utf8(*headword))
                << ",\"edits\":" << hit.edits << '}';
        } else {
            out << hit.entry << '\t' << book_to_utf8(*headword) << '\n';
        }
        first = false;
    }
    // The array is closed before the check for hits, so an empty result is still valid JSON, '[]',
    // while the exit code is kExitNotFound.
    if (json)
        out << "]\n";
    if (hits.empty()) {
        err << "Nothing found\n";
        return book.finish(kExitNotFound);
    }
    return book.finish(kExitOk);
}

}  // namespace quillon
