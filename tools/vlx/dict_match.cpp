/*
 * Turns a client's word into a list of entry numbers. match_headwords brings the word to the
 * book's code page and folds it with the rules the headword table uses, then searches in one of
 * three ways: the book's index plus the table for exact and prefix, a scan of the table for
 * substring and regular expressions, and the table's sorted views for the rest. Results pass
 * through one `add`, which enforces the limit and relies on being fed ascending numbers without
 * duplicates. The table is only read here, but an Index keeps a position between calls, so two
 * threads must not use one at the same time.
 */
#include "tools/vlx/dict_match.h"

#include <re2/re2.h>

#include <algorithm>

#include "bookdata/codepage.h"
#include "bookdata/key_encoding.h"
#include "tools/vlx/cli.h"

namespace quillon {

namespace {

char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Accented letters of a pattern become the letters they fold to; regular
// expression syntax is ASCII and passes through unchanged.
std::string fold_pattern(const DictFold& fold, std::string_view utf8) {
    // ASCII capitals are copied as they are; the case-insensitive option set in match_headwords
    // takes care of them.
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t start = pos;
        char32_t c = next_utf8(utf8, pos);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // A negative result means the book's code page lacks the character. It then stays in the
        // pattern as its original UTF-8 bytes, as does one that folds to nothing, so the pattern
        // does not silently lose a character.
        int b = unicode_to_book(c);
        std::string folded = b >= 0 ? fold.folded(std::string(1, static_cast<char>(b))) : "";
        if (!folded.empty())
            out += folded;
        else
            out.append(utf8.substr(start, pos - start));
    }
    return out;
}

// Despite the name this moves nothing in the index: it only computes the key to seek. The result
// is a status, 0 or -1, and on -1 `primary` is left as it was.
std::int32_t seek_primary(Index& index, std::string_view word, std::string& primary) {
    std::string text = argument_to_book(word);
    // The max() keeps a negative key length from becoming a huge unsigned number that would let
    // any word through.
    if (text.size() >= static_cast<std::size_t>(std::max(index.max_key_length(), 0)))
        return -1;
    primary = std::string(primary_part(index.index_encode_key(text)));
    return 0;
}

}  // namespace

const std::vector<DictStrategyInfo>& dict_strategies() {
    // Names must be lower case here, since find_dict_strategy lowers only the client's spelling
    // before it compares.
    static const std::vector<DictStrategyInfo> kStrategies = {
        {DictStrategy::Exact, "exact", "Match headwords exactly"},
        {DictStrategy::Prefix, "prefix", "Match prefixes"},
        {DictStrategy::Substring, "substring", "Match a part anywhere in the headword"},
        {DictStrategy::Suffix, "suffix", "Match suffixes"},
        {DictStrategy::Re, "re", "POSIX extended regular expressions"},
        {DictStrategy::Regexp, "regexp", "POSIX basic (old) regular expressions"},
        {DictStrategy::Soundex, "soundex", "Match by the Soundex code"},
        {DictStrategy::Lev, "lev", "Match headwords within Levenshtein distance 1"},
        {DictStrategy::Word, "word", "Match any word of the headword"},
        {DictStrategy::First, "first", "Match the first word of the headword"},
        {DictStrategy::Last, "last", "Match the last word of the headword"},
    };
    return kStrategies;
}

bool find_dict_strategy(std::string_view name, DictStrategy& out) {
    if (name == ".") {
        out = DictStrategy::Lev;
        return true;
    }
    for (const DictStrategyInfo& s : dict_strategies()) {
        std::string_view n = s.name;
        // The sizes are compared first because this form of std::equal reads as many characters
        // from `name` as `n` has.
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(),
                       [](char a, char b) { return a == lower_ascii(b); })) {
            out = s.strategy;
            return true;
        }
    }
    return false;
}

bool within_one_edit(std::string_view a, std::string_view b) {
    // From here `a` is the shorter one, so a deletion and an insertion are the same case: `b` has
    // one character more.
    if (a.size() > b.size())
        std::swap(a, b);
    if (b.size() - a.size() > 1)
        return false;
    std::size_t i = 0;
    while (i < a.size() && a[i] == b[i])
        ++i;
    // The shorter string is used up, so the two are equal or `b` has one more character at its
    // end.
    if (i == a.size())
        return true;
    if (a.size() == b.size()) {
        if (a.substr(i + 1) == b.substr(i + 1))
            return true;  // one substitution
        // A swap at the first difference: "abbey" and "abbye" part at i = 3, where "ey" faces "ye"
        // and nothing is left to compare.
        return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&
               a.substr(i + 2) == b.substr(i + 2);
    }
    // Skips the extra character of `b`: "hose" and "house" part at i = 2, and "se" equals "se"
    // after the "u".
    return a.substr(i) == b.substr(i + 1);  // one insertion
}

// The two syntaxes give the backslash opposite meanings before grouping characters, so it is
// removed where present and added where absent: "\(ab\)*+" becomes "(ab)*\+". A lone backslash at
// the very end is copied, and RE2 then rejects the pattern.
std::string basic_to_extended_regex(std::string_view basic) {
    std::string out;
    bool atStart = true;  // where a '*' stands for itself
    for (std::size_t i = 0; i < basic.size(); ++i) {
        char c = basic[i];
        if (c == '\\' && i + 1 < basic.size()) {
            char d = basic[++i];
            if (d == '(' || d == ')' || d == '{' || d == '}' || d == '|') {
                out.push_back(d);
                atStart = d == '(' || d == '|';
                continue;
            }
            out.push_back('\\');
            out.push_back(d);
        } else if (c == '[') {
            // A bracket expression is the same in both syntaxes.
            std::size_t end = i + 1;
            if (end < basic.size() && basic[end] == '^')
                ++end;
            // A "]" directly after "[" or "[^" is a member of the set and does not close it.
            if (end < basic.size() && basic[end] == ']')
                ++end;
            while (end < basic.size() && basic[end] != ']')
                ++end;
            out.append(basic.substr(i, end - i + 1));
            i = std::min(end, basic.size());
        } else if (c == '(' || c == ')' || c == '{' || c == '}' || c == '+' || c == '?' ||
                   c == '|') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '*' && atStart) {
            // "^*ab" becomes "^\*ab". The star then counts as an ordinary character, so a second
            // star after it repeats it.
            out += "\\*";
        } else {
            out.push_back(c);
            atStart = c == '^';
            continue;
        }
        atStart = false;
    }
    return out;
}

std::vector<std::int32_t> define_entries(Index& index, std::string_view word, std::size_t limit) {
    std::vector<std::int32_t> entries;
    std::string primary;
    if (seek_primary(index, word, primary) < 0 || primary.empty())
        return entries;
    // The position belongs to the key just returned, so it has to be read before index_next_key
    // moves on.
    for (auto key = index.index_seek_key(primary); key && entries.size() < limit;
         key = index.index_next_key()) {
        // Keys with exactly this primary part come first: the separator
        // sorts below every character.
        if (key->size() != primary.size() && (*key)[primary.size()] != kKeySeparator)
            break;
        entries.push_back(index.index_position());
    }
    return entries;
}

MatchOutcome match_headwords(const DictDatabase& db, Index& index, DictStrategy strategy,
                             std::string_view word, std::size_t limit) {
    MatchOutcome outcome;
    // `cut` is set only when one more entry arrives than fits: exactly `limit` matches leave it
    // false.
    auto add = [&](std::int32_t n) {
        if (outcome.entries.size() >= limit) {
            outcome.cut = true;
            return false;
        }
        outcome.entries.push_back(n);
        return true;
    };
    const HeadwordTable& table = db.headwords();
    const DictFold& fold = table.fold();
    const std::string query = fold.folded(argument_to_book(word));
    std::vector<std::int32_t> found;
    auto take = [&](std::span<const std::int32_t> entries) {
        found.insert(found.end(), entries.begin(), entries.end());
    };
    if (strategy == DictStrategy::Exact || strategy == DictStrategy::Prefix) {
        // The book's index first, then the headwords whose spelt-out fold
        // matches where the index's keys keep less ("grallae" for
        // "Grallæ"). Entry numbers are in index order, so that of the
        // first limit + 1 the index gives none is missed below the cut.
        if (strategy == DictStrategy::Exact) {
            // One entry beyond the limit is fetched so that `add` can notice the cut. With limit
            // 2, index entries 5, 8, 12 and table entry 3 merge to 3, 5, 8, 12; 3 and 5 are kept
            // and 8 sets `cut`.
            found = define_entries(index, word, limit + 1);
            if (!query.empty())
                take(table.with_folded(query));
        } else {
            std::string primary;
            if (seek_primary(index, word, primary) >= 0) {
                // Keys are not compared with `primary` here; the loop relies on the index calls to
                // end the run of matching keys.
                for (auto key = index.index_seek_key(primary); key && found.size() <= limit;
                     key = index.index_next_key())
                    found.push_back(index.index_position());
            }
            take(table.with_prefix(query));
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        for (std::int32_t n : found) {
            if (!add(n))
                break;
        }
        return outcome;
    }

    // Walks entry numbers upwards, so its hits need no sorting and it can stop as soon as the
    // limit is passed.
    auto scan = [&](auto&& hit) {
        for (std::int32_t n = 0; n < table.count(); ++n) {
            if (hit(n) && !add(n))
                break;
        }
    };
    switch (strategy) {
        case DictStrategy::Re:
        case DictStrategy::Regexp: {
            std::string pattern = fold_pattern(fold, word);
            if (strategy == DictStrategy::Regexp)
                pattern = basic_to_extended_regex(pattern);
            RE2::Options options;
            options.set_posix_syntax(true);
            options.set_longest_match(true);
            options.set_case_sensitive(false);
            options.set_log_errors(false);
            // 8 MiB for the compiled pattern and its matching state; a pattern too large for its
            // share fails to compile and is reported as a bad one.
            options.set_max_mem(8 << 20);
            RE2 re(pattern, options);
            if (!re.ok()) {
                outcome.badPattern = true;
                return outcome;
            }
            scan([&](std::int32_t n) {
                std::string_view p = table.plain(n);
                // The plain form keeps punctuation, so a pattern can ask for a hyphen or an
                // apostrophe. The match may lie anywhere unless the pattern is anchored.
                return RE2::PartialMatch(re2::StringPiece(p.data(), p.size()), re);
            });
            return outcome;
        }
        case DictStrategy::Substring:
            // An empty string is found in every headword, so a word that folds to nothing must not
            // reach the scan.
            if (!query.empty())
                scan([&](std::int32_t n) {
                    return table.folded(n).find(query) != std::string_view::npos;
                });
            return outcome;
        case DictStrategy::Suffix:
            if (!query.empty())
                take(table.with_suffix(query));
            break;
        case DictStrategy::Soundex:
            if (std::string code = soundex(query); !code.empty())
                take(table.with_soundex(code));
            break;
        case DictStrategy::Lev: {
            // A substitution or insertion at i keeps the word's first i bytes
            // and the rest after it: of the headwords with that beginning
            // and those with that end, the shorter list is tested. The word
            // itself counts as dictd counts it: only as the swap of two
            // equal neighbours ("abbey" lists "abbey", "house" does not).
            const std::string_view q = query;
            // Each list vouches for one end only, so both ends and the length are tested again.
            // For "hose" at i = 2, length 5 with "ho" and "se" accepts "house", and length 4 with
            // "ho" and "e" accepts "home".
            auto near = [&](std::string_view head, std::string_view tail, std::size_t length) {
                std::span<const std::int32_t> a = table.with_prefix(head);
                std::span<const std::int32_t> b = table.with_suffix(tail);
                for (std::int32_t n : a.size() < b.size() ? a : b) {
                    std::string_view f = table.folded(n);
                    if (f.size() == length && f != q && f.starts_with(head) && f.ends_with(tail))
                        found.push_back(n);
                }
            };
            if (q.empty())
                break;
            // An insertion has one more possible place than the word has bytes, hence the `<=`;
            // the other edits need a byte at i and are skipped in the last round.
            for (std::size_t i = 0; i <= q.size(); ++i) {
                near(q.substr(0, i), q.substr(i), q.size() + 1);
                if (i == q.size())
                    break;
                near(q.substr(0, i), q.substr(i + 1), q.size());
                if (q.size() > 1)
                    take(table.with_folded(std::string(q.substr(0, i)) +
                                           std::string(q.substr(i + 1))));
                // "huose" at i = 1 gives "h" + "o" + "u" + "se", which is "house".
                if (i + 1 < q.size())
                    take(table.with_folded(std::string(q.substr(0, i)) + q[i + 1] + q[i] +
                                           std::string(q.substr(i + 2))));
            }
            break;
        }
        case DictStrategy::Word:
        case DictStrategy::First:
        case DictStrategy::Last: {
            // The words are cut from the plain form because folding drops the punctuation that
            // parts them. `words` points into plainQuery, which must outlive it.
            std::string plainQuery = fold.plain(argument_to_book(word));
            std::vector<std::string_view> words = plain_words(plainQuery);
            if (words.size() > 1) {
                take(table.with_folded(query));  // a phrase: the whole headword
            } else if (words.size() == 1) {
                for (const HeadwordTable::Word& w : table.with_word(words.front())) {
                    if (strategy == DictStrategy::Word ||
                        (strategy == DictStrategy::First ? w.first : w.last))
                        found.push_back(w.entry);
                }
            }
            break;
        }
        default:
            break;
    }
    // The views give entries in no set order, and one entry can be found repeatedly: for "abbey",
    // "abbbey" turns up as an insertion at i = 1, 2 and 3. unique() removes only neighbours, so
    // the sort comes first.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (std::int32_t n : found) {
        if (!add(n))
            break;
    }
    return outcome;
}

}  // namespace quillon
