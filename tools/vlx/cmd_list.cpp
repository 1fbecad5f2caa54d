// vlx list: the books of the books folder.

#include <filesystem>
#include <ostream>

#include "tools/vlx/cli.h"
#include "tools/vlx/commands.h"
#include "tools/vlx/library.h"

namespace quillon {

// Prints one tab-separated line per book that library_books finds, in the order it returns them.
// That function gets err for its own complaints, so out carries book lines only.
const char* const kListUsage =
    "usage: vlx list\n"
    "Prints 'TITLE<TAB>FILE<TAB>HEADWORDS' for every book (*.vlx) of the books\n"
    "folder, $XDG_DATA_HOME/quillon/books (default ~/.local/share/quillon/books),\n"
    "by file name; a file that is not a book is named on standard error. Exit\n"
    "code 1 when the folder holds no book.\n";

int cmd_list(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    CommandLine cl(args, {}, {});
    if (!cl.ok())
        return usage_error(err, "list", cl.error());
    if (!cl.positional().empty())
        return usage_error(err, "list", "expected no arguments");
    std::vector<LibraryBook> books = library_books("list", err);
    // The path is cut to its file name, as all books come from the one folder.
    for (const LibraryBook& book : books)
        out << book.title << '\t' << std::filesystem::path(book.path).filename().string() << '\t'
            << book.headwords << '\n';
    // An empty folder prints nothing and is told by the exit code alone.
    return books.empty() ? kExitNotFound : kExitOk;
}

}  // namespace quillon
