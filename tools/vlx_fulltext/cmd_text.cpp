// vlx text: the entries whose text matches a query, best first.

#include <optional>
#include <ostream>

#include "fulltext/entry_words.h"
#include "fulltext/text_index.h"
#include "tools/vlx/cli.h"
#include "tools/vlx/entry_output.h"
#include "tools/vlx/open_book.h"
#include "tools/vlx_fulltext/text_commands.h"

namespace quillon {

namespace {

constexpr std::size_t kSnippetBytes = 120;

std::string one_line(const EntryWords& words) {
    std::string text;
    for (const std::string& line : words.lines) {
        if (line.empty())
            continue;
        if (!text.empty())
            text.push_back(' ');
        text += line;
    }
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

}  // namespace

int run_text_command(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    CommandLine cl(args, {"limit", "language"}, {"json"});
    std::optional<long> limit = cl.number("limit", 1, 1000000, 20);
    if (!cl.ok() || !limit)
        return usage_error(err, "text", cl.error());
    if (cl.positional().size() != 2)
        return usage_error(err, "text", "expected BOOK and QUERY");
    const std::string& path = cl.positional()[0];
    TextIndexOptions options;
    options.language = cl.value("language").value_or(kDefaultTextLanguage);
    if (!text_language_known(options.language))
        return usage_error(err, "text", "no stemmer for the language '" + options.language + "'");

    // An index of the book as it is now answers without the book: it holds
    // the text it was built from. The book is opened only to build one, or
    // to say what is wrong with it.
    std::optional<OpenBook> book;
    auto open_book = [&] {
        if (!book)
            book.emplace("text", path, err);
        return book->ok();
    };
    auto finish = [&](int code) { return book ? book->finish(code) : code; };
    Result<std::unique_ptr<TextIndex>> index = TextIndex::open(path, options);
    if (!index) {
        if (!open_book())
            return finish(kExitDamaged);
        index = TextIndex::open_or_build(path, options);
    }
    if (!index) {
        err << "vlx text: " << path << ": " << index.status().message() << "\n";
        return finish(kExitDamaged);
    }
    Result<TextMatches> matches =
        index.value()->search(cl.positional()[1], static_cast<int>(*limit));
    if (!matches && matches.status().code() == StatusCode::TextIndexMissing) {
        // The index turned out damaged while it was read: build it again.
        if (!open_book())
            return finish(kExitDamaged);
        index = TextIndex::open_or_build(path, options);
        if (index)
            matches = index.value()->search(cl.positional()[1], static_cast<int>(*limit));
    }
    if (!matches) {
        err << "vlx text: " << matches.status().message() << "\n";
        return finish(matches.status().code() == StatusCode::TextQueryError ? kExitUsage
                                                                            : kExitDamaged);
    }
    const std::vector<TextHit>& hits = matches.value().hits();
    for (std::size_t i = 0; i < hits.size(); ++i) {
        // The index keeps the text it was built from, which is the book's
        // (its name is taken from the book's contents).
        std::optional<EntryWords> words = matches.value().stored_words(i);
        if (!words && open_book())
            words = read_entry_words(book->book(), hits[i].entry);
        if (!words)
            return finish(kExitDamaged);
        std::string snippet = matches.value().snippet(i, one_line(*words), kSnippetBytes, "[", "]");
        if (cl.flag("json")) {
            out << "{\"entry\":" << hits[i].entry
                << ",\"headword\":" << json_string(words->headword)
                << ",\"percent\":" << hits[i].percent << ",\"snippet\":" << json_string(snippet)
                << "}\n";
        } else {
            out << hits[i].entry << '\t' << words->headword << '\t' << snippet << '\n';
        }
    }
    if (hits.empty()) {
        err << "Nothing found\n";
        return finish(kExitNotFound);
    }
    return finish(kExitOk);
}

}  // namespace quillon
