// Opening a full-text index and asking it queries.

#include "fulltext/text_index.h"

#include <xapian.h>

#include <filesystem>
#include <set>

#include "bookdata/book.h"
#include "fulltext/entry_words.h"
#include "fulltext/index_location.h"
#include "fulltext/text_index_format.h"

namespace quillon {

namespace {

// A wildcard stands for at most this many words (the most frequent ones).
constexpr Xapian::termcount kMaxWildcardWords = 1000;

// MSet::snippet escapes for HTML; the callers want the text itself.
std::string unescape_html(std::string_view s) {
    static const struct {
        std::string_view entity;
        char c;
    } kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        bool replaced = false;
        if (s[i] == '&') {
            for (const auto& e : kEntities) {
                if (s.substr(i, e.entity.size()) == e.entity) {
                    out.push_back(e.c);
                    // Stepping past the whole entity keeps its result from being read again:
                    // "&amp;lt;" gives "&lt;", not "<".
                    i += e.entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out.push_back(s[i++]);
    }
    return out;
}

}  // namespace

bool text_language_known(const std::string& language) {
    try {
        Xapian::Stem stem(language);
        return true;
    } catch (const Xapian::Error&) {
        return false;
    }
}

struct TextIndex::Db {
    Xapian::Database db;
};

// What a result needs after search has returned. Xapian's handles share their internals by
// reference count, so the matches stay usable after the TextIndex that made them is destroyed.
struct TextMatches::State {
    Xapian::Database db;
    Xapian::Enquire enquire;
    Xapian::MSet mset;
    Xapian::Stem stem;
    explicit State(const Xapian::Database& d) : db(d), enquire(d) {}
};

// Defaulted here and not in the header, because the unique_ptr to State can only be destroyed
// where State is a complete type.
TextMatches::TextMatches() = default;
TextMatches::~TextMatches() = default;
TextMatches::TextMatches(TextMatches&&) noexcept = default;
TextMatches& TextMatches::operator=(TextMatches&&) noexcept = default;

TextIndex::~TextIndex() = default;

// Finds the file by the key of the book as it is now, then checks the file's own metadata and
// document ids before handing it out. A failed check ends with the file deleted, so that a build
// can start again under the same name.
Result<std::unique_ptr<TextIndex>> TextIndex::open(const std::string& bookPath,
                                                   const TextIndexOptions& options) {
    std::string folder = options.folder.empty() ? default_fulltext_folder() : options.folder;
    Result<IndexLocation> located = locate_index(bookPath, folder, options.language);
    if (!located)
        return located.status();
    const std::string file = located.value().index_file();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return Status::error("the book has no full-text index yet", StatusCode::TextIndexMissing);

    std::unique_ptr<TextIndex> index(new TextIndex());
    index->file_ = file;
    index->language_ = options.language;
    std::string problem;
    try {
        index->db_ = std::make_unique<Db>(Db{Xapian::Database(file)});
        Xapian::Database& db = index->db_->db;
        std::string entries = db.get_metadata(kMetaEntries);
        // These are the values build_text_index writes to its first shard. The key is compared
        // although the file name already holds it, which catches an index copied or renamed from
        // another book.
        if (db.get_metadata(kMetaFormat) != kFormatValue ||
            db.get_metadata(kMetaKey) != located.value().key ||
            db.get_metadata(kMetaLanguage) != options.language || entries.empty()) {
            problem = "the full-text index does not describe this book";
        } else {
            index->entryCount_ = static_cast<std::int32_t>(std::stol(entries));
            // As many documents as entries, with the highest id equal to that count, means the ids
            // run from 1 without a gap. Documents 1, 2 and 4 have the right count for three
            // entries but fail on the last id. An empty book has no last id to compare.
            if (db.get_doccount() != static_cast<Xapian::doccount>(index->entryCount_) ||
                (index->entryCount_ > 0 &&
                 db.get_lastdocid() != static_cast<Xapian::docid>(index->entryCount_)))
                problem = "the full-text index is incomplete";
        }
    } catch (const Xapian::Error& e) {
        problem = "the full-text index cannot be read: " + e.get_description();
    } catch (const std::exception&) {
        // Xapian::Error does not derive from std::exception, so both handlers are needed; this one
        // takes what std::stol throws when the stored count is not a number or is too large.
        problem = "the full-text index cannot be read";
    }
    if (!problem.empty()) {
        index.reset();
        std::filesystem::remove(file, ec);
        return Status::error(problem, StatusCode::TextIndexMissing);
    }
    return index;
}

// Only a missing index leads to a build; other failures, such as a book that cannot be opened, are
// returned as they are. The second open computes the key afresh, so a book changed during the
// build is reported as missing and not built again.
Result<std::unique_ptr<TextIndex>> TextIndex::open_or_build(const std::string& bookPath,
                                                            const TextIndexOptions& options,
                                                            const TextBuildProgress& progress) {
    Result<std::unique_ptr<TextIndex>> index = open(bookPath, options);
    if (index || index.status().code() != StatusCode::TextIndexMissing)
        return index;
    Status built = build_text_index(bookPath, options, progress);
    if (!built)
        return built;
    return open(bookPath, options);
}

Result<TextMatches> TextIndex::search(std::string_view query, int limit) {
    bool blank = true;
    for (char c : query)
        blank = blank && (c == ' ' || c == '\t' || c == '\n' || c == '\r');
    if (blank)
        return Status::error("Type the words to search for.", StatusCode::TextQueryError);
    TextMatches matches;
    try {
        Xapian::QueryParser parser;
        Xapian::Stem stem(language_);
        parser.set_stemmer(stem);
        // Must agree with the strategy in index_range, which stores each word as it stands and
        // also its stem under a Z prefix. With a different strategy the parser could ask for terms
        // the index does not hold.
        parser.set_stemming_strategy(Xapian::QueryParser::STEM_SOME);
        parser.set_database(db_->db);
        parser.set_default_op(Xapian::Query::OP_AND);
        parser.set_max_expansion(kMaxWildcardWords, Xapian::Query::WILDCARD_LIMIT_MOST_FREQUENT);
        // FLAG_PURE_NOT lets a query such as "NOT cat" stand alone, which the parser rejects by
        // default.
        Xapian::Query parsed =
            parser.parse_query(std::string(query), Xapian::QueryParser::FLAG_DEFAULT |
                                                       Xapian::QueryParser::FLAG_WILDCARD |
                                                       Xapian::QueryParser::FLAG_PURE_NOT);
        if (parsed.empty())
            return Status::error("The query has no words to search for.",
                                 StatusCode::TextQueryError);
        matches.state_ = std::make_unique<TextMatches::State>(db_->db);
        matches.state_->stem = stem;
        matches.state_->enquire.set_query(parsed);
        matches.state_->mset =
            matches.state_->enquire.get_mset(0, static_cast<Xapian::doccount>(std::max(limit, 0)));
        const Xapian::MSet& mset = matches.state_->mset;
        matches.estimated_ = mset.get_matches_estimated();
        for (Xapian::MSetIterator it = mset.begin(); it != mset.end(); ++it) {
            Xapian::docid id = *it;
            // Ids start at 1, so document 1 is entry 0. Skipping ids outside the range keeps every
            // hit's entry between 0 and entryCount_ - 1.
            if (id == 0 || id > static_cast<Xapian::docid>(entryCount_))
                continue;
            matches.hits_.push_back({static_cast<std::int32_t>(id - 1), it.get_percent()});
        }
    } catch (const Xapian::QueryParserError& e) {
        return Status::error("The query cannot be read: " + e.get_msg(),
                             StatusCode::TextQueryError);
    } catch (const Xapian::DatabaseError& e) {
        // An index that fails while it is being queried is deleted and reported as missing, as in
        // open, so the next open_or_build makes a new one.
        std::error_code ec;
        std::filesystem::remove(file_, ec);
        return Status::error("the full-text index cannot be read: " + e.get_description(),
                             StatusCode::TextIndexMissing);
    } catch (const Xapian::Error& e) {
        return Status::error("full-text search: " + e.get_description(),
                             StatusCode::TextIndexFailed);
    }
    return matches;
}

// Undoes the record layout of index_range: the headword, then each line, each followed by
// kDataLineEnd. A record for the headword "cat" with two text lines holds three terminators and
// gives back one headword and two lines.
std::optional<EntryWords> TextMatches::stored_words(std::size_t i) const {
    if (!state_ || i >= hits_.size())
        return std::nullopt;
    std::string data;
    try {
        Xapian::docid id = static_cast<Xapian::docid>(hits_[i].entry) + 1;
        data = state_->db.get_document(id).get_data();
    } catch (const Xapian::Error&) {
        return std::nullopt;
    }
    EntryWords words;
    std::size_t start = 0;
    bool first = true;
    for (std::size_t end; (end = data.find(kDataLineEnd, start)) != std::string::npos;
         start = end + 1) {
        if (first)
            words.headword = data.substr(start, end - start);
        else
            words.lines.push_back(data.substr(start, end - start));
        first = false;
    }
    // No terminator at all, or bytes left after the last one, means the record is not whole.
    if (first || start != data.size())
        return std::nullopt;
    return words;
}

// The hit number is only checked for range; what counts as a match comes from the query behind the
// MSet, applied to the given text.
std::string TextMatches::snippet(std::size_t i, const std::string& text, std::size_t length,
                                 const std::string& before, const std::string& after) const {
    if (!state_ || i >= hits_.size())
        return {};
    try {
        // Markers that cannot occur in the text, replaced once the snippet is
        // unescaped.
        const std::string start = "\x01", end = "\x02";
        // Marker bytes already in the text become spaces, or they would come out as false
        // highlights.
        std::string clean = text;
        for (char& c : clean)
            if (c == '\x01' || c == '\x02')
                c = ' ';
        std::string s = state_->mset.snippet(
            clean, length, state_->stem, Xapian::MSet::SNIPPET_BACKGROUND_MODEL, start, end, "...");
        // Unescaping comes before the markers are replaced, so entities inside `before` and
        // `after` reach the caller untouched.
        s = unescape_html(s);
        std::string out;
        for (char c : s) {
            if (c == '\x01')
                out += before;
            else if (c == '\x02')
                out += after;
            else
                out.push_back(c);
        }
        return out;
    } catch (const Xapian::Error&) {
        return {};
    }
}

// Works by comparing words, not stored positions: it collects the terms by which the document
// matched, then cuts the lines with split_words until a word fits one of them.
std::optional<TextMatches::WordAt> TextMatches::first_matched_word(
    std::size_t i, const std::vector<std::string>& lines) const {
    if (!state_ || i >= hits_.size())
        return std::nullopt;
    std::set<std::string> terms;
    try {
        Xapian::docid id = static_cast<Xapian::docid>(hits_[i].entry) + 1;
        for (Xapian::TermIterator t = state_->enquire.get_matching_terms_begin(id);
             t != state_->enquire.get_matching_terms_end(id); ++t)
            terms.insert(*t);
    } catch (const Xapian::Error&) {
        return std::nullopt;
    }
    for (std::size_t l = 0; l < lines.size(); ++l) {
        std::optional<WordAt> found;
        split_words(lines[l], [&](const std::string& word, int start, int length) {
            if (found)
                return;
            // A term is either the plain word or a stem with Z in front. A search for "running" in
            // English matches through the term "Zrun"; the word "runs" in a line has the stem
            // "run" and is therefore found.
            if (terms.count(word) || terms.count("Z" + state_->stem(word)))
                found = WordAt{static_cast<int>(l), start, length};
        });
        if (found)
            return found;
    }
    return std::nullopt;
}

}  // namespace quillon
