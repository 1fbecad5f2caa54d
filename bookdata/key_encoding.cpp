/*
 * Converts headwords between their display form and the stored key that sorts them by byte order.
 * The encoders cut the input at its first NUL, build the primary part, and add the separator and
 * secondary codes when the primary part alone can't restore the spelling. The decoders walk those
 * codes while a read position moves through the primary part, then take what is left of it as
 * plain characters. Each encoder and its decoder must agree on how many primary bytes a code
 * covers.
 */
#include "bookdata/key_encoding.h"

namespace quillon {
namespace {

std::uint8_t byte_at(std::string_view s, std::size_t i) {
    return static_cast<std::uint8_t>(s[i]);
}

// Braces fold to themselves in fold_v1 but are not plain here, so they still bring on a secondary
// part: a} is stored as a} and three 0x01 bytes, the separator and two codes.
bool plain_v1(std::uint8_t c) {
    return c == ' ' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

// Results other than -1 are 0x20 or above, so the primary part can't contain the separator. Each
// folded byte gives one primary byte, which decode_key_v1 counts on when it steps past an accented
// letter.
int fold_v1(std::uint8_t c) {
    if (c < 0x20 || c > 0xA7)
        return -1;
    if (c == 0x20 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == 0x7B || c == 0x7D)
        return c;
    if (c >= 'A' && c <= 'Z')
        return c + 0x20;
    switch (c) {
        case 0x80:
        case 0x87:
            return 'c';
        case 0x81:
        case 0x96:
        case 0x97:
        case 0x9A:
        case 0xA3:
            return 'u';
        case 0x82:
        case 0x88:
        case 0x89:
        case 0x8A:
        case 0x90:
            return 'e';
        case 0x83:
        case 0x84:
        case 0x85:
        case 0x86:
        case 0x8E:
        case 0x8F:
        case 0x91:
        case 0x92:
        case 0xA0:
        case 0xA6:
            return 'a';
        case 0x8B:
        case 0x8C:
        case 0x8D:
        case 0xA1:
            return 'i';
        case 0x93:
        case 0x94:
        case 0x95:
        case 0x99:
        case 0xA2:
        case 0xA7:
            return 'o';
        case 0x98:
            return 'y';
        case 0xA4:
        case 0xA5:
            return 'n';
        default:
            return -1;
    }
}

std::string encode_key_v1(std::string_view display) {
    std::string key;
    encode_key_v1(display, key);
    return key;
}

// Lake becomes lake, 0x01, 0x41, while lake stays as it is. The shorter key sorts first, and both
// come before laker because 0x01 is below r.
void encode_key_v1(std::string_view display, std::string& key) {
    display = display.substr(0, display.find('\0'));
    key.clear();
    // Worst case: two primary bytes and one code for each input byte, plus the separator.
    key.reserve(display.size() * 3 + 1);
    for (std::size_t i = 0; i < display.size(); ++i) {
        std::uint8_t c = byte_at(display, i);
        if (c == 0xE1) {
            key += "ss";
        } else if (int f = fold_v1(c); f >= 0) {
            key.push_back(static_cast<char>(f));
        }
    }
    // The size stands for "none found", so an empty or wholly plain form gets no secondary part.
    std::size_t last = display.size();
    for (std::size_t i = display.size(); i-- > 0;) {
        if (!plain_v1(byte_at(display, i))) {
            last = i;
            break;
        }
    }
    if (last == display.size())
        return;
    key.push_back(kKeySeparator);
    // Codes follow display bytes, not primary bytes. For co-op the last byte that is not plain is
    // the hyphen, so coop is followed by the separator and 0x01 0x01 0x2D.
    for (std::size_t i = 0; i <= last; ++i) {
        std::uint8_t c = byte_at(display, i);
        if (fold_v1(c) == c)
            key.push_back(0x01);
        else if (c >= 'A' && c <= 'Z')
            key.push_back(0x41);
        else
            key.push_back(static_cast<char>(c));
    }
}

std::string decode_key_v1(std::string_view stored) {
    std::string out;
    decode_key_v1(stored, out);
    return out;
}

void decode_key_v1(std::string_view stored, std::string& out) {
    out.clear();
    std::size_t sep = stored.find(kKeySeparator);
    if (sep == std::string_view::npos) {
        out.assign(stored.data(), stored.size());
        return;
    }
    std::string_view primary = stored.substr(0, sep);
    std::string_view secondary = stored.substr(sep + 1);
    // A separator with nothing after it is never written; show the primary
    // part alone rather than a stray control byte.
    if (secondary.empty()) {
        out.assign(primary.data(), primary.size());
        return;
    }
    // Moves by as many bytes as the encoder wrote: two for sharp s, one for a folded letter, none
    // for a dropped byte. With co-op it stops after co, and the final append adds op.
    std::size_t read = 0;
    for (std::size_t i = 0; i < secondary.size(); ++i) {
        std::uint8_t s = byte_at(secondary, i);
        if (s == 0x01 || s == 0x41) {
            if (read < primary.size()) {
                std::uint8_t p = byte_at(primary, read);
                out.push_back(static_cast<char>(s == 0x41 ? p - 0x20 : p));
                ++read;
            }
        } else {
            out.push_back(static_cast<char>(s));
            if (s == 0xE1)
                read += 2;
            else if (fold_v1(s) >= 0)
                read += 1;
        }
    }
    if (read < primary.size())
        out.append(primary.substr(read));
}

std::string encode_key_v2(const CollationTables& t, std::string_view display) {
    std::string key;
    encode_key_v2(t, display, key);
    return key;
}

void encode_key_v2(const CollationTables& t, std::string_view display, std::string& key) {
    display = display.substr(0, display.find('\0'));
    key.clear();
    thread_local std::string secondary;
    secondary.clear();
    secondary.reserve(display.size());
    for (std::size_t i = 0; i < display.size(); ++i) {
        std::uint8_t c = byte_at(display, i);
        std::uint8_t a = t.weightPairs[2 * c];
        std::uint8_t b = t.weightPairs[2 * c + 1];
        // A first weight of 0xFF makes the second an index into the expansions, and 0xFE means
        // there is no primary weight. Adding 0x20 keeps small weights clear of the 0x01 separator.
        if (a == 0xFF) {
            if (b < t.expansions.size()) {
                const auto& e = t.expansions[b];
                for (char w : e.primary)
                    key.push_back(static_cast<char>(static_cast<std::uint8_t>(w) + 0x20));
                secondary.push_back(
                    static_cast<char>(static_cast<std::uint8_t>(e.secondary + 0x20)));
            }
        } else if (a == 0xFE) {
            secondary.push_back(static_cast<char>(static_cast<std::uint8_t>(b + 0x20)));
        } else {
            key.push_back(static_cast<char>(static_cast<std::uint8_t>(a + 0x20)));
            secondary.push_back(static_cast<char>(static_cast<std::uint8_t>(b + 0x20)));
        }
    }
    // Weight 0 is stored as 0x20, and the decoder reads row 0 for primary bytes without a code, so
    // trailing ones can go. With the Latin tables, Lake has weights 1, 0, 0, 0 and keeps just
    // 0x21.
    while (!secondary.empty() && secondary.back() == 0x20)
        secondary.pop_back();
    if (!secondary.empty()) {
        key.push_back(kKeySeparator);
        key += secondary;
    }
}

std::string decode_key_v2(const CollationTables& t, std::string_view stored) {
    std::string out;
    decode_key_v2(t, stored, out);
    return out;
}

void decode_key_v2(const CollationTables& t, std::string_view stored, std::string& out) {
    out.clear();
    std::size_t sep = stored.find(kKeySeparator);
    std::string_view primary = stored.substr(0, sep);
    std::string_view secondary =
        sep == std::string_view::npos ? std::string_view() : stored.substr(sep + 1);
    auto table_char = [&](std::size_t row, std::uint8_t p, bool& ok) -> std::uint8_t {
        // In the Latin tables (u = 37), row 1 and stored byte 0x36 give column 22 and index 59,
        // which holds L. Testing the column against u keeps it from spilling into the next row.
        std::uint8_t col = static_cast<std::uint8_t>(p - 0x20);
        std::size_t at = row * t.u + col;
        ok = col < t.u && row < t.v && at < t.charTable.size();
        return ok ? t.charTable[at] : 0;
    };
    auto emit = [&](std::uint8_t c) {
        if (c == 0)
            return false;
        out.push_back(static_cast<char>(c));
        return true;
    };
    std::size_t read = 0;
    for (std::size_t i = 0; i < secondary.size(); ++i) {
        std::uint8_t s = static_cast<std::uint8_t>(byte_at(secondary, i) - 0x20);
        if (s < t.s1) {
            if (read >= primary.size())
                continue;
            bool ok = false;
            std::uint8_t c = table_char(s, byte_at(primary, read), ok);
            ++read;
            if (ok && !emit(c))
                return;
        } else if (s - t.s1 < static_cast<int>(t.secondaryMap.size())) {
            std::uint8_t m = t.secondaryMap[s - t.s1];
            // Below s2 the map byte is an expansion index, and that expansion's primary weights
            // are skipped together; from s2 up it is the character itself and uses no primary
            // byte.
            if (s < t.s2) {
                if (m >= t.expansions.size())
                    continue;
                const auto& e = t.expansions[m];
                read += e.primary.size();
                if (!emit(e.character))
                    return;
            } else if (!emit(m)) {
                return;
            }
        }
    }
    for (; read < primary.size(); ++read) {
        bool ok = false;
        std::uint8_t c = table_char(0, byte_at(primary, read), ok);
        if (ok && !emit(c))
            return;
    }
}

// Without a separator the whole key is returned. The view points into the caller's storage.
std::string_view primary_part(std::string_view stored) {
    return stored.substr(0, stored.find(kKeySeparator));
}

}  // namespace quillon
