// vlx list: the books of the books folder.

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <vector>

#include "tools/vlx/cli.h"
#include "tools/vlx/commands.h"
#include "tools/vlx/library.h"
#include "tools/vlx/open_book.h"

namespace quillon {

const char* const kListUsage =
    "usage: vlx list\n"
    "Prints 'TITLE<TAB>FILE<TAB>HEADWORDS' for every book (*.vlx) of the books\n"
    "folder, $XDG_DATA_HOME/quillon/books (default ~/.local/share/quillon/books),\n"
    "by file name; a file that is not a book is named on standard error. Exit\n"
    "code 1 when the folder holds no book.\n";

int cmd_list(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    namespace fs = std::filesystem;
    CommandLine cl(args, {}, {});
    if (!cl.ok())
        return usage_error(err, "list", cl.error());
    if (!cl.positional().empty())
        return usage_error(err, "list", "expected no arguments");
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(books_folder(), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".vlx" && it->is_regular_file(ec))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    int listed = 0;
    for (const fs::path& file : files) {
        std::ostringstream why;
        OpenBook book("list", file.string(), why);
        if (!book.ok()) {
            err << why.str();
            continue;
        }
        out << book_to_utf8(book.book().header().title) << '\t' << file.filename().string() << '\t'
            << book.index().index_count() << '\n';
        ++listed;
    }
    return listed > 0 ? kExitOk : kExitNotFound;
}

}  // namespace quillon
