/*
 * Answers two lookups from one included list: the close form of a character, and the byte of a
 * letter joined with a combining mark. The list is included twice, each time with the other kind
 * of row defined as nothing, so each array takes only its own rows.
 */
#include "bookdata/transliteration.h"

#include <algorithm>
#include <iterator>

namespace quillon {

namespace {

struct CloseForm {
    std::uint32_t codePoint;
    const char* form;
};

constexpr CloseForm kCloseForms[] = {
#define CLOSE_FORM(cp, form) {cp, form},
#define COMPOSED(base, mark, byte)
#include "bookdata/transliteration_table.inc"
#undef CLOSE_FORM
#undef COMPOSED
};

struct Composed {
    char base;
    std::uint32_t mark;
    std::uint8_t byte;
};

constexpr Composed kComposed[] = {
#define CLOSE_FORM(cp, form)
#define COMPOSED(base, mark, byte) {base, mark, byte},
#include "bookdata/transliteration_table.inc"
#undef CLOSE_FORM
#undef COMPOSED
};

}  // namespace

const char* book_close_form(char32_t c) {
    // The binary search needs the CLOSE_FORM rows in ascending code point order; a row out of
    // place could be missed.
    auto it = std::lower_bound(std::begin(kCloseForms), std::end(kCloseForms), c,
                               [](const CloseForm& f, char32_t v) { return f.codePoint < v; });
    return it != std::end(kCloseForms) && it->codePoint == c ? it->form : nullptr;
}

int book_composed(char base, char32_t mark) {
    for (const Composed& k : kComposed) {
        if (k.base == base && k.mark == mark) {
            return k.byte;
        }
    }
    return -1;
}

}  // namespace quillon
