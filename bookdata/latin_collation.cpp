// Quillon's collation for code page 850. Primary weights: space 0, digits
// 1..10, letters a..z 11..36. Secondary weights 0..21 are plain rows of the
// character table (lower and upper case of each accent, so "lake" sorts
// before "Lake" and both before "laker"); 22..26 name the expansions (ae, AE,
// sharp s, thorn, Thorn); from 27 up each remaining character (punctuation,
// hyphen, apostrophe, symbols, box drawing, control bytes) has a weight of its
// own and no primary weight, in byte order. The largest weight stays well
// below 0xDF, so stored key bytes stay at 0x20 or above.
#include "bookdata/latin_collation.h"

#include <initializer_list>

namespace quillon {
namespace {

enum Row : std::uint8_t {
    kLower,
    kUpper,
    kAcute,
    kAcuteUpper,
    kGrave,
    kGraveUpper,
    kCircumflex,
    kCircumflexUpper,
    kDiaeresis,
    kDiaeresisUpper,
    kTilde,
    kTildeUpper,
    kRing,
    kRingUpper,
    kCedilla,
    kCedillaUpper,
    kStroke,
    kStrokeUpper,
    kDotless,
    kEth,
    kEthUpper,
    kOrdinal,
    kRows
};

struct Letter {
    std::uint8_t byte;
    char base;
    Row row;
};

// The accented letters of code page 850 with their base letter.
constexpr Letter kLetters[] = {
    {0x80, 'c', kCedillaUpper},
    {0x81, 'u', kDiaeresis},
    {0x82, 'e', kAcute},
    {0x83, 'a', kCircumflex},
    {0x84, 'a', kDiaeresis},
    {0x85, 'a', kGrave},
    {0x86, 'a', kRing},
    {0x87, 'c', kCedilla},
    {0x88, 'e', kCircumflex},
    {0x89, 'e', kDiaeresis},
    {0x8A, 'e', kGrave},
    {0x8B, 'i', kDiaeresis},
    {0x8C, 'i', kCircumflex},
    {0x8D, 'i', kGrave},
    {0x8E, 'a', kDiaeresisUpper},
    {0x8F, 'a', kRingUpper},
    {0x90, 'e', kAcuteUpper},
    {0x93, 'o', kCircumflex},
    {0x94, 'o', kDiaeresis},
    {0x95, 'o', kGrave},
    {0x96, 'u', kCircumflex},
    {0x97, 'u', kGrave},
    {0x98, 'y', kDiaeresis},
    {0x99, 'o', kDiaeresisUpper},
    {0x9A, 'u', kDiaeresisUpper},
    {0x9B, 'o', kStroke},
    {0x9D, 'o', kStrokeUpper},
    {0xA0, 'a', kAcute},
    {0xA1, 'i', kAcute},
    {0xA2, 'o', kAcute},
    {0xA3, 'u', kAcute},
    {0xA4, 'n', kTilde},
    {0xA5, 'n', kTildeUpper},
    {0xA6, 'a', kOrdinal},
    {0xA7, 'o', kOrdinal},
    {0xB5, 'a', kAcuteUpper},
    {0xB6, 'a', kCircumflexUpper},
    {0xB7, 'a', kGraveUpper},
    {0xC6, 'a', kTilde},
    {0xC7, 'a', kTildeUpper},
    {0xD0, 'd', kEth},
    {0xD1, 'd', kEthUpper},
    {0xD2, 'e', kCircumflexUpper},
    {0xD3, 'e', kDiaeresisUpper},
    {0xD4, 'e', kGraveUpper},
    {0xD5, 'i', kDotless},
    {0xD6, 'i', kAcuteUpper},
    {0xD7, 'i', kCircumflexUpper},
    {0xD8, 'i', kDiaeresisUpper},
    {0xDE, 'i', kGraveUpper},
    {0xE0, 'o', kAcuteUpper},
    {0xE2, 'o', kCircumflexUpper},
    {0xE3, 'o', kGraveUpper},
    {0xE4, 'o', kTilde},
    {0xE5, 'o', kTildeUpper},
    {0xE9, 'u', kAcuteUpper},
    {0xEA, 'u', kCircumflexUpper},
    {0xEB, 'u', kGraveUpper},
    {0xEC, 'y', kAcute},
    {0xED, 'y', kAcuteUpper},
};

struct ExpansionSpec {
    std::uint8_t byte;
    const char* letters;
};

constexpr ExpansionSpec kExpansions[] = {
    {0x91, "ae"}, {0x92, "ae"}, {0xE1, "ss"}, {0xE7, "th"}, {0xE8, "th"}};

std::uint8_t primary_of(char c) {
    if (c == ' ')
        return 0;
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(1 + (c - '0'));
    return static_cast<std::uint8_t>(11 + (c - 'a'));
}

CollationTables build() {
    CollationTables t;
    constexpr std::uint8_t kColumns = 37;
    t.s1 = kRows;
    t.s2 = static_cast<std::uint8_t>(kRows + std::size(kExpansions));
    t.u = kColumns;
    t.v = kRows;
    t.l = 3;
    t.charTable.assign(std::size_t{kColumns} * kRows, 0);
    std::array<bool, 256> placed{};
    auto put = [&](std::uint8_t byte, std::uint8_t primary, std::uint8_t row) {
        t.weightPairs[2 * byte] = primary;
        t.weightPairs[2 * byte + 1] = row;
        t.charTable[std::size_t{row} * kColumns + primary] = byte;
        placed[byte] = true;
    };
    put(' ', 0, kLower);
    for (char c = '0'; c <= '9'; ++c)
        put(static_cast<std::uint8_t>(c), primary_of(c), kLower);
    for (char c = 'a'; c <= 'z'; ++c) {
        put(static_cast<std::uint8_t>(c), primary_of(c), kLower);
        put(static_cast<std::uint8_t>(c - 0x20), primary_of(c), kUpper);
    }
    for (const Letter& l : kLetters)
        put(l.byte, primary_of(l.base), l.row);
    for (std::size_t e = 0; e < std::size(kExpansions); ++e) {
        const ExpansionSpec& x = kExpansions[e];
        CollationTables::Expansion rec;
        for (const char* p = x.letters; *p; ++p)
            rec.primary.push_back(static_cast<char>(primary_of(*p)));
        rec.secondary = static_cast<std::uint8_t>(t.s1 + e);
        rec.character = x.byte;
        t.expansions.push_back(rec);
        t.secondaryMap.push_back(static_cast<std::uint8_t>(e));
        t.weightPairs[2 * x.byte] = 0xFF;
        t.weightPairs[2 * x.byte + 1] = static_cast<std::uint8_t>(e);
        placed[x.byte] = true;
    }
    // Every other byte from 0x01 up: no primary weight, a secondary weight
    // of its own. NUL never occurs in a display form.
    placed[0] = true;
    t.weightPairs[0] = 0xFE;
    t.weightPairs[1] = 0xDF;
    for (int b = 1; b < 256; ++b) {
        if (placed[b])
            continue;
        t.weightPairs[2 * b] = 0xFE;
        t.weightPairs[2 * b + 1] = static_cast<std::uint8_t>(t.s1 + t.secondaryMap.size());
        t.secondaryMap.push_back(static_cast<std::uint8_t>(b));
    }
    return t;
}

}  // namespace

const CollationTables& latin_collation() {
    static const CollationTables tables = build();
    return tables;
}

}  // namespace quillon
