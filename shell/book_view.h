#pragma once
// BookView: the per-book record behind a book's index window. Everything the
// lookups, the searches and the entry window need about one open book is
// reached through it: the book record, its three open sections, its windows,
// the result list of the last wildcard search and the lookup state.
//
// Lifetime: book opening creates it and fills the sections; the index window
// owns it from creation and its destroy handler releases it together with the
// sections. `entryWindow` is the book's one entry window, or none.

#include <cstdint>
#include <memory>
#include <string>

#include "bookdata/book_file.h"
#include "bookdata/index.h"
#include "bookdata/text_section.h"
#include "resources/ids.h"
#include "toolkit/string_list.h"
#include "toolkit/types.h"

namespace quillon {

struct BookRecord;

// Bits of BookView::flags.
enum BookViewFlag : std::uint32_t {
    // The search field is where Search looks for its text.
    kSearchFieldActive = 0x1,
    // The list has the focus, or a lookup left a row selected without
    // opening its entry.
    kListActive = 0x2,
    // The index window is closing: focus handling does nothing.
    kClosing = 0x100,
    // The index window is being built: the list ignores focus gains.
    kBuilding = 0x200,
};

inline constexpr std::uint16_t kBookViewCheck = 0xABCD;
// The flags a new BookView starts with: Building and a bit nothing tests.
inline constexpr std::uint32_t kInitialBookViewFlags = 0x204;

struct BookView {
    std::uint16_t checkValue = kBookViewCheck;
    BookRecord* book = nullptr;
    std::unique_ptr<Index> index;
    // A second reader of the same index for what only observes the book (the
    // script mode's dump), opened when first needed.
    std::unique_ptr<Index> peekIndex;
    std::unique_ptr<EntryReader> entryText;
    tk::Win entryWindow = nullptr;
    std::unique_ptr<InfoBlock> infoBlock;
    // The language of the headwords, which chooses the word forms
    // (search/core/language_of_book.h); "" when unknown.
    std::string language;
    tk::Win headwordList = nullptr;
    tk::Win indexWindow = nullptr;
    // The Revert button is control kRevertButton of `indexWindow`.
    int revertButton = kRevertButton;
    // The Revert state last set by the Search button.
    std::int16_t revertEnabled = 0;
    // The result list of the last wildcard search (text: headword in the
    // book code page, value: its entry number); none while the whole index
    // is shown.
    std::unique_ptr<tk::StringList> results;
    // The element of `results` the row-text provider read last, and its row
    // (-2 when none has been read).
    tk::StringList::Element resultCursor = tk::StringList::kNone;
    std::int32_t resultCursorRow = -2;
    // Entry number found by the last prefix match of type-ahead.
    std::int32_t lastMatch = 0;
    // Entry opened at the next paint of the index window; -1 for none.
    std::int32_t pendingEntry = -1;
    // Point size of the entry window's font.
    std::int16_t entryFontSize = 12;
    std::uint32_t flags = kInitialBookViewFlags;
    // Line height of the list font (leading + ascent + descent).
    std::int16_t lineHeight = 0;
};

}  // namespace quillon
