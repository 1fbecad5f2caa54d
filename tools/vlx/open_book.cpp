#include "tools/vlx/open_book.h"

#include <ostream>

#include "search/core/language_of_book.h"
#include "tools/vlx/cli.h"

namespace quillon {

OpenBook::OpenBook(std::string_view command, const std::string& path, std::ostream& err)
    : command_(command), path_(path), err_(err) {
    // No current headword is an answer, not damage: a lookup that finds
    // nothing leaves no current headword.
    auto onError = [trouble = trouble_](StatusCode code) {
        if (code == StatusCode::NoCurrentHeadword || trouble->code != StatusCode::Ok ||
            !trouble->index)
            return;
        trouble->code = code;
        trouble->problem = trouble->index->last_problem();
    };
    Result<std::unique_ptr<Book>> opened = Book::open(path, onError);
    if (!opened) {
        err_ << "vlx " << command_ << ": " << path_ << ": "
             << book_to_utf8(opened.status().message()) << "\n";
        return;
    }
    book_ = std::move(opened.value());
    trouble_->index = &book_->index();
}

const std::string& OpenBook::language() {
    if (!language_)
        language_ = book_ ? book_language(path_, book_->info(), book_->index()) : "";
    return *language_;
}

int OpenBook::finish(int code) {
    if (!book_)
        return kExitDamaged;
    if (trouble_->code != StatusCode::Ok) {
        err_ << "vlx " << command_ << ": " << path_ << ": index error "
             << code_number(trouble_->code) << ": " << book_to_utf8(trouble_->problem) << "\n";
        return kExitDamaged;
    }
    return code;
}

}  // namespace quillon
