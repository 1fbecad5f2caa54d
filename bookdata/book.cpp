/*
 * Opens a book file by loading its parts in a fixed order: header, index, text, info. The header
 * comes first because it holds the offsets of the other three. They all read from one shared
 * source, and the first failure ends the opening with a status and, if the caller asked, the stage
 * it happened at.
 */
#include "bookdata/book.h"

#include "bookdata/mapped_source.h"

namespace quillon {

Result<std::unique_ptr<Book>> Book::open(const std::string& path, IndexErrorCallback onIndexError,
                                         BookOpenStage* stage) {
    // One mapping of the file serves the header, the index, the text and the
    // info section.
    return open_source(open_mapped_source(path), path, std::move(onIndexError), stage);
}

Result<std::unique_ptr<Book>> Book::open_source(std::shared_ptr<ByteSource> source,
                                                const std::string& path,
                                                IndexErrorCallback onIndexError,
                                                BookOpenStage* stage) {
    // Records the stage only when the caller passed a pointer, and hands the status back so that
    // each check can fail in a single return. On success *stage is left untouched.
    auto failed = [&](BookOpenStage at, Status status) {
        if (stage)
            *stage = at;
        return status;
    };
    // A null source counts as a file that cannot be opened.
    if (!source)
        return failed(BookOpenStage::File,
                      Status::error(kCannotOpenMessage, StatusCode::CannotOpen));
    Result<BookHeader> header = read_book_header(*source);
    if (!header)
        return failed(BookOpenStage::Header, header.status());

    auto book = std::make_unique<Book>(OpenKey{});
    book->path_ = path;
    // The header is moved from here, so later steps must read the offsets from book->header_.
    book->header_ = std::move(header.value());

    Status why;
    book->index_ = index_open(source, book->header_.indexOffset, std::move(onIndexError), &why);
    if (!book->index_) {
        // Damage to the index is reported as "not a book" with the detail in brackets and the code
        // kept; other failures pass through unchanged.
        const bool damaged =
            why.code() == StatusCode::BadFormat || why.code() == StatusCode::CorruptPage;
        return failed(BookOpenStage::Index, damaged ? Status::error(std::string(kNotABookMessage) +
                                                                        " (" + why.message() + ")",
                                                                    why.code())
                                                    : why);
    }

    Result<std::unique_ptr<EntryReader>> text =
        text_open(source, book->header_.textOffset, book->header_.swapped);
    if (!text)
        return failed(BookOpenStage::Text, Status::error(std::string(kNotABookMessage) + " (" +
                                                             text.status().message() + ")",
                                                         text.status().code()));
    book->text_ = std::move(text.value());

    Result<InfoBlock> info = info_load(*source, book->header_.infoOffset, book->header_.swapped);
    if (!info)
        return failed(BookOpenStage::Info, info.status());
    book->info_ = std::move(info.value());
    // Reached only with all four parts loaded; an earlier return destroys the partly filled book.
    return book;
}

}  // namespace quillon
