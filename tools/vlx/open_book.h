#pragma once
// Opening a book for the reading commands of vlx, with the index errors of
// the session noticed, so that a page that turns out damaged mid-way ends
// the command with exit code 3 rather than a short answer.

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "bookdata/book.h"

namespace quillon {

class OpenBook {
  public:
    // Opens `path`; on failure writes "vlx COMMAND: PATH: message" to `err`.
    OpenBook(std::string_view command, const std::string& path, std::ostream& err);

    bool ok() const { return book_ != nullptr; }
    Book& book() { return *book_; }
    Index& index() { return book_->index(); }

    // The command's exit code: `code`, or kExitDamaged (with the index's
    // problem on `err`) when the book could not be opened or the index
    // reported a damaged or unreadable page meanwhile.
    int finish(int code);

  private:
    std::string command_;
    std::string path_;
    std::ostream& err_;
    std::unique_ptr<Book> book_;
    struct Trouble {
        StatusCode code = StatusCode::Ok;
        std::string problem;
        Index* index = nullptr;
    };
    std::shared_ptr<Trouble> trouble_ = std::make_shared<Trouble>();
};

}  // namespace quillon
