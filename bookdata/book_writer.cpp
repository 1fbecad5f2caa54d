// Book file layout, all numbers little-endian:
//
//   offset  size     field
//   0       4        info offset, always 16 (also the reader's byte-order probe)
//   4       4        index offset S
//   8       4        text offset
//   12      4        reserved, 0
//   16      1512     info section:
//     +0      2        word A
//     +2      2        word B
//     +4      20       title, NUL-terminated (at most 19 bytes)
//     +24     32       text field 1, NUL-padded (at most 31 bytes)
//     +56     32       text field 2 (at most 31 bytes)
//     +88     80       text field 3 (at most 79 bytes)
//     +168    4 x 2    four 16-bit words (the language: book_language.h)
//     +176    2 x 8    eight 16-bit words, written 0
//     +192    66 x 20  line labels 0 to 65, NUL-terminated (at most 19 bytes)
//   1528    ...      index section (index_section_writer.h)
//   ...     ...      text section (text_section_writer.h)
//
// The sections lie in this order, but readers find each only through its
// header offset.

#include "bookdata/book_writer.h"

#include <algorithm>
#include <numeric>
#include <thread>

#include "bookdata/book_file.h"
#include "bookdata/byte_writer.h"
#include "bookdata/latin_collation.h"
#include "bookdata/parallel_for.h"

namespace quillon {

namespace {

constexpr int kMax16 = 32767;
// The index page sizes tried, in order, when the writer chooses.
constexpr std::uint16_t kPageSizes[] = {
    1024, 2048,  4096,
    8192, 16384, 32767};  // the reader's line, run and offset counts are signed 16-bit

constexpr std::uint8_t kSingleRule = 0xB3;
constexpr std::uint8_t kDoubleRule = 0xBA;

std::string quoted(std::string_view s) {
    return "'" + std::string(s) + "'";
}

bool cut_by_reader(std::uint8_t c) {
    return c > 0x7F || c <= 0x20;
}

// Whether reading `label` (one of 8 to 65) sets the double-rule flag: a
// vertical rule among the trailing characters the reader cuts off.
bool label_sets_double_rule(std::string_view label) {
    for (std::size_t i = label.size(); i-- > 0;) {
        auto c = static_cast<std::uint8_t>(label[i]);
        if (!cut_by_reader(c))
            return false;
        if (c == kSingleRule || c == kDoubleRule)
            return true;
    }
    return false;
}

Status check_text(std::string_view what, std::string_view text, std::size_t limit) {
    if (text.find('\0') != std::string_view::npos)
        return Status::error(std::string(what) + ": holds a NUL byte");
    if (text.size() > limit)
        return Status::error(std::string(what) + ": " + std::to_string(text.size()) +
                             " bytes, at most " + std::to_string(limit));
    return Status::ok();
}

// The labels as stored: with the double rule asked for and no label that
// gives it already, a double vertical line goes after the first label of 8
// to 65 that has room for it.
Result<std::array<std::string, 66>> stored_labels(const BookInfo& info) {
    std::array<std::string, 66> labels = info.labels;
    if (!info.doubleRule)
        return labels;
    for (int i = 8; i < 66; ++i)
        if (label_sets_double_rule(labels[i]))
            return labels;
    for (int i = 8; i < 66; ++i) {
        if (labels[i].size() < kLabelSlot - 1) {
            labels[i].push_back(static_cast<char>(kDoubleRule));
            return labels;
        }
    }
    return Status::error("double rule: no label of 8 to 65 has room for the rule mark");
}

// Checks that entry text fits the reader's signed 16-bit counts: lines per
// entry, bytes per line and colour runs per entry, counted the way the
// entry text model cuts them (an escape pair before any text starts no
// line; a colour code ends the run before it when it is not at offset 0).
Status check_entry_text(std::string_view headword, std::string_view text) {
    auto fail = [&](const std::string& what) {
        return Status::error("entry " + quoted(headword) + ": " + what);
    };
    if (text.find('\0') != std::string_view::npos)
        return fail("the text holds a NUL byte");
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != 0x1B)
            continue;
        std::string_view line = text.substr(start, i - start);
        if (!line.empty() || !lines.empty())
            lines.push_back(line);
        ++i;  // the code byte
        start = i + 1;
    }
    lines.push_back(start < text.size() ? text.substr(start) : std::string_view());
    if (lines.size() > kMax16)
        return fail(std::to_string(lines.size()) + " lines, at most " + std::to_string(kMax16));

    std::size_t runs = 0;
    for (std::string_view line : lines) {
        if (line.size() > kMax16)
            return fail("a line of " + std::to_string(line.size()) + " bytes, at most " +
                        std::to_string(kMax16));
        if (line.empty()) {
            ++runs;
            continue;
        }
        std::size_t runStart = 0;
        for (std::size_t i = 0; i < line.size();) {
            auto c = static_cast<std::uint8_t>(line[i]);
            std::size_t length = c == 0x02 ? 2 : (c == '{' || c == '}' || c == 0xB1 || c == 0xB2);
            if (length == 0) {
                ++i;
                continue;
            }
            if (i > 0)
                ++runs;
            i += length;
            runStart = i;
        }
        if (runStart < line.size())
            ++runs;
    }
    if (runs > kMax16)
        return fail(std::to_string(runs) + " colour runs, at most " + std::to_string(kMax16));
    return Status::ok();
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct Failure {
    std::size_t index = kNone;
    Status status;
};

// The first i below `count` for which check(i) fails, checked in slices on
// several threads for a large book.
template <typename F>
Failure first_failure(std::size_t count, F&& check) {
    constexpr std::size_t kPerThread = 16384;
    const unsigned threads = worker_threads(count / kPerThread, 8);
    std::vector<Failure> failed(threads);
    parallel_for(threads, threads, [&](std::size_t t) {
        for (std::size_t i = count * t / threads; i < count * (t + 1) / threads; ++i) {
            if (Status s = check(i); !s) {
                failed[t] = {i, std::move(s)};
                return;
            }
        }
    });
    for (Failure& f : failed)
        if (f.index != kNone)
            return std::move(f);
    return {};
}

void write_info(ByteWriter& w, const BookInfo& info, const std::array<std::string, 66>& labels) {
    w.u16le(info.wordA);
    w.u16le(info.wordB);
    w.fixed(info.title, 20);
    w.fixed(info.fields[0], 32);
    w.fixed(info.fields[1], 32);
    w.fixed(info.fields[2], 80);
    for (std::uint16_t word : info.fourWords)
        w.u16le(word);
    for (int i = 0; i < 8; ++i)
        w.u16le(0);
    for (const std::string& label : labels)
        w.fixed(label, kLabelSlot);
}

}  // namespace

Result<std::vector<std::uint8_t>> write_book(const BookInfo& info, std::vector<BookEntry> entries,
                                             const BookWriterOptions& options, BookStats* stats) {
    auto progress = [&](std::string_view stage) {
        if (options.progress)
            options.progress(stage);
    };
    if (Status s = check_text("title", info.title, 19); !s)
        return s;
    const std::size_t fieldLimits[3] = {31, 31, 79};
    for (int i = 0; i < 3; ++i)
        if (Status s =
                check_text("text field " + std::to_string(i + 1), info.fields[i], fieldLimits[i]);
            !s)
            return s;
    for (int i = 0; i < 66; ++i)
        if (Status s = check_text("label " + std::to_string(i), info.labels[i], kLabelSlot - 1); !s)
            return s;
    Result<std::array<std::string, 66>> labels = stored_labels(info);
    if (!labels)
        return labels.status();
    if (entries.empty())
        return Status::error("a book needs at least one entry");

    IndexWriterOptions indexOptions = options.index;
    if (indexOptions.version != 1 && indexOptions.version != 2)
        return Status::error("index version " + std::to_string(indexOptions.version) +
                             ": must be 1 or 2");
    if (indexOptions.version == 2 && !indexOptions.collation)
        indexOptions.collation = &latin_collation();

    progress("encoding keys");
    const CollationTables* tables = indexOptions.version == 2 ? indexOptions.collation : nullptr;
    std::vector<std::string> keys(entries.size());
    auto encode = [&](std::size_t i) {
        const std::string& headword = entries[i].headword;
        auto fail = [&](const std::string& what) {
            return Status::error("headword " + quoted(headword) + ": " + what);
        };
        for (char c : headword)
            if (static_cast<std::uint8_t>(c) < 0x20)
                return fail("holds a control byte below 0x20");
        keys[i] = tables ? encode_key_v2(*tables, headword) : encode_key_v1(headword);
        if (keys[i].empty())
            return fail("the stored key is empty");
        if (keys[i].find('\n') != std::string::npos)
            return fail("the stored key holds a line feed");
        std::string back = tables ? decode_key_v2(*tables, keys[i]) : decode_key_v1(keys[i]);
        if (back != headword)
            return fail("cannot be stored: it would read back as " + quoted(back));
        return Status::ok();
    };
    if (Failure f = first_failure(entries.size(), encode); f.index != kNone) {
        if (stats)
            stats->failedEntry = f.index;
        return f.status;
    }

    progress("sorting");
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // std::string compares as unsigned bytes, the order of the index.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

    std::vector<std::string> sortedKeys;
    std::vector<std::string> texts;
    std::vector<std::size_t> firstOf;  // input index of each merged entry's first part
    sortedKeys.reserve(entries.size());
    texts.reserve(entries.size());
    for (std::size_t i : order) {
        if (!sortedKeys.empty() && sortedKeys.back() == keys[i]) {
            texts.back() += entries[i].text;
            continue;
        }
        sortedKeys.push_back(std::move(keys[i]));
        texts.push_back(std::move(entries[i].text));
        firstOf.push_back(i);
    }
    std::vector<std::string>().swap(keys);
    std::vector<std::size_t>().swap(order);
    if (Failure f = first_failure(texts.size(),
                                  [&](std::size_t i) {
                                      return check_entry_text(entries[firstOf[i]].headword,
                                                              texts[i]);
                                  });
        f.index != kNone) {
        if (stats)
            stats->failedEntry = firstOf[f.index];
        return f.status;
    }

    // What the entries held is now in the keys and texts.
    const std::size_t entryCount = entries.size();
    std::vector<BookEntry>().swap(entries);
    std::vector<std::size_t>().swap(firstOf);

    // The index and the text do not depend on each other: the index is
    // written on a thread of its own while the text section is.
    progress("writing the index and the text");
    Result<std::vector<std::uint8_t>> index = Status::error("index section: not written");
    std::thread indexThread([&] {
        if (indexOptions.pageSize != 0) {
            index = write_index_section(sortedKeys, indexOptions);
            return;
        }
        // The smallest page of kPageSizes that the index fits: larger pages
        // take fewer page first keys and fewer pages.
        for (std::uint16_t size : kPageSizes) {
            indexOptions.pageSize = size;
            index = write_index_section(sortedKeys, indexOptions);
            if (index)
                break;
        }
    });
    Result<std::vector<std::uint8_t>> text = write_text_section(std::move(texts), options.text);
    indexThread.join();
    if (!index)
        return Status::error("index section: " + index.status().message());
    if (stats)
        stats->pageSize = indexOptions.pageSize;
    if (!text)
        return Status::error("text section: " + text.status().message());
    const std::size_t headwords = sortedKeys.size();
    std::vector<std::string>().swap(texts);
    std::vector<std::string>().swap(sortedKeys);

    std::uint64_t indexOffset = kBookHeaderSize + kInfoSectionSize;
    std::uint64_t textOffset = indexOffset + index->size();
    std::uint64_t total = textOffset + text->size();
    if (total > 0xFFFFFFFFu)
        return Status::error("the book would be " + std::to_string(total) +
                             " bytes; section offsets are 32-bit");

    ByteWriter w;
    w.bytes().reserve(total);
    w.u32le(kBookHeaderSize);
    w.u32le(static_cast<std::uint32_t>(indexOffset));
    w.u32le(static_cast<std::uint32_t>(textOffset));
    w.u32le(0);
    write_info(w, info, *labels);
    w.raw(*index);
    w.raw(*text);

    if (stats) {
        stats->entries = entryCount;
        stats->headwords = headwords;
        stats->bookBytes = w.size();
    }
    return std::move(w.bytes());
}

}  // namespace quillon
