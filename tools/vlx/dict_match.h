#pragma once
// The MATCH strategies of `vlx serve` over one database. Every strategy
// compares headwords folded by the book's key rules (DictFold: case, accents
// and punctuation ignored, expansions such as æ to ae where the book's
// collation has them), so "abbe" finds "Abbé" the way the book's own lookups
// do; exact and prefix go through the book's index. Regular expressions run on RE2,
// in time linear in the headword.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bookdata/index.h"
#include "tools/vlx/dict_catalog.h"

namespace quillon {

enum class DictStrategy {
    Exact,
    Prefix,
    Substring,
    Suffix,
    Re,
    Regexp,
    Soundex,
    Lev,
    Word,
    First,
    Last
};

struct DictStrategyInfo {
    DictStrategy strategy;
    const char* name;
    const char* description;
};

// Every strategy in the order SHOW STRAT lists them.
const std::vector<DictStrategyInfo>& dict_strategies();
// The strategy named `name` (case ignored; "." is the default, lev); false
// when there is none.
bool find_dict_strategy(std::string_view name, DictStrategy& out);

// Whether `a` and `b` are at most one insertion, deletion, substitution or
// swap of neighbours apart.
bool within_one_edit(std::string_view a, std::string_view b);
// A basic (POSIX obsolete) regular expression in the extended syntax.
std::string basic_to_extended_regex(std::string_view basic);

struct MatchOutcome {
    std::vector<std::int32_t> entries;  // in index order
    bool badPattern = false;            // a regular expression that does not compile
    bool cut = false;                   // stopped at the limit
};

// The entries of `db` whose headwords match `word` (UTF-8) by `strategy`,
// at most `limit`. `index` is the calling thread's index of the same book.
MatchOutcome match_headwords(const DictDatabase& db, Index& index, DictStrategy strategy,
                             std::string_view word, std::size_t limit);

// The entries DEFINE sends for `word` (UTF-8): every headword whose primary
// part is the word's, in index order, at most `limit`.
std::vector<std::int32_t> define_entries(Index& index, std::string_view word, std::size_t limit);

}  // namespace quillon
