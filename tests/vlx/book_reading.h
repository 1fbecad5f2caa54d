#pragma once
// Opening a book written by vlx with the reader, for tests that check what
// a command wrote.

#include <memory>
#include <optional>
#include <string>

#include "bookdata/book_file.h"
#include "bookdata/index.h"
#include "bookdata/text_section.h"

namespace quillon::test {

struct ReadBook {
    BookHeader header;
    InfoBlock info;
    std::unique_ptr<Index> index;
    std::unique_ptr<EntryReader> text;

    // Entry n's stored text: its records joined.
    std::string entry_text(std::int32_t n) {
        std::string out;
        for (std::int32_t r = text_seek_entry(*text, n); r >= 0; r = text_next_record(*text)) {
            auto bytes = text->record_bytes(r);
            out.append(bytes.begin(), bytes.end());
        }
        return out;
    }
    // The stored text of the headword written exactly so; nullopt when the
    // book does not have it.
    std::optional<std::string> entry_of(const std::string& headword) {
        std::int32_t n = index->index_find_exact(headword);
        if (n < 0)
            return std::nullopt;
        return entry_text(n);
    }
};

inline std::optional<ReadBook> read_book(const std::string& path) {
    ReadBook book;
    Result<BookHeader> header = read_book_header(path);
    if (!header)
        return std::nullopt;
    book.header = *header;
    Result<InfoBlock> info = info_load(path, header->infoOffset, header->swapped);
    book.index = index_open(path, header->indexOffset);
    Result<std::unique_ptr<EntryReader>> text =
        text_open(path, header->textOffset, header->swapped);
    if (!info || !book.index || !text)
        return std::nullopt;
    book.info = *info;
    book.text = std::move(*text);
    return book;
}

}  // namespace quillon::test
