/*
 * Collects all entry texts in one string and their headwords, offsets and sizes in a list, then
 * sorts the list into StarDict's order and writes the three files. The texts stay in book order;
 * only the index is sorted, since each item carries its own offset. Nothing is written until the
 * whole book has been read and compressed.
 */
#include "tools/vlx/export_stardict.h"

#include <algorithm>

#include "bookdata/book.h"
#include "tools/vlx/cli.h"
#include "tools/vlx/dictzip_writer.h"
#include "tools/vlx/export_book.h"
#include "tools/vlx/import_book.h"
#include "tools/vlx/output_file.h"

namespace quillon {

namespace {

unsigned char ascii_lower(char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// Works on unsigned bytes, so UTF-8 bytes of 0x80 and above sort after ASCII. When one string is a
// prefix of the other, the shorter comes first.
int ascii_case_compare(std::string_view a, std::string_view b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        int d = ascii_lower(a[i]) - ascii_lower(b[i]);
        if (d != 0)
            return d;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

struct IdxEntry {
    std::string headword;
    std::uint64_t offset = 0, size = 0;
};

// Keeps only the low 32 bits of v, so the caller must check the range first.
void put_u32be(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift & 0xFF));
}

// Bytes decide only between words equal but for case: "Abc" comes before "abc", and both before
// "abd".
bool stardict_index_before(std::string_view a, std::string_view b) {
    int c = ascii_case_compare(a, b);
    return c != 0 ? c < 0 : a < b;
}

}  // namespace

Status export_stardict(Book& book, const std::string& name, std::size_t& entries,
                       std::size_t& tooLong) {
    std::string data;
    std::vector<IdxEntry> idx;
    tooLong = 0;
    Status read = for_each_entry(book, [&](const PrintedEntry& e) {
        std::string text = entry_plain_text(e);
        std::string headword = entry_headword(e);
        // Tested before anything is stored, so a skipped entry adds neither text nor an index
        // item.
        if (headword.size() >= kMaxStardictWord) {
            ++tooLong;
            return Status::ok();
        }
        // sdcv shows the headword above the text already.
        if (!e.lines.empty() && e.lines[0].style == kHeadwordStyle &&
            text.compare(0, headword.size() + 1, headword + "\n") == 0)
            text.erase(0, headword.size() + 1);
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        // The offset is the size of data before this text is appended, so this line must precede
        // the append.
        idx.push_back({std::move(headword), data.size(), text.size()});
        data += text;
        return Status::ok();
    });
    if (!read)
        return read;
    // Offsets and sizes never exceed data.size(), so this one test covers every number put_u32be
    // writes below.
    if (data.size() > 0xFFFFFFFFu)
        return Status::error(name + ".dict.dz: more than 4 GiB of text, more than StarDict holds");
    entries = idx.size();
    // Stable, so entries with the same headword keep their book order.
    std::stable_sort(idx.begin(), idx.end(), [](const IdxEntry& a, const IdxEntry& b) {
        return stardict_index_before(a.headword, b.headword);
    });
    std::vector<std::uint8_t> idxBytes;
    for (const IdxEntry& e : idx) {
        idxBytes.insert(idxBytes.end(), e.headword.begin(), e.headword.end());
        idxBytes.push_back(0);
        put_u32be(idxBytes, e.offset);
        put_u32be(idxBytes, e.size);
    }
    std::string title = book_to_utf8(book.header().title);
    std::string ifo =
        "StarDict's dict ifo file\nversion=2.4.2\nwordcount=" + std::to_string(idx.size()) +
        "\nidxfilesize=" + std::to_string(idxBytes.size()) + "\nbookname=" + title +
        "\ndescription=" + title +
        ", a book of the Quillon dictionary reader, exported by vlx."
        "\nsametypesequence=m\n";
    Result<std::vector<std::uint8_t>> dz = dictzip(data);
    if (!dz)
        return Status::error(name + ".dict.dz: " + dz.status().message());
    if (Status s = write_file_replacing(name + ".dict.dz", *dz); !s)
        return s;
    if (Status s = write_file_replacing(name + ".idx", idxBytes); !s)
        return s;
    return write_file_replacing(name + ".ifo", std::vector<std::uint8_t>(ifo.begin(), ifo.end()));
}

}  // namespace quillon
