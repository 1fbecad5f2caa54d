#include "tools/vlx/dict_fold.h"

#include "bookdata/codepage.h"
#include "bookdata/index.h"
#include "tools/vlx/cli.h"
#include "tools/vlx/dict_headwords.h"

namespace quillon {

namespace {

const char* ligature(std::uint8_t c) {
    switch (c) {
        case 0x91:
        case 0x92:
            return "ae";
        case 0xE1:
            return "ss";
        case 0xE7:
        case 0xE8:
            return "th";
        default:
            return nullptr;
    }
}

}  // namespace

DictFold::DictFold(const CollationTables& tables) : tables_(tables) {}

DictFold DictFold::of(const Index& index) {
    return index.version() == 2 ? DictFold(index.collation()) : DictFold();
}

bool DictFold::letters(std::uint8_t c, std::string& out) const {
    if (!tables_) {
        // The fixed table keeps one letter of a ligature in the index (æ as
        // a); matching spells it out as the collation does, so that a
        // pattern or a word typed in ASCII finds it.
        if (const char* e = ligature(c)) {
            out += e;
            return true;
        }
        std::string f = fold_headword(std::string_view(reinterpret_cast<const char*>(&c), 1));
        out += f;
        return !f.empty();
    }
    const CollationTables& t = *tables_;
    // A primary weight reads back as the character of the table's first row
    // (the plain lower-case letters); a weight outside the table, or one
    // whose cell is empty, gives nothing.
    auto letter = [&](std::uint8_t weight) -> char {
        if (weight >= t.u || weight >= t.charTable.size())
            return 0;
        auto l = static_cast<char>(t.charTable[weight]);
        return fold_v1(static_cast<std::uint8_t>(l)) == static_cast<std::uint8_t>(l) ? l : 0;
    };
    const std::uint8_t a = t.weightPairs[2 * std::size_t{c}];
    const std::uint8_t b = t.weightPairs[2 * std::size_t{c} + 1];
    const std::size_t before = out.size();
    if (a == 0xFF) {
        if (b < t.expansions.size()) {
            for (char w : t.expansions[b].primary) {
                if (char l = letter(static_cast<std::uint8_t>(w)))
                    out.push_back(l);
            }
        }
    } else if (a != 0xFE) {
        if (char l = letter(a))
            out.push_back(l);
    }
    return out.size() > before;
}

std::string DictFold::folded(std::string_view bookText) const {
    std::string out;
    out.reserve(bookText.size());
    for (char ch : bookText)
        letters(static_cast<std::uint8_t>(ch), out);
    return out;
}

std::string DictFold::plain(std::string_view bookText) const {
    std::string out;
    out.reserve(bookText.size());
    for (char ch : bookText) {
        if (!letters(static_cast<std::uint8_t>(ch), out))
            out += book_to_utf8(std::string_view(&ch, 1));
    }
    return out;
}

}  // namespace quillon
