#pragma once
// Opening a book for the reading commands of vlx, with the index errors of
// the session noticed, so that a page that turns out damaged mid-way ends
// the command with exit code 3 rather than a short answer.

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bookdata/book.h"
#include "search/core/word_forms.h"

namespace quillon {

class OpenBook {
  public:
    // Opens `path`; on failure writes "vlx COMMAND: PATH: message" to `err`.
    OpenBook(std::string_view command, const std::string& path, std::ostream& err);

    bool ok() const { return book_ != nullptr; }
    Book& book() { return *book_; }
    Index& index() { return book_->index(); }
    // The language the book declares, else the one told from its
    // headwords; "" when neither says.
    const std::string& language();
    // The word forms of that language (nullptr for a language without an
    // installed dictionary).
    const WordForms* word_forms() { return word_forms_for(language()); }

    // The command's exit code: `code`, or kExitDamaged (with the index's
    // problem on `err`) when the book could not be opened or the index
    // reported a damaged or unreadable page meanwhile.
    int finish(int code);

  private:
    std::string command_;
    std::string path_;
    std::ostream& err_;
    std::unique_ptr<Book> book_;
    std::optional<std::string> language_;
    struct Trouble {
        StatusCode code = StatusCode::Ok;
        std::string problem;
        Index* index = nullptr;
    };
    std::shared_ptr<Trouble> trouble_ = std::make_shared<Trouble>();
};

}  // namespace quillon
