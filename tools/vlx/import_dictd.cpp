#include "tools/vlx/import_dictd.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <thread>
#include <vector>

#include "tools/vlx/gcide_escapes.h"
#include "tools/vlx/paragraphs.h"

namespace quillon {

namespace {

// Lines whose texts are converted together, and the threads that do it.
constexpr std::size_t kBlockLines = 16384;
constexpr unsigned kMaxThreads = 8;

int base64_digit(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

struct IndexLine {
    std::string_view headword;
    std::uint64_t offset;
    std::uint64_t length;
    std::size_t line;
};

// dictd's convention: keys that begin with "00-" or "00database" (as
// dictfmt's stripped index writes them) describe the database.
bool is_database_entry(std::string_view headword) {
    return headword.substr(0, 3) == "00-" || headword.substr(0, 10) == "00database";
}

// The text of a database entry after its own headword line.
std::string database_text(std::string_view text) {
    std::size_t pos = 0;
    std::vector<std::string_view> lines;
    while (pos <= text.size()) {
        std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.remove_suffix(1);
        if (!line.empty())
            lines.push_back(line);
        pos = end + 1;
    }
    if (!lines.empty() && lines.front().substr(0, 2) == "00")
        lines.erase(lines.begin());
    return lines.empty() ? std::string() : std::string(lines.front());
}

bool is_ascii_upper(char c) {
    return c >= 'A' && c <= 'Z';
}

// The key of dictfmt's stripped index (FreeDict's): lower case, only
// letters, digits and spaces. Bytes of UTF-8 letters are kept as they are.
std::string reduced_key(std::string_view form) {
    std::string out;
    for (char c : form) {
        auto b = static_cast<unsigned char>(c);
        if (is_ascii_upper(c))
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || b >= 0x80)
            out.push_back(c);
    }
    return out;
}

// Whether the index holds such stripped keys: none has a capital or the
// punctuation that headwords are full of.
bool index_is_reduced(const std::vector<IndexLine>& lines) {
    std::size_t keys = 0;
    for (const IndexLine& l : lines) {
        if (is_database_entry(l.headword))
            continue;
        ++keys;
        for (char c : l.headword)
            if (is_ascii_upper(c) || c == '\'' || c == '-' || c == '.' || c == ',')
                return false;
    }
    return keys > 0;
}

// The headword as the entry writes it on its first line: the longest
// stretch of the line up to a word boundary that reduces to the key.
std::string_view written_headword(std::string_view key, std::string_view text) {
    std::string_view line = text.substr(0, std::min(text.find('\n'), text.size()));
    if (line.size() > 4 * key.size() + 16)
        line = line.substr(0, 4 * key.size() + 16);
    for (std::size_t end = line.size(); end > 0; --end) {
        if (end < line.size() && line[end] != ' ')
            continue;
        std::string_view form = line.substr(0, end);
        while (!form.empty() && form.back() == ' ')
            form.remove_suffix(1);
        if (!form.empty() && reduced_key(form) == key)
            return form;
    }
    return key;
}

// GCIDE's index writes accented headwords in ASCII ("Caf'e", "Creche"),
// while the entry spells them in its pronunciation ("Caf'e \Ca`f['e]"\").
// The headword as spelt there, in escapes and without the stress and
// syllable marks, when it is the key with its accents; empty otherwise.
std::string gcide_spelling(std::string_view key, std::string_view text) {
    if (text.substr(0, key.size()) != key || text.substr(key.size(), 2) != " \\")
        return {};
    const std::size_t start = key.size() + 2;
    const std::size_t end = text.find('\\', start);
    if (end == std::string_view::npos || end - start > 4 * key.size() + 16)
        return {};
    std::string spelled;
    bool inside = false;
    for (char c : text.substr(start, end - start)) {
        if (c == '\n')
            return {};
        inside = c == '[' || (inside && c != ']');
        if (!inside && (c == '"' || c == '`' || c == '*'))
            continue;
        spelled.push_back(c);
    }
    if (spelled.find('[') == std::string::npos)
        return {};
    // Both reduced to their letters: an escape to the letters in it.
    auto letters = [](std::string_view s) {
        std::string out;
        bool in = false;
        for (char c : s) {
            if (c == '[' || c == ']') {
                in = c == '[';
                continue;
            }
            if (c == '\'' || (in && !std::isalpha(static_cast<unsigned char>(c))))
                continue;
            out.push_back(c);
        }
        return out;
    };
    return letters(spelled) == letters(key) ? spelled : std::string();
}

}  // namespace

bool decode_dictd_number(std::string_view digits, std::uint64_t& out) {
    if (digits.empty() || digits.size() > 10)
        return false;
    std::uint64_t value = 0;
    for (char c : digits) {
        int d = base64_digit(c);
        if (d < 0)
            return false;
        value = value * 64 + static_cast<std::uint64_t>(d);
    }
    out = value;
    return true;
}

Status import_dictd(std::string_view index, const std::string& indexName, DictData& data,
                    ImportCollector& collector, std::string& shortName) {
    std::vector<IndexLine> lines;
    std::size_t pos = 0, number = 0;
    while (pos < index.size()) {
        std::size_t end = std::min(index.find('\n', pos), index.size());
        std::string_view line = index.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        std::size_t tab1 = line.find('\t');
        std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos)
            return Status::error(indexName + ":" + std::to_string(number) +
                                 ": expected headword, offset and length separated by tabs");
        std::size_t tab3 = std::min(line.find('\t', tab2 + 1), line.size());
        IndexLine entry{line.substr(0, tab1), 0, 0, number};
        if (!decode_dictd_number(line.substr(tab1 + 1, tab2 - tab1 - 1), entry.offset) ||
            !decode_dictd_number(line.substr(tab2 + 1, tab3 - tab2 - 1), entry.length))
            return Status::error(indexName + ":" + std::to_string(number) +
                                 ": offset or length is not a dictd base64 number");
        lines.push_back(entry);
    }

    // The texts stay in the data; each line sees its range.
    std::vector<std::string_view> texts(lines.size());
    bool gcide = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const IndexLine& l = lines[i];
        if (Status s = data.view(l.offset, l.length, texts[i]); !s)
            return Status::error(indexName + ":" + std::to_string(l.line) + ": " + s.message());
        if (!is_database_entry(l.headword))
            continue;
        gcide = gcide || l.headword.substr(0, 9) == "00-gcide-";
        if (l.headword == "00-database-short" || l.headword == "00databaseshort")
            shortName = database_text(texts[i]);
    }
    gcide = gcide || is_gcide_name(shortName);
    const bool reduced = index_is_reduced(lines);

    // The headword of each line: the key, or as the entry writes it when
    // the index holds stripped keys.
    // GCIDE's accented headwords are spelt as the entry spells them, and
    // the entry's first word (the key) is replaced by that spelling.
    std::vector<std::string> headwords(lines.size());
    std::vector<std::string> leads(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view hw = lines[i].headword;
        if (is_database_entry(hw))
            continue;
        if (reduced)
            hw = written_headword(hw, texts[i]);
        if (gcide) {
            leads[i] = gcide_spelling(hw, texts[i]);
            headwords[i] = decode_gcide_escapes(leads[i].empty() ? hw : leads[i]);
        } else {
            headwords[i] = std::string(hw);
        }
    }
    // The text of line i with its lead spelt so.
    auto led = [&](std::size_t i, std::string_view text) {
        if (leads[i].empty())
            return std::string(text);
        return leads[i] + std::string(text.substr(lines[i].headword.size()));
    };

    // Several headwords often share one text (variant spellings, the words
    // of a compound entry). The text is stored once, under the headword it
    // begins with, or else the first one; the others point to it.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> holder;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const IndexLine& l = lines[i];
        if (is_database_entry(l.headword))
            continue;
        bool storable = false;
        ImportCollector::display_form(headwords[i], storable);
        if (!storable)
            continue;
        auto [it, fresh] = holder.try_emplace({l.offset, l.length}, i);
        if (fresh)
            continue;
        std::string_view text = texts[i];
        auto begins = [&](std::size_t k) {
            bool ignored;
            std::string hw = ImportCollector::display_form(headwords[k], ignored);
            std::string start = led(k, text.substr(0, 4 * hw.size() + 16));
            TextChanges none;
            std::string head = utf8_to_book(gcide ? decode_gcide_escapes(start) : start, none);
            return text_begins_with_headword(head, hw);
        };
        if (!begins(it->second) && begins(i))
            it->second = i;
    }

    // The width the texts were wrapped at, to tell wrapped lines from
    // lines set one by one.
    std::vector<std::string_view> bodies;
    bodies.reserve(holder.size());
    for (const auto& [range, i] : holder)
        bodies.push_back(texts[i]);
    const std::size_t width = wrap_width(bodies);
    std::vector<std::string_view>().swap(bodies);

    std::vector<std::size_t> ownerOf(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto found = holder.find({lines[i].offset, lines[i].length});
        ownerOf[i] = found == holder.end() ? i : found->second;
    }
    // The texts are joined and converted on several threads, a block of
    // lines at a time, and added to the collector in the order of the index.
    struct Converted {
        std::string text;
        TextChanges changes;
    };
    const unsigned threads =
        std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
    std::vector<Converted> converted;
    for (std::size_t block = 0; block < lines.size(); block += kBlockLines) {
        const std::size_t end = std::min(lines.size(), block + kBlockLines);
        converted.assign(end - block, Converted());
        auto convert = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                if (is_database_entry(lines[i].headword) || ownerOf[i] != i)
                    continue;
                // Lines are joined before GCIDE's escapes shorten them.
                std::string joined = led(i, join_wrapped_lines(texts[i], width));
                Converted& c = converted[i - block];
                c.text = utf8_to_book(gcide ? decode_gcide_escapes(joined) : joined, c.changes);
            }
        };
        const std::size_t n = end - block;
        if (threads == 1 || n < kBlockLines / 4) {
            convert(block, end);
        } else {
            std::vector<std::thread> pool;
            for (unsigned t = 0; t < threads; ++t)
                pool.emplace_back(convert, block + n * t / threads, block + n * (t + 1) / threads);
            for (std::thread& t : pool)
                t.join();
        }
        for (std::size_t i = block; i < end; ++i) {
            const IndexLine& l = lines[i];
            if (is_database_entry(l.headword))
                continue;
            ImportCollector::Entry* entry =
                collector.entry(headwords[i], indexName + ":" + std::to_string(l.line));
            if (!entry)
                continue;
            const std::size_t owner = ownerOf[i];
            if (owner != i) {
                bool ignored;
                std::string target = ImportCollector::display_form(headwords[owner], ignored);
                if (target != entry->book.headword)
                    collector.add_see(*entry, target);
                continue;
            }
            Converted& c = converted[i - block];
            collector.count_changes(*entry, c.changes);
            collector.add_shaped(*entry, c.text, TextShape::Paragraphs);
            std::string().swap(c.text);
        }
    }
    collector.merge_case_twins();
    return Status::ok();
}

}  // namespace quillon
