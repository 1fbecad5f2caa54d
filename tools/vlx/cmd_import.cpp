// vlx import: turns dictd, StarDict, JSON-lines, XDXF, TEI, Wiktionary and DSL
// dictionaries into books.

#include <filesystem>
#include <ostream>

#include "bookdata/book_language.h"
#include "bookdata/byte_source.h"
#include "tools/vlx/cli.h"
#include "tools/vlx/commands.h"
#include "tools/vlx/dict_data.h"
#include "tools/vlx/heap_memory.h"
#include "tools/vlx/import_book.h"
#include "tools/vlx/import_dictd.h"
#include "tools/vlx/import_dsl.h"
#include "tools/vlx/import_jsonl.h"
#include "tools/vlx/import_stardict.h"
#include "tools/vlx/import_streamed.h"
#include "tools/vlx/import_wiktionary.h"
#include "tools/vlx/layout_options.h"
#include "tools/vlx/library.h"
#include "tools/vlx/output_file.h"

namespace quillon {

// Reads a dictionary in one of several source formats into an ImportCollector and hands that to
// finish_import with the chosen output, title, language and layout. cmd_import settles the
// arguments and the output path before it reads any input, then takes the one branch for the kind.
// A branch returns at its first failure, so finish_import runs only after a complete read. The
// small helpers derive names from paths, find companion files and report a failed Status.
const char* const kImportUsage =
    "usage: vlx import dictd INDEX DICT [-o BOOK] [--title TITLE] [--language TAG]\n"
    "                         [layout options]\n"
    "       vlx import stardict IFO [-o BOOK] [--title TITLE] [--language TAG]\n"
    "                         [layout options]\n"
    "       vlx import jsonl FILE|- [-o BOOK] [--title TITLE] [--language TAG]\n"
    "                         [layout options]\n"
    "       vlx import xdxf|tei|wiktionary FILE|- [-o BOOK] [--title TITLE] [--language TAG]\n"
    "                         [layout options]\n"
    "       vlx import dsl FILE [-o BOOK] [--title TITLE] [--language TAG]\n"
    "                         [layout options]\n"
    "Turns a dictionary of another program into a book.\n\n"
    "  dictd      a dictd database: its .index and its .dict or .dict.dz\n"
    "  stardict   a StarDict dictionary: its .ifo, next to the .idx[.gz], .dict[.dz]\n"
    "             and, when there is one, the .syn of synonyms\n"
    "  jsonl      one JSON object per line: {\"headword\": \"...\", \"text\": \"...\"};\n"
    "             the file may be a pipe, or - for standard input; also the objects\n"
    "             that 'vlx entry --json' prints, with their lines, labels and colours\n"
    "  xdxf       an XDXF dictionary (.xdxf), visual or logical\n"
    "  tei        a FreeDict TEI dictionary (.tei)\n"
    "  wiktionary a Wiktionary extract of wiktextract, one JSON object per line;\n"
    "             these three may be pipes, - for standard input, or gzip files\n"
    "  dsl        a DSL dictionary source, .dsl or .dsl.dz, UTF-16 or UTF-8; an\n"
    "             abbreviations file NAME_abrv.dsl beside it writes out its labels\n\n"
    "  -o, --output BOOK   the book to write (default: the input's name with .vlx,\n"
    "                      in the books folder, see 'vlx list')\n"
    "  --title TITLE       the book's title, at most 19 characters (default: made\n"
    "                      from the dictionary's own name, else the file name)\n"
    "  --language TAG      the language of the headwords (fr, de, en_GB), which\n"
    "                      picks the spelling dictionary for word forms; without\n"
    "                      it the reader tells the language from the headwords\n\n"
    "The book's layout, as vlx build takes it:\n"
    "  --collation fold|latin   index version 1 (fold, the default) or 2 (latin)\n"
    "  --byte-order native|swapped  byte order of the index section\n"
    "  --page-size N            bytes per index page (default: the smallest of\n"
    "                           1024, 2048, ... 32767 that the index fits)\n"
    "  --entries-per-page N     nominal keys per index page (default: the mean)\n"
    "  --max-key-length N       the index's maximum key length M (default: smallest)\n"
    "  --block-size N           bytes per text block (default 4096)\n"
    "  --group-size N           entries per block-index group (default 64)\n"
    "  --element-width 1|2      block-index element width (default 2)\n"
    "  --no-separator           one text token per entry, no separator symbol\n\n"
    "Entries with the same headword are merged in source order. Characters that\n"
    "code page 850 lacks are written in a close form where there is one and as\n"
    "'?' where not; the summary counts both.\n";

namespace {

namespace fs = std::filesystem;

// The longest JSON line taken from a stream: far above any entry a book can
// hold, and a bound on an input that never ends its line.
constexpr std::size_t kMaxJsonLine = 16u << 20;

// Gives the bare name used for the default output file and as the fallback for the title. A final
// .gz goes first, then one known ending: 'dir/words.jsonl.gz' becomes 'words.jsonl', then 'words',
// and 'eng.dict.dz' becomes 'eng'. Endings are compared by case.
std::string stem_of(const std::string& path) {
    if (path == "-")
        return "stdin";
    std::string name = fs::path(path).filename().string();
    if (name.size() > 3 && name.ends_with(".gz"))
        name.resize(name.size() - 3);
    for (const char* ext : {".dict.dz", ".index", ".ifo", ".jsonl", ".json", ".txt", ".xdxf",
                            ".tei", ".dsl.dz", ".dsl"}) {
        std::string e = ext;
        // The strict size test keeps a name that is nothing but an ending from becoming empty.
        if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
            return name.substr(0, name.size() - e.size());
    }
    // An unknown ending loses only its last part: 'a.b.xyz' gives 'a.b'.
    return fs::path(name).stem().string();
}

// The order of the candidates is the order of preference; an empty string means that none is a
// regular file. The error_code form makes a path that cannot be examined count as absent instead
// of throwing.
std::string first_existing(const std::vector<std::string>& candidates) {
    for (const std::string& c : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(c, ec))
            return c;
    }
    return {};
}

// Feeds the summary's byte count only, so a size that cannot be told counts as 0 rather than
// stopping the import. For a compressed file this is the size on disk.
std::uint64_t file_size(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// Prints the status message under the kind's name and turns the status into the exit code, so a
// branch can report and return in one statement.
int fail(std::ostream& err, const std::string& kind, const Status& s) {
    err << "vlx import " << kind << ": " << s.message() << "\n";
    return exit_code_for(s);
}

}  // namespace

int cmd_import(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    // The layout options come from shared lists; only output, title and language are added here.
    std::vector<std::string> valued = kLayoutValuedOptions;
    valued.insert(valued.end(), {"output", "title", "language"});
    CommandLine cl(args, valued, kLayoutFlagOptions);
    if (!cl.ok())
        return usage_error(err, "import", cl.error());
    const std::vector<std::string>& pos = cl.positional();
    if (pos.empty())
        return usage_error(err, "import",
                           "expected dictd, stardict, jsonl, xdxf, tei, wiktionary or dsl");
    const std::string& kind = pos[0];
    // The count of positional arguments, the kind itself included: dictd takes 3 (kind, INDEX,
    // DICT), the others 2. 0 marks an unknown kind, so a new kind must be added here as well as to
    // the branches below.
    std::size_t want =
        kind == "dictd"                                                                        ? 3
        : (kind == "stardict" || kind == "jsonl" || kind == "dsl" || is_streamed_import(kind)) ? 2
                                                                                               : 0;
    if (want == 0)
        return usage_error(err, "import", "unknown kind '" + kind + "'");
    if (pos.size() != want)
        return usage_error(
            err, "import",
            kind == "dictd" ? "dictd expects INDEX and DICT" : kind + " expects one file");

    ImportOptions options;
    if (std::string error; !read_layout_options(cl, 0, options.writer, error))
        return usage_error(err, "import", error);
    share_heaps_for_writing(options.writer);
    // An explicit --output wins and the books folder is not consulted. Otherwise the name comes
    // from the first input file: 'eng.index' gives 'eng.vlx', and '-' gives 'stdin.vlx'.
    if (std::optional<std::string> output = cl.value("output")) {
        options.output = *output;
    } else if (std::optional<std::string> inLibrary =
                   library_output("import", stem_of(pos[1]) + ".vlx", err)) {
        options.output = *inLibrary;
    } else {
        return kExitNotFound;
    }
    // An empty title stands for one that was not given.
    options.title = cl.value("title").value_or("");
    // The tag is stored in its normal form, and one that cannot be normalized is refused before
    // any input is read.
    if (std::optional<std::string> language = cl.value("language")) {
        std::optional<std::string> tag = normal_language_tag(*language);
        if (!tag)
            return usage_error(err, "import",
                               "--language expects a language tag such as fr or en_GB");
        options.language = *tag;
    }
    ImportCollector collector;
    std::string dictionaryName;
    // The line ends in '\r' so that the next message on the terminal starts over it, and is
    // flushed because reading may take a while. Redirected output does not get it.
    if (is_terminal(err))
        err << "vlx import " << kind << ": reading " << pos[1] << "...\r" << std::flush;

    // The index is read whole as text, while the definitions stay behind DictData, which
    // import_dictd gets together with the index.
    if (kind == "dictd") {
        Result<std::string> index = read_text_file(pos[1]);
        if (!index)
            return fail(err, kind, index.status());
        Result<std::unique_ptr<DictData>> data = open_dict_data(pos[2]);
        if (!data)
            return fail(err, kind, data.status());
        // Adds the length of the index text and the size of the dictionary file as stored, before
        // any decompression.
        collector.summary().bytesIn = index->size() + file_size(pos[2]);
        if (Status s = import_dictd(*index, pos[1], **data, collector, dictionaryName); !s)
            return fail(err, kind, s);
    } else if (kind == "stardict") {
        Result<std::string> ifo = read_text_file(pos[1]);
        if (!ifo)
            return fail(err, kind, ifo.status());
        Result<StardictInfo> info = parse_stardict_ifo(*ifo, pos[1]);
        if (!info)
            return fail(err, kind, info.status());
        // The companion files share the .ifo path without its ending: 'd/eng.ifo' gives the base
        // 'd/eng', hence 'd/eng.idx'. A path without that ending is taken whole as the base.
        std::string base = pos[1].substr(
            0, pos[1].size() - (pos[1].size() > 4 && pos[1].ends_with(".ifo") ? 4 : 0));
        // A plain .idx is preferred to a compressed one; for the definitions below it is the other
        // way round.
        std::string idxPath = first_existing({base + ".idx", base + ".idx.gz"});
        std::string dictPath = first_existing({base + ".dict.dz", base + ".dict"});
        // Both files are required. When both are absent the message names .idx.
        if (idxPath.empty() || dictPath.empty()) {
            err << "vlx import stardict: no " << (idxPath.empty() ? ".idx" : ".dict") << " next to "
                << pos[1] << "\n";
            return kExitNotFound;
        }
        std::vector<std::uint8_t> idx;
        if (!read_whole_file(idxPath, idx))
            return fail(err, kind, Status::error("cannot read " + idxPath, StatusCode::CannotOpen));
        // Counted before the index is inflated, so the summary holds the bytes as they lie on
        // disk.
        collector.summary().bytesIn = ifo->size() + idx.size() + file_size(dictPath);
        // Compression is told from the bytes and not from the name, so a gzip file named plain
        // .idx is inflated too.
        if (is_gzip(idx)) {
            Result<std::vector<std::uint8_t>> inflated = gunzip_bytes(idx, idxPath);
            if (!inflated)
                return fail(err, kind, inflated.status());
            // The inflated bytes replace the read ones for good: the synonyms further down need
            // this same index, since a .syn record refers to its word by position in it.
            idx = std::move(*inflated);
        }
        Result<std::unique_ptr<DictData>> data = open_dict_data(dictPath);
        if (!data)
            return fail(err, kind, data.status());
        if (Status s = import_stardict(*info, idx, idxPath, **data, collector); !s)
            return fail(err, kind, s);
        // Synonyms are optional: without a file the import simply goes on. One that exists but
        // cannot be read or parsed fails the whole import.
        std::string synPath = first_existing({base + ".syn", base + ".syn.gz"});
        if (!synPath.empty()) {
            std::vector<std::uint8_t> syn;
            if (!read_whole_file(synPath, syn))
                return fail(err, kind,
                            Status::error("cannot read " + synPath, StatusCode::CannotOpen));
            // Added to the total set above, again before inflating.
            collector.summary().bytesIn += syn.size();
            if (is_gzip(syn)) {
                Result<std::vector<std::uint8_t>> inflated = gunzip_bytes(syn, synPath);
                if (!inflated)
                    return fail(err, kind, inflated.status());
                syn = std::move(*inflated);
            }
            if (Status s = import_stardict_synonyms(*info, idx, syn, synPath, collector); !s)
                return fail(err, kind, s);
        }
        // The name comes from the .ifo here, while the dictd, streamed and DSL importers fill
        // dictionaryName themselves.
        dictionaryName = info->bookname;
    } else if (is_streamed_import(kind)) {
        // These kinds get the path and not the contents, so the input is not loaded here first.
        if (Status s = import_streamed(kind, pos[1], collector, dictionaryName); !s)
            return fail(err, kind, s);
    } else if (kind == "dsl") {
        if (Status s = import_dsl_file(pos[1], collector, dictionaryName); !s)
            return fail(err, kind, s);
    } else {
        // Only jsonl is left, as the argument count check has refused every unknown kind. The
        // limit bounds a single line of the stream, not the whole input.
        Result<std::string> file = read_text_stream(pos[1], kMaxJsonLine);
        if (!file)
            return fail(err, kind, file.status());
        // A Wiktionary extract is also one JSON object per line, so it is told apart before
        // import_jsonl sees it. The user is sent to the right kind with a usage exit code.
        if (looks_like_wiktionary(*file)) {
            err << "vlx import jsonl: this looks like a Wiktionary extract: use vlx import "
                   "wiktionary\n";
            return kExitUsage;
        }
        collector.summary().bytesIn = file->size();
        if (Status s = import_jsonl(*file, pos[1], collector); !s)
            return fail(err, kind, s);
    }
    // The suggested title comes from the dictionary's name and the file stem; jsonl leaves the
    // name empty. A title given with --title travels separately in options.
    return finish_import(kind, collector, import_title(dictionaryName, stem_of(pos[1])), options,
                         out, err);
}

}  // namespace quillon
