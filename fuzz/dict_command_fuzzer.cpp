// The DICT command path of vlx serve: the input is what a client sends,
// cut into lines as the server cuts them, each line answered by one session
// over a small book. Every answer must be a well-formed reply (CRLF lines,
// texts ended by "." and dot-stuffed, one final status line, in UTF-8), and
// the words of a line must survive quoting and splitting again.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bookdata/book_writer.h"
#include "bookdata/codepage.h"
#include "fuzz/book_walk.h"
#include "fuzz/fuzz_target.h"
#include "tools/vlx/book_source.h"
#include "tools/vlx/dict_catalog.h"
#include "tools/vlx/dict_command.h"
#include "tools/vlx/dict_session.h"

using namespace quillon;
using quillon::fuzz::fail_check;

namespace {

// Headwords with an accent, a blank, an apostrophe and a hyphen, and a text
// line that begins with a dot.
constexpr const char* kSource =
    "title: Fuzz Words\n"
    "label 8: Sense\n"
    "label 12: .Usage\n"
    "@ abbey\n"
    "8: Where monks live.\n"
    "12: .stuffed on the way out\n"
    "@ Abb\xC3\xA9\n"
    "8: A cleric {abbot}.\n"
    "@ apple pie\n"
    "8: Apples under pastry.\n"
    "@ o'clock\n"
    "8: By the \"clock\".\n"
    "@ pie\n"
    "8: Something baked.\n"
    "@ Robert\n"
    "8: Somebody.\n"
    "@ sans-serif\n"
    "8: Letters without feet.\n";

// The book, built once into a folder of its own that goes at exit.
struct Fixture {
    std::string dir, path;
    std::unique_ptr<DictCatalog> catalog;
    std::unique_ptr<DictBooks> books;
    ServeLimits limits;
    DictStats stats;

    Fixture() {
        // An array and not a pointer to a literal, because mkdtemp writes the name it chose over
        // the X's.
        char name[] = "/tmp/quillon-fuzz-dict.XXXXXX";
        if (!mkdtemp(name))
            fail_check("no scratch folder");
        dir = name;
        path = dir + "/words.vlx";
        Result<BookSource> source = parse_book_source(kSource, "words.src", false);
        if (!source)
            fail_check("the fixture source: " + source.status().message());
        std::vector<BookEntry> entries;
        for (const SourceEntry& e : source->entries)
            entries.push_back(BookEntry{e.headword, stored_entry_text(e.lines)});
        Result<std::vector<std::uint8_t>> book =
            write_book(source->info, entries, BookWriterOptions{});
        if (!book)
            fail_check("the fixture book: " + book.status().message());
        // The catalog opens books by path, so the image has to go through a real file. It must be
        // closed before the catalog reads it, or its last bytes may still sit in the stream's
        // buffer.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(book->data(), 1, book->size(), f) != book->size())
            fail_check("the fixture book cannot be written");
        std::fclose(f);
        Result<DictCatalog> opened = DictCatalog::open({path});
        if (!opened)
            fail_check("the fixture catalog: " + opened.status().message());
        catalog = std::make_unique<DictCatalog>(std::move(opened.value()));
        // Built over *catalog, which therefore has to exist first and outlast it.
        books = std::make_unique<DictBooks>(*catalog);
        limits.maxMatches = 50;
    }
    ~Fixture() {
        // The books go before the catalog they were built over, and the file before its folder,
        // since rmdir removes only an empty one. A failed check aborts without coming here and
        // leaves the folder behind.
        books.reset();
        unlink(path.c_str());
        rmdir(dir.c_str());
    }
};

Fixture& fixture() {
    // Built at the first input and shared by all later ones, so the books and statistics carry
    // over from input to input.
    static Fixture f;
    return f;
}

bool is_text_code(int code) {
    // The status codes after which a text follows, up to a line with a single dot. 150 is not
    // among them: it announces definitions, and each of these brings its own 151 line and text.
    return (code >= 110 && code <= 114) || code == 151 || code == 152;
}

// The reply `r` to one command, as a client reads it.
void check_reply(std::string_view r, bool quit) {
    if (r.size() < 2 || !r.ends_with("\r\n"))
        fail_check("a reply does not end in CRLF");
    // decode_utf8 moves pos forward itself, hence no step in the loop header.
    for (std::size_t pos = 0; pos < r.size();) {
        char32_t c;
        if (!decode_utf8(r, pos, c))
            fail_check("a reply is not UTF-8");
    }
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < r.size();) {
        // Always finds something, because the reply is known to end in CRLF.
        std::size_t end = r.find("\r\n", at);
        std::string_view line = r.substr(at, end - at);
        if (line.find_first_of("\r\n") != std::string_view::npos)
            fail_check("a reply line holds a bare CR or LF");
        if (line.size() > 64 * 1024)
            fail_check("a reply line is too long");
        lines.push_back(line);
        at = end + 2;
    }
    // For "150", "151", a text line, "." and "250", the first sets definitions, the second opens a
    // text, the dot closes it and 250 is final. Any line after that fails.
    bool inText = false, finalSeen = false, definitions = false;
    for (std::string_view line : lines) {
        if (finalSeen)
            fail_check("a reply goes on after its final status line");
        if (inText) {
            if (line == ".")
                inText = false;
            else if (line.starts_with(".") && !line.starts_with(".."))
                fail_check("a text line that begins with '.' is not doubled");
            continue;
        }
        // Three digits, the first from 1 to 5, then either nothing or a blank.
        if (line.size() < 3 || line[0] < '1' || line[0] > '5' || line[1] < '0' || line[1] > '9' ||
            line[2] < '0' || line[2] > '9' || (line.size() > 3 && line[3] != ' '))
            fail_check("a reply line is no status line: " + std::string(line.substr(0, 40)));
        int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        if (code == 150)
            definitions = true;
        else if (code == 151 && !definitions)
            fail_check("151 without 150 before it");
        inText = is_text_code(code);
        // Codes below 200 promise more to come; from 200 on the code closes the reply, errors
        // included.
        finalSeen = code >= 200;
    }
    if (inText)
        fail_check("a text is not ended by '.'");
    if (!finalSeen)
        fail_check("a reply has no final status line");
    // Checked both ways: 221 without an ended session fails, and so does an ended session without
    // 221.
    if (quit != lines.back().starts_with("221 "))
        fail_check("QUIT and 221 do not go together");
}

// A line that cannot be split has no words to compare. Otherwise each word is quoted, followed by
// a blank and split again; a word like "apple pie" must come back as one word and not two.
void check_words(std::string_view line) {
    std::optional<std::vector<std::string>> words = split_dict_command(line);
    if (!words)
        return;
    std::string again;
    for (const std::string& w : *words)
        again += quote_dict_word(w) + " ";
    std::optional<std::vector<std::string>> back = split_dict_command(again);
    if (!back || *back != *words)
        fail_check("words do not survive quoting and splitting again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& f = fixture();
    // A new session for each input, so no session state is left over from the input before.
    DictSession session(f.limits, f.stats);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    int lines = 0;
    // Bounds the work per input at 64 lines; lines skipped for their length count too.
    while (!input.empty() && ++lines <= 64) {
        std::size_t end = input.find('\n');
        // Without a newline, end is npos and substr takes all that is left, so an unfinished last
        // line is answered as well.
        std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        // Takes off one CR only; a second one stays part of the line.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // The limit includes the line's CRLF, which is already cut off here, hence the 2.
        if (line.size() + 2 > f.limits.maxLineBytes)
            continue;  // answered 500 by the server, never parsed
        check_words(line);
        std::string reply;
        // False means that the session is over: the reply must then be the 221, and the rest of
        // the input is left unanswered.
        bool goOn = session.answer(line, *f.books, reply);
        check_reply(reply, !goOn);
        if (!goOn)
            break;
    }
    return 0;
}
