#pragma once
// vlx export stardict: a book as a StarDict dictionary, NAME.ifo, NAME.idx
// and NAME.dict.dz, which sdcv reads and vlx import stardict reads back.
//
//   .ifo       "StarDict's dict ifo file", version=2.4.2, wordcount,
//              idxfilesize, bookname (the title), sametypesequence=m
//   .idx       per headword: its UTF-8 bytes, NUL, the offset and the size
//              of its text in the .dict (32-bit big-endian), in StarDict's
//              order: ASCII letters compared without case, then bytes
//   .dict.dz   the texts (dictzip), plain text (type m) without the
//              headword line when that line is the headword alone
// StarDict's 32-bit offsets hold texts of up to 4 GiB, and its words are
// shorter than kMaxStardictWord bytes: longer headwords are left out.

#include <string>
#include <string_view>

#include "bookdata/status.h"

namespace quillon {

class Book;

inline constexpr std::size_t kMaxStardictWord = 256;

// Writes NAME.dict.dz, NAME.idx and last NAME.ifo; `entries` gets the
// entries written, `tooLong` those left out.
Status export_stardict(Book& book, const std::string& name, std::size_t& entries,
                       std::size_t& tooLong);

}  // namespace quillon
