#pragma once
// The parts of a full-text index that its builder and its reader share.

#include <xapian.h>

namespace quillon {

// A headword's words count this many times one word of the body.
inline constexpr Xapian::termcount kHeadwordWeight = 5;
// Positions left free between the headword and each line, so that a phrase
// never runs from one into the next.
inline constexpr Xapian::termpos kFieldGap = 100;

// A document's data is its entry's headword and text lines, each ended by
// this byte, so that snippets need not read the book.
inline constexpr char kDataLineEnd = '\n';

// Metadata of a finished index, checked when it is opened.
inline constexpr const char* kMetaFormat = "quillon.format";
inline constexpr const char* kFormatValue = "2";
inline constexpr const char* kMetaEntries = "quillon.entries";
inline constexpr const char* kMetaLanguage = "quillon.language";
inline constexpr const char* kMetaKey = "quillon.key";

}  // namespace quillon
