#pragma once
// How the DICT strategies fold a headword: as the book's own index folds
// its keys, so that a MATCH finds what the book's lookups find. A book of
// key version 2 folds with its collation, letter by letter from the primary
// weights, so that an expansion gives all its letters ("grallæ" folds to
// "grallae"); one of version 1 with the fixed table (fold_headword), but
// with the ligatures spelt out as the collation spells them (æ as ae, ß as
// ss, þ as th) where the table keeps one letter or none.

#include <optional>
#include <string>
#include <string_view>

#include "bookdata/key_encoding.h"

namespace quillon {

class Index;

class DictFold {
  public:
    DictFold() = default;  // the fixed table of version 1
    explicit DictFold(const CollationTables& tables);
    // The fold of `index`'s keys.
    static DictFold of(const Index& index);

    // Case, accents and punctuation folded away (code page 850 in, ASCII
    // letters, digits and spaces out).
    std::string folded(std::string_view bookText) const;
    // Case and accents folded, punctuation kept (in UTF-8).
    std::string plain(std::string_view bookText) const;

  private:
    // Appends the letters of `c` to `out`; false when it has none.
    bool letters(std::uint8_t c, std::string& out) const;

    std::optional<CollationTables> tables_;
};

}  // namespace quillon
