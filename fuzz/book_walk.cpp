/*
 * Takes an image of any bytes through every layer of a book and returns a broken rule as text.
 * walk_book opens header, index, entry reader and info block in that order and notes the stage
 * reached; a refusal with a permitted code ends the walk without breaking a rule. The headwords
 * are then stepped and kept, and that list is what lookups are compared with. Only if the stepping
 * was complete and free of errors are lookups and page counts judged strictly. Index errors arrive
 * through a callback into one shared counter, which the helpers compare before and after their
 * work.
 */
#include "fuzz/book_walk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "bookdata/book_file.h"
#include "bookdata/byte_source.h"
#include "bookdata/index.h"
#include "bookdata/text_section.h"

namespace quillon::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Counts what the index reports through its error callback.
struct IndexErrors {
    int calls = 0;
    // Held against the status that index_open returns, since both must tell of the same failure.
    StatusCode lastCode = StatusCode::Ok;
};

// The codes with which index, text and info may refuse an image. The header is held to BadFormat
// alone.
bool open_code_ok(StatusCode code) {
    return code == StatusCode::NoMemory || code == StatusCode::BadFormat;
}

// Every headword in order; the order and positions must hold for every key
// the index hands out before it reports a problem.
void step_headwords(Index& index, const WalkLimits& limits, const IndexErrors& errors,
                    std::vector<std::string>& keys, WalkReport& r) {
    const std::int32_t total = index.index_count();
    const int before = errors.calls;
    std::optional<std::string_view> key = index.index_key_at(0);
    while (key && errors.calls == before && std::ssize(keys) < limits.maxEntries) {
        // A copy, so that the kept key does not depend on what the index does with its view at the
        // next step.
        std::string k(*key);
        const auto n = static_cast<std::int32_t>(keys.size());
        // Strictly ascending, so a repeated key breaks the rule too. std::string compares bytes as
        // unsigned values: 0xE9 comes after 'z'.
        if (!keys.empty() && !(keys.back() < k)) {
            r.broken = "headword " + std::to_string(n) + " is not above the one before it";
            return;
        }
        if (k.size() >= static_cast<std::size_t>(index.max_key_length())) {
            r.broken = "headword " + std::to_string(n) + " is not shorter than M";
            return;
        }
        if (index.index_position() != n) {
            r.broken = "headword " + std::to_string(n) + " has another position";
            return;
        }
        keys.push_back(std::move(k));
        key = index.index_next_key();
    }
    // The last step reported damage. The keys gathered so far stay for the lookups, but
    // r.headwords stays 0, as it counts only a stepping without errors.
    if (errors.calls != before) {
        r.indexError = true;
        return;
    }
    // Without an error, running out of keys must mean the real end. If the index counts 10 and the
    // keys stop after 7, that is a broken rule; if it counts 5000 under a limit of 4096, the loop
    // stops at 4096 with a key still in hand.
    if (!key && std::ssize(keys) < std::min(total, limits.maxEntries))
        r.broken = "stepping ended at headword " + std::to_string(keys.size()) + " of " +
                   std::to_string(total) + " with no error";
    r.headwords = static_cast<std::int32_t>(keys.size());
}

// Lookups of a sample of the stepped headwords; checked strictly only when
// the whole index stepped cleanly, since a damaged page anywhere may be the
// one a lookup lands on.
void look_up(Index& index, const WalkLimits& limits, const IndexErrors& errors,
             const std::vector<std::string>& keys, bool strict, WalkReport& r) {
    const auto count = static_cast<std::int32_t>(keys.size());
    // Keeps the first message only, since one bad key tends to fail several of the checks below.
    // It does not stop the loop.
    auto fail = [&](std::int32_t n, const char* what) {
        if (r.broken.empty())
            r.broken = "headword " + std::to_string(n) + ": " + what;
    };
    // Calls with numbers out of range, no key and a word as long as the maximum, one byte more
    // than a stepped key may have. Their results are ignored, and errors they report fall before
    // the count is taken below.
    index.index_key_at(-1);
    index.index_key_at(index.index_count());
    index.index_position();
    index.index_find_prefix(std::nullopt);
    index.index_seek_key(std::nullopt);
    index.index_find_exact(std::string(static_cast<std::size_t>(index.max_key_length()), 'a'));
    if (count == 0)
        return;
    // From here on nothing may report a problem on a cleanly stepped index.
    const int before = errors.calls;
    // The inner max avoids a division by zero when lookups is 0, the outer one a step of 0 that
    // would loop forever. For 1000 keys and 64 lookups the step is 15: numbers 0 to 990, then 999
    // added below as the last key.
    const std::int32_t step = std::max<std::int32_t>(1, count / std::max(1, limits.lookups));
    std::vector<std::int32_t> sample;
    for (std::int32_t n = 0; n < count; n += step)
        sample.push_back(n);
    if (sample.back() != count - 1)
        sample.push_back(count - 1);
    // The calls are made on a damaged index as well, where they must merely come back; only the
    // judgements depend on strict.
    for (std::int32_t n : sample) {
        const std::string& key = keys[static_cast<std::size_t>(n)];
        std::optional<std::string_view> at = index.index_key_at(n);
        if (strict && (!at || *at != key))
            fail(n, "reached by number gives another key");
        std::int32_t found = index.index_find_key(key);
        if (strict && found != n)
            fail(n, "not found by its stored key");
        std::optional<std::string_view> seek = index.index_seek_key(key);
        if (strict && (!seek || *seek != key))
            fail(n, "seeking its key finds another key");
        // Moves on by up to three matches, so the lookups that follow do not start from the key
        // just sought.
        for (int i = 0; i < 3 && index.index_next_match(); ++i) {
        }
        std::optional<std::string> display = index.index_decode_key(key);
        if (display) {
            std::int32_t exact = index.index_find_exact(*display);
            // The display form can stand for the key only if encoding it gives the same key again
            // and it is short enough to look up. Stored bytes that do not survive this round trip
            // are looked up all the same, but not judged.
            bool readsBack = index.index_encode_key(*display) == key &&
                             display->size() < static_cast<std::size_t>(index.max_key_length());
            if (strict && readsBack && exact != n)
                fail(n, "not found by its display form");
            std::optional<std::string_view> prefix = index.index_find_prefix(*display);
            if (strict && readsBack && !prefix)
                fail(n, "no headword begins with its display form");
            index.index_next_match();
        }
        index.index_headword_at(n);
    }
    // No single headword is to blame here, so the message carries the count, one past the last
    // number.
    if (strict && errors.calls != before)
        fail(count, "lookups on a cleanly stepped index reported an error");
}

// Every page from its first key to its end; the pages hold the headwords.
void walk_pages(Index& index, const WalkLimits& limits, const IndexErrors& errors, bool strict,
                WalkReport& r) {
    const int before = errors.calls;
    std::int64_t keys = 0;
    const int pages = std::min(index.page_count(), limits.maxPages);
    for (int k = 0; k < pages; ++k) {
        // Reaching a page already puts the index on its first key, which is why one key is counted
        // before any step: a page of three keys gives one here and two from page_step. A page that
        // cannot be reached adds nothing and so shows up in the total.
        if (!index.page_goto(k))
            continue;
        ++keys;
        while (index.page_step())
            ++keys;
    }
    if (index.page_goto(-1) || index.page_goto(index.page_count()))
        r.broken = "a page outside the index was reached";
    // The sum can match the index's count only if every page was visited; 600 pages under a limit
    // of 512 are not compared.
    if (strict && pages == index.page_count() && errors.calls == before &&
        keys != index.index_count())
        r.broken = "the pages hold " + std::to_string(keys) + " keys, the index counts " +
                   std::to_string(index.index_count());
}

// The records of entry n; false when the entry ran on past the limit.
bool read_entry(EntryReader& text, std::int32_t n, const WalkLimits& limits,
                std::vector<std::int32_t>& out, std::int32_t& end, WalkReport& r) {
    out.clear();
    std::int32_t rec = text_seek_entry(text, n);
    while (rec >= 0) {
        // A record is a token number, so it is checked against the table before its bytes are
        // asked for.
        if (static_cast<std::size_t>(rec) >= text.tokens().count()) {
            r.broken = "entry " + std::to_string(n) + " gave token " + std::to_string(rec) +
                       " outside the table";
            return false;
        }
        std::span<const std::uint8_t> bytes = text.record_bytes(rec);
        // Being volatile, the sum cannot be optimised away, so every byte of the span is really
        // read and a span that reaches outside its memory can come to light under a memory
        // checker.
        volatile std::uint8_t sink = 0;
        for (std::uint8_t b : bytes)
            sink = static_cast<std::uint8_t>(sink + b);
        out.push_back(rec);
        // Ends a damaged stream that leads back into itself and would otherwise fill memory.
        if (std::ssize(out) > limits.maxRecords) {
            r.broken = "entry " + std::to_string(n) + " runs on without end";
            return false;
        }
        rec = text_next_record(text);
    }
    end = rec;
    if (rec != kRecordEnd && rec != kRecordNone) {
        r.broken = "entry " + std::to_string(n) + " ended with " + std::to_string(rec);
        return false;
    }
    // The end is given once, and asking again must give kRecordNone. This extra call moves the
    // reader, so the caller finds it past the entry.
    if (rec == kRecordEnd && text_next_record(text) != kRecordNone) {
        r.broken = "entry " + std::to_string(n) + " goes on after its end";
        return false;
    }
    return true;
}

// Every entry in order, then each entry of a sample twice more, each time
// right after entry 0 (so from the same reader state): the two readings give
// the same records, and for an intact book the records of the reading in
// order. In a damaged book reading on and seeking may disagree, since the
// block index may place an entry elsewhere than the separators before it do.
void walk_text(EntryReader& text, const WalkLimits& limits, WalkReport& r) {
    const std::int32_t count = std::min(text.entry_count(), limits.maxEntries);
    if (text_seek_entry(text, -1) != kRecordNone ||
        text_seek_entry(text, text.entry_count()) != kRecordNone) {
        r.broken = "an entry outside the book was read";
        return;
    }
    // Kept from the reading in order for the comparison with seeking below. Entries not reached
    // because of damage stay empty, with kRecordNone as their end.
    std::vector<std::vector<std::int32_t>> first(static_cast<std::size_t>(count));
    std::vector<std::int32_t> ends(static_cast<std::size_t>(count), kRecordNone);
    for (std::int32_t n = 0; n < count && !text.damaged(); ++n) {
        if (!read_entry(text, n, limits, first[static_cast<std::size_t>(n)],
                        ends[static_cast<std::size_t>(n)], r))
            return;
        // An entry that ends with kRecordNone breaks no rule but is not counted as read.
        if (ends[static_cast<std::size_t>(n)] == kRecordEnd)
            ++r.entries;
    }
    const std::int32_t step = std::max<std::int32_t>(1, count / std::max(1, limits.lookups));
    std::vector<std::int32_t> scratch, once, twice;
    // Goes backwards from the last entry, so the sampled entries come in another order than in the
    // first reading. With 200 entries and 64 lookups the step is 3: 199, 196 and so on down to 1.
    for (std::int32_t n = count - 1; n >= 0 && !text.damaged(); n -= step) {
        std::int32_t end = kRecordNone, endOnce = kRecordNone, endTwice = kRecordNone;
        if (!read_entry(text, 0, limits, scratch, end, r) ||
            !read_entry(text, n, limits, once, endOnce, r) ||
            !read_entry(text, 0, limits, scratch, end, r) ||
            !read_entry(text, n, limits, twice, endTwice, r))
            return;
        // Damage found during these four readings may have cut one short and not the other, so
        // they are not compared.
        if (text.damaged())
            break;
        if (once != twice || endOnce != endTwice)
            r.broken = "entry " + std::to_string(n) + " reads differently the second time";
        if (limits.sequentialMatchesSeek && (once != first[static_cast<std::size_t>(n)] ||
                                             endOnce != ends[static_cast<std::size_t>(n)]))
            r.broken = "entry " + std::to_string(n) + " sought afresh differs from in order";
    }
    r.textDamaged = text.damaged();
    // Damage is final: once the flag is set, even entry 0 must be refused.
    if (r.textDamaged && text_seek_entry(text, 0) != kRecordNone)
        r.broken = "a damaged reader still reads";
}

}  // namespace

void fail_check(const std::string& what) {
    std::fprintf(stderr, "check failed: %s\n", what.c_str());
    // abort need not flush streams and runs no destructors, so the message has to be out before
    // it.
    std::fflush(stderr);
    std::abort();
}

WalkReport walk_book(std::span<const std::uint8_t> image, const WalkLimits& limits) {
    WalkReport r;
    const Bytes bytes(image.begin(), image.end());

    MemorySource headerSource(bytes);
    Result<BookHeader> header = read_book_header(headerSource);
    if (!header) {
        r.openCode = header.status().code();
        if (r.openCode != StatusCode::BadFormat)
            r.broken = "header failed with code " + std::to_string(code_number(r.openCode));
        return r;
    }

    r.stage = WalkStage::Index;
    // Declared before the index and so destroyed after it, as the callback holds a reference to
    // it.
    IndexErrors errors;
    Status why;
    std::unique_ptr<Index> index = index_open(
        std::make_unique<MemorySource>(bytes), header->indexOffset,
        [&errors](StatusCode code) {
            ++errors.calls;
            errors.lastCode = code;
        },
        &why);
    if (!index) {
        r.openCode = why.code();
        // A failed open must be told twice in agreement: once through the callback, exactly one
        // call, and once through the status with the same code.
        if (!open_code_ok(why.code()) || errors.calls != 1 || errors.lastCode != why.code())
            r.broken = "index open failed with code " + std::to_string(code_number(why.code())) +
                       " and reported " + std::to_string(errors.calls) + " errors";
        return r;
    }
    // Each page must hold at least one headword, so 5 pages with 3 headwords cannot be right.
    if (errors.calls != 0 || index->index_count() < index->page_count()) {
        r.broken = "an index that opened reported an error or holds empty pages";
        return r;
    }

    r.stage = WalkStage::Text;
    Result<std::unique_ptr<EntryReader>> text =
        text_open(std::make_shared<MemorySource>(bytes), header->textOffset, header->swapped);
    if (!text) {
        r.openCode = text.status().code();
        if (!open_code_ok(r.openCode))
            r.broken = "text open failed with code " + std::to_string(code_number(r.openCode));
        return r;
    }

    r.stage = WalkStage::Info;
    MemorySource infoSource(bytes);
    Result<InfoBlock> info = info_load(infoSource, header->infoOffset, header->swapped);
    if (!info) {
        r.openCode = info.status().code();
        if (!open_code_ok(r.openCode))
            r.broken = "info load failed with code " + std::to_string(code_number(r.openCode));
        return r;
    }
    // Labels 0 to 7 are kept as stored, up to a whole slot; the others lose
    // at least the slot's last byte.
    for (int i = 0; i < kLabelCount; ++i)
        if (info->labels[i].size() > (i < 8 ? kLabelSlot : kLabelSlot - 1)) {
            r.broken = "label " + std::to_string(i) + " is longer than its slot";
            return r;
        }
    r.stage = WalkStage::Opened;

    std::vector<std::string> keys;
    step_headwords(*index, limits, errors, keys, r);
    if (!r.broken.empty())
        return r;
    // Stepping that stopped at maxEntries is not clean either, although nothing is wrong: pages
    // beyond the limit were not seen and may be damaged.
    const bool clean =
        !r.indexError && keys.size() == static_cast<std::size_t>(index->index_count());
    look_up(*index, limits, errors, keys, clean, r);
    if (!r.broken.empty())
        return r;
    walk_pages(*index, limits, errors, clean, r);
    if (!r.broken.empty())
        return r;
    // Runs even when the index reported an error, since the text section is read by entry number
    // and needs no headword.
    walk_text(*text.value(), limits, r);
    return r;
}

}  // namespace quillon::fuzz
