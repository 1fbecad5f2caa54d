/*
 * Walks a book's index and hands each entry, fully read, to a callback, so that the exporters
 * differ only in what they do with it. The other two functions turn such an entry's text and
 * headword into UTF-8.
 */
#include "tools/vlx/export_book.h"

#include "bookdata/book.h"
#include "bookdata/codepage.h"
#include "tools/vlx/cli.h"

namespace quillon {

Status for_each_entry(Book& book, const std::function<Status(const PrintedEntry&)>& f) {
    Index& index = book.index();
    const std::int32_t count = index.index_count();
    std::optional<std::string_view> headword;
    for (std::int32_t n = 0; n < count; ++n) {
        // Entry 0 is looked up by number and later ones by stepping on; when a step yields
        // nothing, the lookup by number is tried before giving up.
        headword = n == 0 ? index.index_headword_at(0) : index.index_next_match();
        if (!headword)
            headword = index.index_headword_at(n);
        if (!headword)
            return Status::error(book.path() + ": headword " + std::to_string(n) +
                                 " cannot be read");
        // Made anew on each pass because read_entry_lines appends to the lines it is given.
        PrintedEntry entry;
        entry.entry = n;
        entry.headword = std::string(*headword);
        if (!read_entry_lines(book, n, entry))
            return Status::error(book.path() + ": entry " + std::to_string(n) +
                                 ": the text cannot be read");
        if (Status s = f(entry); !s)
            return s;
    }
    return Status::ok();
}

std::string entry_plain_text(const PrintedEntry& entry) {
    std::string out;
    for (const PrintedLine& line : entry.lines) {
        std::string text;
        for (const PrintedRun& run : line.runs) {
            if (run.text.empty())
                continue;
            std::string t = display_to_utf8(run.text);
            // Only a run that is magenta alone gets braces; 5 (red and magenta) does not. Label
            // "1. " with runs "see " (0) and "cat" (4) gives "1. see {cat}".
            text += run.colour == 4 ? "{" + t + "}" : t;
        }
        std::string label = display_to_utf8(line.label);
        while (!label.empty() && label.back() == ' ')
            label.pop_back();
        if (!label.empty())
            out += text.empty() ? label : label + " ";
        out += text;
        out.push_back('\n');
    }
    return out;
}

std::string entry_headword(const PrintedEntry& entry) {
    return book_to_utf8(entry.headword);
}

}  // namespace quillon
