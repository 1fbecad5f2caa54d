#pragma once
// Stored keys: how a headword's display form (code page 850) is kept in the
// index so that byte order is dictionary order. A stored key is the primary
// part (letters only, case, accents and punctuation folded away), then, when
// the spelling needs it, the separator 0x01 and the secondary part. Version 1
// folds with a fixed table; version 2 uses collation weights stored in the
// book. Keys and display forms here carry no terminating NUL.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

inline constexpr char kKeySeparator = 0x01;

// Version-2 collation tables as stored in the index section.
struct CollationTables {
    struct Expansion {
        std::string primary;  // primary weights, without the 0x20 offset
        std::uint8_t secondary = 0;
        std::uint8_t character = 0;
    };

    std::uint8_t s1 = 0;  // secondary weights below s1 are plain
    std::uint8_t s2 = 0;  // s1..s2-1 name expansions; s2 and above, characters
    std::uint8_t u = 0;   // columns of the character table (primary weights)
    std::uint8_t v = 0;   // rows of the character table (secondary weights)
    std::uint8_t l = 0;   // stored length of an expansion string
    // For each code page 850 byte: its first weight byte, then its second.
    std::array<std::uint8_t, 512> weightPairs{};
    std::vector<Expansion> expansions;       // K records
    std::vector<std::uint8_t> charTable;     // v rows of u bytes, row-major
    std::vector<std::uint8_t> secondaryMap;  // Q bytes
};

// The version-1 fold of a byte: its primary byte, or -1 when it is dropped
// from the primary part. 0xE1 (sharp s) folds to two bytes and reports -1
// here; encode_key_v1 handles it.
int fold_v1(std::uint8_t c);

std::string encode_key_v1(std::string_view display);
// The same into `key`, reusing its storage.
void encode_key_v1(std::string_view display, std::string& key);
// A key whose secondary codes run past its primary part (outside the format)
// decodes as far as the primary part reaches; the codes left over give
// nothing.
std::string decode_key_v1(std::string_view stored);
// The same into `out`, reusing its storage.
void decode_key_v1(std::string_view stored, std::string& out);

std::string encode_key_v2(const CollationTables& tables, std::string_view display);
void encode_key_v2(const CollationTables& tables, std::string_view display, std::string& key);
// Table indexes outside the tables (a damaged book) give no character and
// leave the read position as it is; a NUL from the tables ends the form.
std::string decode_key_v2(const CollationTables& tables, std::string_view stored);
void decode_key_v2(const CollationTables& tables, std::string_view stored, std::string& out);

// The primary part of a stored key: everything before its first separator.
std::string_view primary_part(std::string_view stored);

}  // namespace quillon
