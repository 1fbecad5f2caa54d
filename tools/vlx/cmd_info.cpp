// vlx info: what a book says about itself.

#include <ostream>

#include "bookdata/book_language.h"
#include "bookdata/codepage.h"
#include "tools/vlx/cli.h"
#include "tools/vlx/commands.h"
#include "tools/vlx/open_book.h"

namespace quillon {

// Prints a book's own description as 'key: value' lines, drawing on three places: the header for
// the title, the index for counts and layout, and the info block for the rule, language and
// labels. It decodes no entry. Once the book has been opened, the exit code goes through
// book.finish.
const char* const kInfoUsage =
    "usage: vlx info BOOK\n"
    "Prints what the book says about itself, one 'key: value' per line: title,\n"
    "headwords, index-version, index-byte-order, pages, page-size, double-rule,\n"
    "language (only when the book declares one), then 'label N: TEXT' for\n"
    "every label that is not empty.\n";

int cmd_info(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    CommandLine cl(args, {}, {});
    if (!cl.ok())
        return usage_error(err, "info", cl.error());
    if (cl.positional().size() != 1)
        return usage_error(err, "info", "expected one BOOK");
    OpenBook book("info", cl.positional()[0], err);
    if (!book.ok())
        return book.finish(kExitDamaged);
    Index& index = book.index();
    const InfoBlock& info = book.book().info();
    // Headwords and pages are printed as counts and double-rule as 1 or 0; these lines appear for
    // every book, unlike the language and label lines below.
    out << "title: " << book_to_utf8(book.book().header().title) << "\n"
        << "headwords: " << index.index_count() << "\n"
        << "index-version: " << index.version() << "\n"
        << "index-byte-order: " << (index.swapped() ? "swapped" : "native") << "\n"
        << "pages: " << index.page_count() << "\n"
        << "page-size: " << index.page_size() << "\n"
        << "double-rule: " << (info.doubleRule ? 1 : 0) << "\n";
    // An empty string means that the book declares no language, and the key is then left out.
    if (std::string language = stored_language(info.fourWords); !language.empty())
        out << "language: " << language << "\n";
    // The info block holds the labels as the entry view draws them: 0 to 7
    // as stored, 8 to 65 already in the display code page.
    for (int n = 0; n < kLabelCount; ++n)
        if (!info.labels[n].empty())
            out << "label " << n << ": " << display_to_utf8(info.labels[n]) << "\n";
    return book.finish(kExitOk);
}

}  // namespace quillon
