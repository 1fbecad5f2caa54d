#include "tools/vlx/import_dictd.h"

#include <algorithm>
#include <map>
#include <vector>

namespace quillon {

namespace {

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

bool is_database_entry(std::string_view headword) {
    return headword.substr(0, 11) == "00-database" || headword.substr(0, 10) == "00database";
}

// The text of "00-database-short" after its own headword line.
std::string short_name(std::string_view text) {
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
    if (!lines.empty() && lines.front().substr(0, 11) == "00-database")
        lines.erase(lines.begin());
    return lines.empty() ? std::string() : std::string(lines.front());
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

    // Texts are read in the order they lie in the data, so that each dictzip
    // chunk is inflated once; they are added in the order of the index.
    std::vector<std::size_t> byOffset(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        byOffset[i] = i;
    std::stable_sort(byOffset.begin(), byOffset.end(), [&](std::size_t a, std::size_t b) {
        return lines[a].offset < lines[b].offset;
    });
    std::vector<std::string> texts(lines.size());
    for (std::size_t i : byOffset) {
        const IndexLine& l = lines[i];
        if (Status s = data.read(l.offset, l.length, texts[i]); !s)
            return Status::error(indexName + ":" + std::to_string(l.line) + ": " + s.message());
    }

    // Several headwords often share one text (variant spellings, the words
    // of a compound entry). The text is stored once, under the headword it
    // begins with, or else the first one; the others point to it.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> holder;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const IndexLine& l = lines[i];
        if (is_database_entry(l.headword))
            continue;
        bool storable = false;
        std::string display = ImportCollector::display_form(l.headword, storable);
        if (!storable)
            continue;
        auto [it, fresh] = holder.try_emplace({l.offset, l.length}, i);
        if (fresh)
            continue;
        const std::string& text = texts[i];
        auto begins = [&](std::size_t k) {
            bool ignored;
            std::string hw = ImportCollector::display_form(lines[k].headword, ignored);
            TextChanges none;
            std::string head = to_cp850(std::string_view(text).substr(0, 4 * hw.size() + 16), none);
            return text_begins_with_headword(head, hw);
        };
        if (!begins(it->second) && begins(i))
            it->second = i;
    }

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const IndexLine& l = lines[i];
        if (is_database_entry(l.headword)) {
            if (l.headword == "00-database-short" || l.headword == "00databaseshort")
                shortName = short_name(texts[i]);
            continue;
        }
        ImportCollector::Entry* entry =
            collector.entry(l.headword, indexName + ":" + std::to_string(l.line));
        if (!entry)
            continue;
        auto found = holder.find({l.offset, l.length});
        std::size_t owner = found == holder.end() ? i : found->second;
        if (owner != i) {
            bool ignored;
            std::string target = ImportCollector::display_form(lines[owner].headword, ignored);
            if (target != entry->book.headword)
                collector.add_see(*entry, target);
            continue;
        }
        std::string text = collector.convert(*entry, texts[i]);
        collector.add_shaped(*entry, text, TextShape::Wrapped);
        std::string().swap(texts[i]);
    }
    return Status::ok();
}

}  // namespace quillon
