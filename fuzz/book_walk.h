#pragma once
// Opens a book image the way the program opens a book file (header, index,
// entry reader, info block) and reads all of it: every headword in order,
// lookups of a sample of them, every page, and every entry twice. The fuzz
// targets and the damaged-book sweep share it. It never trusts the image and
// checks what must hold whatever the bytes are; a broken rule is returned as
// a text (the callers abort on it).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "bookdata/status.h"

namespace quillon::fuzz {

struct WalkLimits {
    // Headwords stepped, entries read and pages visited at most; damaged
    // counts can claim far more than the image holds.
    std::int32_t maxEntries = 4096;
    std::int32_t maxPages = 512;
    // Headwords that also get looked up by key, display form and prefix.
    std::int32_t lookups = 64;
    // Records per entry and in all; a reader that keeps going past these has
    // lost its way in a damaged stream.
    std::int64_t maxRecords = 1 << 20;
    // Whether an entry reached by reading on from the one before it must
    // give the records it gives when sought afresh. Only an intact book
    // promises that: in a damaged one the block index may place an entry
    // elsewhere than the separators before it do, and nothing shows it.
    bool sequentialMatchesSeek = false;
};

// How far the book got.
enum class WalkStage { Header, Index, Text, Info, Opened };

struct WalkReport {
    WalkStage stage = WalkStage::Header;
    StatusCode openCode = StatusCode::Ok;  // the failing open step's error code
    bool indexError = false;  // the index reported a damaged or unreadable page
    bool textDamaged = false;
    std::int32_t headwords = 0;  // stepped in order without an error
    std::int32_t entries = 0;    // read to their end
    std::string broken;          // empty when every rule held
};

WalkReport walk_book(std::span<const std::uint8_t> image, const WalkLimits& limits = {});

// Aborts with `what` on stderr: the fuzz engines and the corpus replay turn
// that into a failure that names the rule.
[[noreturn]] void fail_check(const std::string& what);

}  // namespace quillon::fuzz
