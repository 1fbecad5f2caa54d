#include "tools/vlx/export_dictd.h"

#include <algorithm>

#include "bookdata/book.h"
#include "bookdata/codepage.h"
#include "tools/vlx/cli.h"
#include "tools/vlx/dictzip_writer.h"
#include "tools/vlx/export_book.h"
#include "tools/vlx/output_file.h"

namespace quillon {

std::string encode_dictd_number(std::uint64_t n) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    do {
        out.insert(out.begin(), kDigits[n % 64]);
        n /= 64;
    } while (n != 0);
    return out;
}

namespace {

// A character of a book (Windows-1252's repertoire, as UTF-8) that dictd
// counts as a letter or digit in a UTF-8 locale, and its small letter.
bool is_alnum(char32_t c) {
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c >= 0xC0 && c <= 0xFF)
        return c != 0xD7 && c != 0xF7;
    return c == 0xAA || c == 0xB5 || c == 0xBA || c == 0x152 || c == 0x153 || c == 0x160 ||
           c == 0x161 || c == 0x178 || c == 0x17D || c == 0x17E || c == 0x192;
}

char32_t lower(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    switch (c) {
        case 0x152:
        case 0x160:
            return c + 1;
        case 0x17D:
            return 0x17E;
        case 0x178:
            return 0xFF;
        default:
            return c;
    }
}

// The key dictd looks a headword up by in a UTF-8 database: its letters
// and digits in lower case and its spaces ("Aujourd'hui" "aujourdhui").
// dictd compares the keys of such a database as they stand, so the index
// holds these, as dictfmt --utf8 writes them.
std::string dictd_key(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = next_utf8(utf8, i);
        if (is_alnum(c))
            append_utf8(out, lower(c));
        else if (c == ' ')
            out.push_back(' ');
    }
    return out;
}

struct Line {
    std::string key;
    std::uint64_t offset = 0, length = 0;
};

}  // namespace

Status export_dictd(Book& book, const std::string& name, std::size_t& entries) {
    std::string data;
    std::vector<Line> lines;
    auto add = [&](std::string_view headword, std::string_view text) {
        Line l;
        l.key = dictd_key(headword);
        l.offset = data.size();
        l.length = text.size();
        data.append(text);
        // A headword of nothing but signs cannot be asked for.
        if (!l.key.empty())
            lines.push_back(std::move(l));
    };
    const std::string title = book_to_utf8(book.header().title);
    add("00-database-short", "00-database-short\n     " + title + "\n");
    add("00-database-info", "00-database-info\n     " + title +
                                ", a book of the Quillon dictionary reader, exported by vlx.\n");
    add("00-database-url", "00-database-url\n     unknown\n");
    add("00-database-utf8", "00-database-utf8\n");
    entries = 0;
    Status read = for_each_entry(book, [&](const PrintedEntry& e) {
        add(entry_headword(e), entry_plain_text(e));
        ++entries;
        return Status::ok();
    });
    if (!read)
        return read;
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.key < b.key; });
    std::string index;
    for (const Line& l : lines)
        index += l.key + "\t" + encode_dictd_number(l.offset) + "\t" +
                 encode_dictd_number(l.length) + "\n";
    Result<std::vector<std::uint8_t>> dz = dictzip(data);
    if (!dz)
        return Status::error(name + ".dict.dz: " + dz.status().message());
    if (Status s = write_file_replacing(name + ".dict.dz", *dz); !s)
        return s;
    return write_file_replacing(name + ".index",
                                std::vector<std::uint8_t>(index.begin(), index.end()));
}

}  // namespace quillon
