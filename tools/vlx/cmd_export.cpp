// vlx export: a book written out as a dictd database, a StarDict dictionary
// or JSON lines.

#include <filesystem>
#include <ostream>
#include <sstream>

#include "tools/vlx/cli.h"
#include "tools/vlx/commands.h"
#include "tools/vlx/export_dictd.h"
#include "tools/vlx/export_jsonl.h"
#include "tools/vlx/export_stardict.h"
#include "tools/vlx/open_book.h"
#include "tools/vlx/output_file.h"

namespace quillon {

const char* const kExportUsage =
    "usage: vlx export dictd BOOK [-o NAME]\n"
    "       vlx export stardict BOOK [-o NAME]\n"
    "       vlx export jsonl BOOK [-o FILE|-]\n"
    "Writes a book out for other programs to read.\n\n"
    "  dictd      NAME.index and NAME.dict.dz (dictzip), a database dictd serves\n"
    "  stardict   NAME.ifo, NAME.idx and NAME.dict.dz, a dictionary sdcv reads\n"
    "  jsonl      one line per entry, the object 'vlx entry --json' prints, which\n"
    "             'vlx import jsonl' reads back with its styles, labels and colours;\n"
    "             - writes to standard output\n\n"
    "  -o, --output NAME   where to write (default: the book's file name without\n"
    "                      .vlx, in the current folder; with .jsonl for jsonl)\n\n"
    "dictd and StarDict hold text only: each line is written as its label, a\n"
    "space and its text, cross-references in braces ({word}).\n";

namespace {

namespace fs = std::filesystem;

// Removes at most one ending, the first in the list that matches, and compares case exactly. The
// name must be longer than the ending, so a file called just ".vlx" keeps its name and the result
// is empty only for an empty name.
std::string without(std::string name, std::initializer_list<const char*> exts) {
    for (const char* ext : exts)
        if (name.size() > std::string_view(ext).size() && name.ends_with(ext))
            return name.substr(0, name.size() - std::string_view(ext).size());
    return name;
}

}  // namespace

// The kind chooses the exporter and the names of its files; each exporter sets entries, and all
// share the error and summary code at the end.
int cmd_export(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    CommandLine cl(args, {"output"}, {});
    if (!cl.ok())
        return usage_error(err, "export", cl.error());
    const std::vector<std::string>& pos = cl.positional();
    if (pos.empty())
        return usage_error(err, "export", "expected dictd, stardict or jsonl");
    const std::string& kind = pos[0];
    // The kind is checked before the number of arguments, so a mistyped kind is reported as such
    // even when BOOK is absent.
    if (kind != "dictd" && kind != "stardict" && kind != "jsonl")
        return usage_error(err, "export", "unknown kind '" + kind + "'");
    if (pos.size() != 2)
        return usage_error(err, "export", kind + " expects one BOOK");
    std::string stem = without(fs::path(pos[1]).filename().string(), {".vlx"});
    std::string name = cl.value("output").value_or(kind == "jsonl" ? stem + ".jsonl" : stem);
    // A user may name any one of the output files: for stardict "-o words.idx" gives "words", from
    // which all three names are made. The default name is stripped too, so the book "a.dict.vlx"
    // is written as "a". A jsonl name is used as given.
    if (kind == "dictd")
        name = without(name, {".index", ".dict.dz", ".dict"});
    else if (kind == "stardict")
        name = without(name, {".ifo", ".idx", ".dict.dz", ".dict"});

    OpenBook book("export", pos[1], err);
    if (!book.ok())
        return book.finish(kExitDamaged);
    // Only the StarDict export sets tooLong; for the other kinds it stays 0 and the summary leaves
    // that part out.
    std::size_t entries = 0, tooLong = 0;
    Status s;
    std::string written;
    if (kind == "dictd") {
        s = export_dictd(book.book(), name, entries);
        written = name + ".index, " + name + ".dict.dz";
    } else if (kind == "stardict") {
        s = export_stardict(book.book(), name, entries, tooLong);
        written = name + ".ifo, " + name + ".idx, " + name + ".dict.dz";
    } else if (name == "-") {
        s = export_jsonl(book.book(), out, entries);
    } else {
        // The whole text is collected in memory and written only if the export succeeded, so a
        // book that fails halfway leaves no partial file.
        std::ostringstream text;
        s = export_jsonl(book.book(), text, entries);
        if (s) {
            std::string bytes = std::move(text).str();
            s = write_file_replacing(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        }
        written = name;
    }
    if (!s) {
        err << "vlx export " << kind << ": " << s.message() << "\n";
        // The exit code hangs on the wording: a message that starts with "cannot write" gives 1
        // and any other gives 3. Rewording such a message in an exporter or in the file writer
        // changes what the command returns.
        return book.finish(s.message().starts_with("cannot write") ? kExitNotFound : kExitDamaged);
    }
    // written was filled in before the result was known, but it is printed only here, after the
    // failure check.
    if (!written.empty())
        out << written << ": " << with_commas(entries) << " entries"
            << (tooLong ? "; " + with_commas(tooLong) + " headwords of " +
                              std::to_string(kMaxStardictWord) +
                              " bytes or more, which StarDict cannot hold, left out"
                        : "")
            << "\n";
    return book.finish(kExitOk);
}

}  // namespace quillon
