#include "tools/vlx/import_dictd.h"

#include <algorithm>
#include <cctype>
#include <tuple>
#include <vector>

#include "bookdata/parallel_for.h"
#include "tools/vlx/gcide_escapes.h"
#include "tools/vlx/paragraphs.h"

namespace quillon {

namespace {

// Indexes of fewer lines are converted on one thread; more take up to
// kMaxThreads.
constexpr std::size_t kParallelLines = 4096;
constexpr unsigned kMaxThreads = 16;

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

// Runs f(i) for every line i below n, in runs of lines on several threads
// for a large index.
template <typename F>
void parallel_lines(std::size_t n, F&& f) {
    constexpr std::size_t kRun = 256;
    const unsigned threads = n < kParallelLines ? 1 : worker_threads(kMaxThreads, kMaxThreads);
    parallel_for((n + kRun - 1) / kRun, threads, [&](std::size_t run) {
        for (std::size_t i = run * kRun; i < std::min(n, (run + 1) * kRun); ++i)
            f(i);
    });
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
    // Each line's headword as the book stores it, and whether it can.
    std::vector<std::string> headwords(lines.size());
    std::vector<std::string> leads(lines.size());
    std::vector<ImportCollector::Headword> display(lines.size());
    parallel_lines(lines.size(), [&](std::size_t i) {
        std::string_view hw = lines[i].headword;
        if (is_database_entry(hw))
            return;
        if (reduced)
            hw = written_headword(hw, texts[i]);
        if (gcide) {
            leads[i] = gcide_spelling(hw, texts[i]);
            headwords[i] = decode_gcide_escapes(leads[i].empty() ? hw : leads[i]);
        } else {
            headwords[i] = std::string(hw);
        }
        display[i] = ImportCollector::headword_of(headwords[i]);
    });
    std::vector<std::string>().swap(headwords);
    // The text of line i with its lead spelt so.
    auto led = [&](std::size_t i, std::string_view text) {
        if (leads[i].empty())
            return std::string(text);
        return leads[i] + std::string(text.substr(lines[i].headword.size()));
    };

    // Several headwords often share one text (variant spellings, the words
    // of a compound entry). The text is stored once, under the headword it
    // begins with, or else the first one; the others point to it. The lines
    // that share a range are found by sorting them by range.
    std::vector<std::size_t> byRange;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!is_database_entry(lines[i].headword) && display[i].storable)
            byRange.push_back(i);
    std::sort(byRange.begin(), byRange.end(), [&](std::size_t a, std::size_t b) {
        return std::tie(lines[a].offset, lines[a].length, a) <
               std::tie(lines[b].offset, lines[b].length, b);
    });
    std::vector<std::size_t> ownerOf(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        ownerOf[i] = i;
    // The groups of lines that share a range, as starts in byRange; each
    // group's holder is chosen on any thread.
    std::vector<std::size_t> groupStart;
    for (std::size_t k = 0; k < byRange.size(); ++k) {
        const std::size_t a = byRange[k], b = k == 0 ? 0 : byRange[k - 1];
        if (k == 0 || lines[a].offset != lines[b].offset || lines[a].length != lines[b].length)
            groupStart.push_back(k);
    }
    groupStart.push_back(byRange.size());
    std::vector<std::size_t> holderOf(groupStart.size() - 1);
    parallel_lines(holderOf.size(), [&](std::size_t g) {
        std::size_t holder = byRange[groupStart[g]];
        const std::string_view text = texts[holder];
        auto begins = [&](std::size_t entry) {
            const std::string& hw = display[entry].display;
            std::string start = led(entry, text.substr(0, 4 * hw.size() + 16));
            TextChanges none;
            std::string head = utf8_to_book(gcide ? decode_gcide_escapes(start) : start, none);
            return text_begins_with_headword(head, hw);
        };
        bool holderBegins = groupStart[g + 1] - groupStart[g] > 1 && begins(holder);
        for (std::size_t k = groupStart[g] + 1; k < groupStart[g + 1] && !holderBegins; ++k)
            if (begins(byRange[k])) {
                holder = byRange[k];
                holderBegins = true;
            }
        holderOf[g] = holder;
    });
    std::vector<std::string_view> bodies;
    bodies.reserve(holderOf.size());
    for (std::size_t g = 0; g < holderOf.size(); ++g) {
        for (std::size_t k = groupStart[g]; k < groupStart[g + 1]; ++k)
            ownerOf[byRange[k]] = holderOf[g];
        bodies.push_back(texts[holderOf[g]]);
    }
    std::vector<std::size_t>().swap(byRange);

    // The width the texts were wrapped at, to tell wrapped lines from
    // lines set one by one.
    const std::size_t width = wrap_width(bodies);
    std::vector<std::string_view>().swap(bodies);

    // The texts are joined, converted and shaped into entry lines on
    // several threads, then added to the collector in the order of the
    // index.
    std::vector<ImportCollector::Shaped> shaped(lines.size());
    parallel_lines(lines.size(), [&](std::size_t i) {
        if (is_database_entry(lines[i].headword) || ownerOf[i] != i || !display[i].storable)
            return;
        // Lines are joined before GCIDE's escapes shorten them.
        std::string joined = led(i, join_wrapped_lines(texts[i], width));
        TextChanges changes;
        std::string text = utf8_to_book(gcide ? decode_gcide_escapes(joined) : joined, changes);
        std::string().swap(joined);
        shaped[i] = ImportCollector::shape(display[i].display, text, TextShape::Paragraphs);
        shaped[i].changes = changes;
    });
    std::vector<std::string>().swap(leads);
    std::vector<std::string_view>().swap(texts);
    data.release();
    collector.expect(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const IndexLine& l = lines[i];
        if (is_database_entry(l.headword))
            continue;
        ImportCollector::Entry* entry =
            collector.entry(display[i], indexName + ":" + std::to_string(l.line));
        if (!entry)
            continue;
        const std::size_t owner = ownerOf[i];
        if (owner != i) {
            const std::string& target =
                display[owner].display.empty() ? entry->book.headword : display[owner].display;
            if (target != entry->book.headword)
                collector.add_see(*entry, target);
            continue;
        }
        collector.count_changes(*entry, shaped[i].changes);
        collector.add_shaped(*entry, std::move(shaped[i]));
    }
    // What the lines needed goes before the twins are merged.
    std::vector<ImportCollector::Shaped>().swap(shaped);
    std::vector<ImportCollector::Headword>().swap(display);
    std::vector<IndexLine>().swap(lines);
    std::vector<std::size_t>().swap(ownerOf);
    collector.merge_case_twins();
    return Status::ok();
}

}  // namespace quillon
