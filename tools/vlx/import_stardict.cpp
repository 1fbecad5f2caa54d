/*
 * Turns the parts of a StarDict dictionary into collector entries. The .ifo comes first, because
 * its offset width and field types decide how the index and the articles are read. parse_idx
 * splits the index into words with offsets and sizes; import_stardict follows these into the
 * dictionary data, joins the readable fields into plain text and adds it, with long repeated texts
 * turned into references. The synonym import parses the same index again and finds its targets by
 * position, so index entries must stay in file order.
 */
#include "tools/vlx/import_stardict.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "bookdata/bytes.h"
#include "bookdata/codepage.h"

namespace quillon {

namespace {

// Texts at least this long are stored once when several headwords have them.
constexpr std::size_t kSharedTextBytes = 64;

// The casts to unsigned char matter here and below: the character functions are undefined for
// negative values, which UTF-8 bytes have where char is signed.
std::string trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return std::string(s);
}

// Changes bytes one for one, so a position found in the result is valid in the source too;
// html_to_text depends on this.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A code of 0 means "not found" in append_entity, so no entry of the table may have it.
struct NamedEntity {
    const char* name;
    char32_t code;
};

// The entities dictionaries use beyond the five of XML; numeric references
// cover the rest.
constexpr NamedEntity kEntities[] = {
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", ' '},     {"shy", 0xAD},     {"copy", 0xA9},    {"reg", 0xAE},     {"deg", 0xB0},
    {"middot", 0xB7},  {"laquo", 0xAB},   {"raquo", 0xBB},   {"lsquo", 0x2018}, {"rsquo", 0x2019},
    {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"ndash", 0x2013}, {"mdash", 0x2014}, {"hellip", 0x2026},
    {"bull", 0x2022},  {"times", 0xD7},   {"divide", 0xF7},  {"sect", 0xA7},    {"para", 0xB6},
    {"eacute", 0xE9},  {"egrave", 0xE8},  {"ecirc", 0xEA},   {"euml", 0xEB},    {"aacute", 0xE1},
    {"agrave", 0xE0},  {"acirc", 0xE2},   {"auml", 0xE4},    {"aring", 0xE5},   {"aelig", 0xE6},
    {"ccedil", 0xE7},  {"iacute", 0xED},  {"igrave", 0xEC},  {"icirc", 0xEE},   {"iuml", 0xEF},
    {"ntilde", 0xF1},  {"oacute", 0xF3},  {"ograve", 0xF2},  {"ocirc", 0xF4},   {"ouml", 0xF6},
    {"oslash", 0xF8},  {"uacute", 0xFA},  {"ugrave", 0xF9},  {"ucirc", 0xFB},   {"uuml", 0xFC},
    {"yacute", 0xFD},  {"szlig", 0xDF},   {"Eacute", 0xC9},  {"Agrave", 0xC0},  {"Auml", 0xC4},
    {"Ouml", 0xD6},    {"Uuml", 0xDC},    {"Ccedil", 0xC7},  {"Ntilde", 0xD1},  {"AElig", 0xC6},
    {"oelig", 0x153},  {"OElig", 0x152},  {"euro", 0x20AC},  {"pound", 0xA3},
};

// Expects a name already in lower case, without slash or attributes.
bool is_block_tag(std::string_view name) {
    static constexpr std::string_view kBlocks[] = {
        "br",    "p",  "div", "li",      "tr",      "h1",         "h2",  "h3",
        "h4",    "h5", "h6",  "dt",      "dd",      "blockquote", "ul",  "ol",
        "table", "hr", "pre", "section", "article", "k",          "def", "ex"};
    return std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
}

// Decodes one entity and moves pos past it. What cannot be decoded gives a plain "&" and moves pos
// by one, so the rest of it is read as ordinary text: "&foo;" comes out unchanged. In each case
// pos advances, which the caller's loop needs to end.
void append_entity(std::string_view html, std::size_t& pos, std::string& out) {
    // pos is at '&'
    std::size_t semi = html.find(';', pos);
    // The semicolon may stand at most ten bytes after the "&". This keeps a bare "&" in running
    // text from pairing with a semicolon far behind it.
    if (semi == std::string_view::npos || semi - pos > 10) {
        out.push_back('&');
        ++pos;
        return;
    }
    std::string_view name = html.substr(pos + 1, semi - pos - 1);
    char32_t code = 0;
    if (name.size() > 1 && name[0] == '#') {
        bool hex = name[1] == 'x' || name[1] == 'X';
        std::string_view digits = name.substr(hex ? 2 : 1);
        bool ok = !digits.empty();
        for (char c : digits) {
            int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : hex && std::isxdigit(static_cast<unsigned char>(c))
                        ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                        : -1;
            // Testing the code before it is multiplied keeps it from overflowing: the largest
            // value let through, 0x10FFFF, gives at most 0x10FFFFF after another hex digit, which
            // fits in 32 bits.
            if (d < 0 || code > 0x10FFFF) {
                ok = false;
                break;
            }
            code = code * (hex ? 16 : 10) + static_cast<char32_t>(d);
        }
        // Surrogates and values beyond Unicode have no valid UTF-8 form, so they count as
        // undecodable. "&#x2014;" passes and gives the same dash as "&mdash;".
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            code = 0;
    } else {
        // Names are compared with their case, since "eacute" and "Eacute" are different letters.
        for (const NamedEntity& e : kEntities)
            if (name == e.name)
                code = e.code;
    }
    if (code == 0) {
        out.push_back('&');
        ++pos;
        return;
    }
    append_utf8(out, code);
    pos = semi + 1;
}

// The text of one field of an entry.
std::string field_text(char type, std::string_view data) {
    switch (type) {
        case 'm':
        case 'l':
        case 'y':
            return std::string(data);
        case 't':
            return "[" + std::string(data) + "]";
        case 'h':
        case 'g':
        case 'x':
            return html_to_text(data);
        default:
            return {};
    }
}

}  // namespace

// Requires the StarDict signature as the first line, then key=value lines. Blank lines are
// skipped, and a repeated key keeps its last value.
Result<StardictInfo> parse_stardict_ifo(std::string_view ifo, const std::string& name) {
    StardictInfo info;
    std::size_t pos = 0, number = 0;
    if (ifo.substr(0, 3) == "\xEF\xBB\xBF")
        pos = 3;
    bool first = true;
    while (pos < ifo.size()) {
        std::size_t end = std::min(ifo.find('\n', pos), ifo.size());
        std::string line = trim(ifo.substr(pos, end - pos));
        pos = end + 1;
        ++number;
        if (first) {
            if (line != "StarDict's dict ifo file")
                return Status::error(name + ":1: not a StarDict .ifo file");
            first = false;
            continue;
        }
        if (line.empty())
            continue;
        std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            return Status::error(name + ":" + std::to_string(number) + ": expected key=value");
        // Split at the first "=", so a value may itself hold more of them.
        info.values[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
    }
    if (first)
        return Status::error(name + ":1: not a StarDict .ifo file");
    auto get = [&](const char* key) {
        auto it = info.values.find(key);
        return it == info.values.end() ? std::string() : it->second;
    };
    info.bookname = get("bookname");
    info.sameTypeSequence = get("sametypesequence");
    std::string count = get("wordcount");
    // A missing count is no error; a count that is there must convert. stoull throws on text
    // without a leading number and on overflow, and both become a Status here.
    if (!count.empty()) {
        try {
            info.wordcount = std::stoull(count);
        } catch (...) {
            return Status::error(name + ": wordcount '" + count + "' is not a number");
        }
    }
    std::string bits = get("idxoffsetbits");
    // Without the key, or with "32", the field keeps its default.
    if (bits == "64")
        info.offsetBits = 64;
    else if (!bits.empty() && bits != "32")
        return Status::error(name + ": idxoffsetbits must be 32 or 64, not '" + bits + "'");
    return info;
}

// Strips markup to plain lines. Block tags, opening or closing, end the current line, and runs of
// white space shrink to one space. "<p>a</p><p>b</p>" gives "a\nb", since a break is not repeated
// after another and the last one is trimmed.
std::string html_to_text(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    // White space is only noted here and written once a visible character follows, so none is left
    // before a line break or at the end.
    bool space = false;
    auto newline = [&] {
        // Pending spaces were never written, so those removed here came from entities such as
        // "&nbsp;".
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        if (!out.empty() && out.back() != '\n')
            out.push_back('\n');
        space = false;
    };
    std::size_t pos = 0;
    while (pos < html.size()) {
        char c = html[pos];
        if (c == '<') {
            if (html.substr(pos, 4) == "<!--") {
                std::size_t end = html.find("-->", pos + 4);
                // An unclosed comment takes the rest of the text with it, as does a tag without
                // ">" below.
                pos = end == std::string_view::npos ? html.size() : end + 3;
                continue;
            }
            std::size_t end = html.find('>', pos);
            if (end == std::string_view::npos) {
                pos = html.size();
                break;
            }
            std::string_view tag = html.substr(pos + 1, end - pos - 1);
            bool closing = !tag.empty() && tag[0] == '/';
            if (closing)
                tag.remove_prefix(1);
            std::size_t nameEnd = 0;
            // The name stops at the first character that is not a letter or digit, so "br/" and "p
            // class=x" give "br" and "p".
            while (nameEnd < tag.size() && std::isalnum(static_cast<unsigned char>(tag[nameEnd])))
                ++nameEnd;
            std::string tagName = lower(tag.substr(0, nameEnd));
            pos = end + 1;
            if (!closing && (tagName == "script" || tagName == "style")) {
                // The contents of scripts and styles are not text. The search uses a lower-case
                // copy so that "</SCRIPT" matches too, and pos stops at the closing tag, which the
                // loop then handles as usual.
                std::size_t close = lower(html.substr(pos)).find("</" + tagName);
                pos = close == std::string::npos ? html.size() : pos + close;
                continue;
            }
            if (is_block_tag(tagName))
                newline();
            continue;
        }
        if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
            // Line feeds of the source count as spaces, and white space at the start of a line is
            // dropped.
            space = !out.empty() && out.back() != '\n';
            ++pos;
            continue;
        }
        if (space) {
            out.push_back(' ');
            space = false;
        }
        if (c == '&') {
            append_entity(html, pos, out);
            continue;
        }
        out.push_back(c);
        ++pos;
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\n'))
        out.pop_back();
    return out;
}

namespace {

// The word is a view into the index bytes, so these must outlive the entry.
struct IdxEntry {
    std::string_view word;
    std::uint64_t offset;
    std::uint64_t size;
    std::size_t at;  // offset of the entry in the .idx
};

// Each record is a word, a zero byte, then a big-endian offset and a 32-bit size. With 32-bit
// offsets, "cat" at position 0 has its zero byte at 3 and its numbers from 4 to 11, and the next
// record starts at 12.
Status parse_idx(const StardictInfo& info, const std::vector<std::uint8_t>& idx,
                 const std::string& idxName, std::vector<IdxEntry>& entries) {
    const Bytes in(idx);
    std::size_t pos = 0;
    // Bytes after the word: an offset of 8 or 4, plus 4 for the size.
    const std::size_t numbers = info.offsetBits == 64 ? 12 : 8;
    while (pos < in.size()) {
        std::size_t nul = pos;
        while (nul < in.size() && in[nul] != 0)
            ++nul;
        if (nul >= in.size() || !has_bytes(in, nul + 1, numbers))
            return Status::error(idxName + ": entry at offset " + std::to_string(pos) +
                                 " runs past the end of the file");
        IdxEntry e{std::string_view(reinterpret_cast<const char*>(in.data()) + pos, nul - pos), 0,
                   0, pos};
        std::uint32_t hi = 0, lo = 0, size = 0;
        if (info.offsetBits == 64) {
            read_u32be(in, nul + 1, hi);
            read_u32be(in, nul + 5, lo);
            read_u32be(in, nul + 9, size);
        } else {
            read_u32be(in, nul + 1, lo);
            read_u32be(in, nul + 5, size);
        }
        // With 32-bit offsets hi stays 0, so the same expression serves both widths.
        e.offset = (std::uint64_t{hi} << 32) | lo;
        e.size = size;
        if (e.word.empty())
            return Status::error(idxName + ": entry at offset " + std::to_string(pos) +
                                 " has an empty word");
        entries.push_back(e);
        pos = nul + 1 + numbers;
    }
    // A word count of 0 means there is none to check against.
    if (info.wordcount != 0 && info.wordcount != entries.size())
        return Status::error(idxName + ": holds " + std::to_string(entries.size()) +
                             " entries, the .ifo says " + std::to_string(info.wordcount));
    return Status::ok();
}

}  // namespace

Status import_stardict(const StardictInfo& info, const std::vector<std::uint8_t>& idx,
                       const std::string& idxName, DictData& data, ImportCollector& collector) {
    std::vector<IdxEntry> entries;
    if (Status s = parse_idx(info, idx, idxName, entries); !s)
        return s;

    // All article bytes are located before anything is added, so an offset outside the data fails
    // the import with the collector untouched. The views are used until the last entry, so `data`
    // has to keep them valid.
    std::vector<std::string_view> raw(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (Status s = data.view(entries[i].offset, entries[i].size, raw[i]); !s)
            return Status::error(idxName + ": entry at offset " + std::to_string(entries[i].at) +
                                 ": " + s.message());
    }
    // Conversions often give every headword of a text its own copy of it.
    // An identical text is stored once, under its first headword; the
    // others point to it. Short texts are kept as they are.
    std::vector<std::size_t> holder(entries.size());
    {
        std::unordered_map<std::string_view, std::size_t> first;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            holder[i] = i;
            if (raw[i].size() < kSharedTextBytes)
                continue;
            auto [it, fresh] = first.try_emplace(raw[i], i);
            if (!fresh)
                holder[i] = it->second;
        }
    }

    const std::string& types = info.sameTypeSequence;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string where = idxName + ": entry at offset " + std::to_string(entries[i].at);
        std::string_view d = raw[i];
        std::string text;
        // Joins fields with line feeds, leaving out empty ones so that they make no blank lines.
        auto add = [&](char type, std::string_view field) {
            std::string t = field_text(type, field);
            if (t.empty())
                return;
            if (!text.empty())
                text.push_back('\n');
            text += t;
        };
        std::size_t p = 0;
        std::size_t fieldIndex = 0;
        // Without a type sequence each field starts with its type byte. With one, the types come
        // from the sequence and bytes left after its last field are ignored. For "tm", the data
        // "kat", a zero byte and "a cat" give "[kat]" and "a cat" on two lines.
        while (p < d.size() && (types.empty() || fieldIndex < types.size())) {
            char type;
            if (types.empty()) {
                type = d[p++];
            } else {
                type = types[fieldIndex];
            }
            // The last field of a sequence has neither a size nor a closing zero byte; it runs to
            // the end of the entry.
            bool lastOfSequence = !types.empty() && fieldIndex + 1 == types.size();
            ++fieldIndex;
            // Upper-case types carry a 32-bit size before their data. They are stepped over, not
            // imported, but the size must still be right to find the next field.
            if (std::isupper(static_cast<unsigned char>(type))) {
                std::uint64_t length = d.size() - p;
                if (!lastOfSequence) {
                    std::uint32_t n = 0;
                    if (!read_u32be(
                            Bytes(reinterpret_cast<const std::uint8_t*>(d.data()), d.size()), p, n))
                        return Status::error(where + ": field size runs past the entry");
                    p += 4;
                    // Compared with what is left, not as p + n, so the sum cannot overflow.
                    if (n > d.size() - p)
                        return Status::error(where + ": field runs past the entry");
                    length = n;
                }
                p += length;
                continue;
            }
            std::size_t end = lastOfSequence ? d.size() : std::min(d.find('\0', p), d.size());
            add(type, d.substr(p, end - p));
            // Steps over the zero byte. When the field ran to the end, p passes the size and the
            // loop stops.
            p = end + 1;
        }
        ImportCollector::Entry* entry = collector.entry(entries[i].word, where);
        if (!entry)
            continue;
        // A repeated text becomes a reference to the holder's headword in the form it is stored
        // under. If that headword cannot be stored there is nothing to refer to, so the text is
        // added here in full.
        if (holder[i] != i) {
            bool storable = false;
            std::string target = ImportCollector::display_form(entries[holder[i]].word, storable);
            if (storable && target != entry->book.headword) {
                collector.add_see(*entry, target);
                continue;
            }
            if (storable)
                continue;  // the same text again under the same headword
        }
        std::string converted = collector.convert(*entry, text);
        collector.add_shaped(*entry, converted, TextShape::Lines);
    }
    return Status::ok();
}

// Each synonym record is a word, a zero byte and the big-endian number of an index entry, counted
// from 0. The index must be the one the .syn was made for, as the number is its only link to a
// headword.
Status import_stardict_synonyms(const StardictInfo& info, const std::vector<std::uint8_t>& idx,
                                const std::vector<std::uint8_t>& syn, const std::string& synName,
                                ImportCollector& collector) {
    std::vector<IdxEntry> entries;
    if (Status s = parse_idx(info, idx, synName, entries); !s)
        return s;
    const Bytes in(syn);
    std::size_t pos = 0;
    while (pos < in.size()) {
        std::size_t nul = pos;
        while (nul < in.size() && in[nul] != 0)
            ++nul;
        std::uint32_t target = 0;
        if (nul >= in.size() || !read_u32be(in, nul + 1, target))
            return Status::error(synName + ": synonym at offset " + std::to_string(pos) +
                                 " runs past the end of the file");
        // Checked before use, since the number comes straight from the file and indexes `entries`.
        if (target >= entries.size())
            return Status::error(synName + ": synonym at offset " + std::to_string(pos) +
                                 " names entry " + std::to_string(target) + " of " +
                                 std::to_string(entries.size()));
        std::string_view word(reinterpret_cast<const char*>(in.data()) + pos, nul - pos);
        const std::string where = synName + ": synonym at offset " + std::to_string(pos);
        // Moves past the zero byte and the four bytes of the number. This comes after `word` and
        // `where`, which need the old position, and before the `continue` below, which would
        // otherwise repeat the record forever.
        pos = nul + 5;
        bool storable = false;
        std::string to = ImportCollector::display_form(entries[target].word, storable);
        // An empty synonym, or one whose target has no storable headword, is passed over without
        // an error.
        if (word.empty() || !storable)
            continue;
        ImportCollector::Entry* entry = collector.entry(word, where);
        // A synonym that comes out the same as its target's headword gets no reference, which
        // would point to itself.
        if (entry && entry->book.headword != to)
            collector.add_see(*entry, to);
    }
    return Status::ok();
}

}  // namespace quillon
