#include "tools/vlx/dict_catalog.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "bookdata/codepage.h"
#include "bookdata/key_encoding.h"
#include "bookdata/mapped_source.h"
#include "tools/vlx/cli.h"

namespace quillon {

namespace {

// Decoded index pages each lookup thread keeps per book. Every thread has
// its own books, so that the index's default (sized for the one reader of
// the program) would grow the server by that much per thread under load; a
// lookup decodes one or two pages, and decoding a page is quick.
constexpr std::size_t kLookupPageCacheBytes = std::size_t{256} << 10;

}  // namespace

std::vector<std::string> database_names(const std::vector<std::string>& titles) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const std::string& title : titles) {
        std::string base;
        for (char c : fold_headword(title)) {
            if (c != ' ')
                base.push_back(c);
        }
        if (base.empty())
            base = "book";
        std::string name = base;
        for (int n = 2; taken.count(name); ++n)
            name = base + std::to_string(n);
        taken.insert(name);
        names.push_back(name);
    }
    return names;
}

Result<std::unique_ptr<DictDatabase>> DictDatabase::open(const std::string& path) {
    // The file is mapped once for every lookup thread's book; a source that
    // is not a mapping (a file that cannot be mapped) reads through a file
    // position, so each thread then opens its own.
    std::shared_ptr<ByteSource> source = open_mapped_source(path);
    bool shared = source && source->view(0, 1).has_value();
    Result<std::unique_ptr<Book>> opened = Book::open_source(source, path);
    if (!opened)
        return Status::error(path + ": " + book_to_utf8(opened.status().message()),
                             opened.status().code());
    Book& book = *opened.value();
    auto db = std::make_unique<DictDatabase>();
    db->path_ = path;
    if (shared)
        db->source_ = std::move(source);
    db->title_ = book.header().title;
    db->titleUtf8_ = book_to_utf8(db->title_);
    db->info_ = book.info();
    Index& index = book.index();
    db->headwords_ = HeadwordTable(DictFold::of(index));
    std::int32_t total = index.index_count();
    std::int32_t read = 0;
    for (auto key = index.index_seek_key(std::nullopt); key && read < total;
         key = index.index_next_key(), ++read) {
        if (read >= (1 << 22))
            return Status::error(path + ": too many headwords to serve");
        db->headwords_.add(index.index_decode_key(*key).value_or(std::string()));
    }
    if (read != total || index.damaged())
        return Status::error(path + ": the index cannot be read through; " + kNotABookMessage);
    db->headwords_.finish();
    return db;
}

Result<DictCatalog> DictCatalog::open(const std::vector<std::string>& paths) {
    DictCatalog catalog;
    std::vector<std::string> titles;
    for (const std::string& path : paths) {
        Result<std::unique_ptr<DictDatabase>> db = DictDatabase::open(path);
        if (!db)
            return db.status();
        titles.push_back(db.value()->title());
        catalog.databases_.push_back(std::move(db.value()));
    }
    std::vector<std::string> names = database_names(titles);
    for (std::size_t i = 0; i < names.size(); ++i)
        std::const_pointer_cast<DictDatabase>(catalog.databases_[i])->set_name(names[i]);
    return catalog;
}

int DictCatalog::find(std::string_view name) const {
    for (std::size_t i = 0; i < databases_.size(); ++i) {
        const std::string& n = databases_[i]->name();
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(),
                       [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b + 32 : b); }))
            return static_cast<int>(i);
    }
    return -1;
}

Book* DictBooks::book(std::size_t i) {
    if (i >= books_.size())
        return nullptr;
    if (!books_[i]) {
        const DictDatabase& d = catalog_.at(i);
        Result<std::unique_ptr<Book>> opened =
            d.source() ? Book::open_source(d.source(), d.path()) : Book::open(d.path());
        if (!opened)
            return nullptr;
        books_[i] = std::move(opened.value());
        books_[i]->index().set_page_cache_limit(kLookupPageCacheBytes);
    }
    return books_[i].get();
}

Result<std::vector<std::string>> books_in_folder(const std::string& folder) {
    std::error_code ec;
    std::vector<std::string> paths;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return Status::error(folder + ": " + ec.message(), StatusCode::CannotOpen);
    for (const auto& entry : it) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (ext == ".vlx" && entry.is_regular_file(ec))
            paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace quillon
