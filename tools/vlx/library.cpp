#include "tools/vlx/library.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "tools/vlx/cli.h"
#include "tools/vlx/open_book.h"

namespace quillon {

std::optional<std::string> library_output(const std::string& command, const std::string& fileName,
                                          std::ostream& err) {
    namespace fs = std::filesystem;
    const fs::path folder = books_folder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        err << "vlx " << command << ": cannot make " << folder.string() << ": "
            << (ec ? ec.message() : "not a folder") << "\n";
        return std::nullopt;
    }
    return (folder / fileName).string();
}

std::vector<LibraryBook> library_books(const std::string& command, std::ostream& err) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(books_folder(), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".vlx" && it->is_regular_file(ec))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::vector<LibraryBook> books;
    for (const fs::path& file : files) {
        std::ostringstream why;
        OpenBook book(command, file.string(), why);
        if (!book.ok()) {
            err << why.str();
            continue;
        }
        books.push_back(
            {book_to_utf8(book.book().header().title), file.string(), book.index().index_count()});
    }
    return books;
}

namespace {

std::string lower_ascii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

}  // namespace

int run_on_library_books(const std::string& command, const std::vector<std::string>& args,
                         std::ostream& out, std::ostream& err,
                         int (*run)(const std::vector<std::string>&, std::ostream&,
                                    std::ostream&)) {
    std::vector<std::string> rest;
    std::optional<std::string> title;
    bool all = false;
    bool onlyPositional = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!onlyPositional && args[i] == "--")
            onlyPositional = true;
        if (!onlyPositional && args[i] == "-b") {
            if (i + 1 >= args.size())
                return usage_error(err, command, "option -b needs a TITLE");
            title = args[++i];
        } else if (!onlyPositional && args[i] == "--all-books") {
            all = true;
        } else {
            rest.push_back(args[i]);
        }
    }
    if (!title && !all)
        return run(args, out, err);
    if (title && all)
        return usage_error(err, command, "-b and --all-books cannot go together");
    std::vector<LibraryBook> books = library_books(command, err);
    if (title) {
        for (const LibraryBook& book : books) {
            if (lower_ascii(book.title) == lower_ascii(*title)) {
                rest.insert(rest.begin(), book.path);
                return run(rest, out, err);
            }
        }
        err << "vlx " << command << ": no book titled '" << *title << "' in " << books_folder()
            << "\n";
        return kExitNotFound;
    }
    if (books.empty()) {
        err << "vlx " << command << ": no books in " << books_folder() << "\n";
        return kExitNotFound;
    }
    int code = -1;
    for (const LibraryBook& book : books) {
        out << '[' << book.title << "]\n";
        std::vector<std::string> one = rest;
        one.insert(one.begin(), book.path);
        int c = run(one, out, err);
        if (c == kExitUsage)
            return c;
        if (code == -1 || c == kExitOk)
            code = c;
    }
    return code;
}

}  // namespace quillon
