#pragma once
// A whole open book: its header, index, entry reader and info block, opened
// in the order the program opens books (recognise the file, then the index,
// the text and the info section). vlx and the program's book opening use it.

#include <cstdint>
#include <memory>
#include <string>

#include "bookdata/book_file.h"
#include "bookdata/index.h"
#include "bookdata/status.h"
#include "bookdata/text_section.h"

namespace quillon {

// The step of opening that failed.
enum class BookOpenStage { File, Header, Index, Text, Info };

class Book {
    struct OpenKey {
        explicit OpenKey() = default;
    };

  public:
    explicit Book(OpenKey) {}
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    // Opens the book file at `path`. `onIndexError` is the index's error
    // callback (it is also called while the index opens). On failure the
    // status carries the message the user is shown: kCannotOpenMessage
    // (-3) for a file that cannot be opened; kNotABookMessage followed by
    // what is wrong in brackets for one that is not a book or whose index,
    // text or info section is damaged (the index's code, -2 or -100, else
    // -2); for an index that runs out of memory, its code and message.
    // `stage`, when given, is set to the step that failed.
    static Result<std::unique_ptr<Book>> open(const std::string& path,
                                              IndexErrorCallback onIndexError = {},
                                              BookOpenStage* stage = nullptr);
    // As open(), over `source` (the file at `path`), which the book shares
    // with others: a mapping that several threads' books read at once.
    static Result<std::unique_ptr<Book>> open_source(std::shared_ptr<ByteSource> source,
                                                     const std::string& path,
                                                     IndexErrorCallback onIndexError = {},
                                                     BookOpenStage* stage = nullptr);

    const std::string& path() const { return path_; }
    const BookHeader& header() const { return header_; }
    const InfoBlock& info() const { return info_; }
    // Valid as long as the book.
    Index& index() { return *index_; }
    EntryReader& text() { return *text_; }

  private:
    std::string path_;
    BookHeader header_;
    InfoBlock info_;
    std::unique_ptr<Index> index_;
    std::unique_ptr<EntryReader> text_;
};

}  // namespace quillon
