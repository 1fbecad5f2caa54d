#pragma once
// The databases `vlx serve` offers: one per book, named from its title,
// with the book's headwords held once in memory for the matching
// strategies (shared read-only by every lookup thread), and the open books
// each lookup thread reads entries from.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bookdata/book.h"
#include "bookdata/status.h"
#include "tools/vlx/dict_headwords.h"

namespace quillon {

// Database names from book titles (code page 850): lower case ASCII, no
// spaces or punctuation; a name already taken gets "2", "3", ...
std::vector<std::string> database_names(const std::vector<std::string>& titles);

class DictDatabase {
  public:
    // Opens the book at `path` and reads its headwords.
    static Result<std::unique_ptr<DictDatabase>> open(const std::string& path);

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& path() const { return path_; }
    // The book's mapping, shared by the lookup threads' books; null when the
    // file is read rather than mapped.
    const std::shared_ptr<ByteSource>& source() const { return source_; }
    const std::string& title() const { return title_; }  // code page 850
    const std::string& title_utf8() const { return titleUtf8_; }
    const InfoBlock& info() const { return info_; }
    // The headwords, read-only once the database is open.
    const HeadwordTable& headwords() const { return headwords_; }
    std::int32_t count() const { return headwords_.count(); }
    std::string_view headword(std::int32_t n) const { return headwords_.headword(n); }

  private:
    std::string name_;
    std::string path_;
    std::shared_ptr<ByteSource> source_;
    std::string title_;
    std::string titleUtf8_;
    InfoBlock info_;
    HeadwordTable headwords_;
};

class DictCatalog {
  public:
    // Opens every book, names the databases; the first book that fails
    // fails the whole catalog, naming its path.
    static Result<DictCatalog> open(const std::vector<std::string>& paths);

    std::size_t size() const { return databases_.size(); }
    const DictDatabase& at(std::size_t i) const { return *databases_[i]; }
    // The database named `name` (case ignored), or -1.
    int find(std::string_view name) const;

  private:
    std::vector<std::shared_ptr<const DictDatabase>> databases_;
};

// One lookup thread's own open books, one per database of the catalog:
// an index and an entry reader keep a current position, so no two threads
// share them.
class DictBooks {
  public:
    explicit DictBooks(const DictCatalog& catalog) : catalog_(catalog), books_(catalog.size()) {}
    const DictCatalog& catalog() const { return catalog_; }
    // The book of database i, opened on first use; null when it no longer
    // opens.
    Book* book(std::size_t i);

  private:
    const DictCatalog& catalog_;
    std::vector<std::unique_ptr<Book>> books_;
};

// The books in `folder` (files ending in .vlx, in name order).
Result<std::vector<std::string>> books_in_folder(const std::string& folder);

}  // namespace quillon
