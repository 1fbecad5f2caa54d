// Lookups and stepping on an open index: by entry number, by stored key, by
// word and by prefix. Each lookup by key binary-searches the page first keys
// held in memory and decodes at most two pages.
//
// Beyond the current position the index keeps no decoded keys but the page
// first keys. Display forms are decoded with the tolerant decoders of
// key_encoding.h, so a stored key whose secondary codes do not match its
// primary bytes (outside the format) gives what it can, never more.
#include <algorithm>

#include "bookdata/index.h"

namespace quillon {

std::int32_t Index::index_count() const {
    return cumulative_.back();
}

bool Index::begins_with(std::string_view x) const {
    return std::string_view(currentKey_).substr(0, x.size()) == x;
}

// Goes to the last page whose first key is not greater than x.
int Index::page_find(std::string_view x) {
    int lo = 0, hi = pageCount_ - 1;
    while (lo < hi) {
        int mid = (lo + hi + 1) / 2;
        int order = x.compare(pageFirstKeys_[static_cast<std::size_t>(mid)]);
        if (order < 0)
            hi = mid - 1;
        else if (order > 0)
            lo = mid;
        else
            lo = hi = mid;
    }
    return page_goto(lo);
}

// From the current headword, finds the first key that begins with x. Keys
// beginning with x lie together from the first key not below x, none before
// the page page_find chose: the scan ends at the first key above x, at the
// latest at the next page's first key. Failing leaves no current headword.
bool Index::scan_prefix(std::string_view x) {
    bool nextPage = false;
    while (!begins_with(x)) {
        if (x < std::string_view(currentKey_)) {
            currentEntry_ = entryCount_;
            return false;
        }
        if (!page_step()) {
            if (nextPage || !page_goto(currentPage_ + 1))
                return false;
            nextPage = true;
        }
    }
    return true;
}

std::optional<std::string_view> Index::index_key_at(std::int32_t n) {
    matchFilter_.clear();
    if (n < 0 || n >= index_count())
        return std::nullopt;
    // The page whose keys reach past n.
    int k = static_cast<int>(std::upper_bound(cumulative_.begin(), cumulative_.end(), n) -
                             cumulative_.begin());
    int i = static_cast<int>(n - first_entry_of(k));
    if (k != currentPage_ || (currentEntry_ != i && currentEntry_ != i - 1)) {
        if (!page_goto(k))
            return std::nullopt;
    }
    while (currentEntry_ < i)
        if (!page_step())
            return std::nullopt;
    return std::string_view(currentKey_);
}

std::optional<std::string_view> Index::index_headword_at(std::int32_t n) {
    if (!index_key_at(n))
        return std::nullopt;
    work_ = decode_display(currentKey_);
    return std::string_view(work_);
}

std::optional<std::string_view> Index::index_seek_key(std::optional<std::string_view> prefix) {
    if (prefix && prefix->size() >= static_cast<std::size_t>(maxKeyLength_))
        return std::nullopt;
    matchFilter_ = prefix ? std::string(*prefix) : std::string();
    bool found =
        matchFilter_.empty() ? page_goto(0) : page_find(matchFilter_) && scan_prefix(matchFilter_);
    if (!found)
        return std::nullopt;
    return std::string_view(currentKey_);
}

std::int32_t Index::index_find_key(std::string_view storedKey) {
    matchFilter_.clear();
    if (storedKey.size() > static_cast<std::size_t>(maxKeyLength_))
        return -1;
    std::string key(storedKey);
    if (!page_find(key) || !scan_prefix(key))
        return -1;
    if (currentKey_ == key)
        return index_position();
    currentEntry_ = entryCount_;
    return -1;
}

std::int32_t Index::index_find_exact(std::string_view text) {
    if (text.size() >= static_cast<std::size_t>(maxKeyLength_))
        return -1;
    return index_find_key(index_encode_key(text));
}

std::optional<std::string_view> Index::index_find_prefix(std::optional<std::string_view> text) {
    std::string filter;
    if (text) {
        if (text->size() >= static_cast<std::size_t>(maxKeyLength_))
            return std::nullopt;
        filter = std::string(primary_part(index_encode_key(*text)));
    }
    if (!index_seek_key(filter))
        return std::nullopt;
    work_ = decode_display(currentKey_);
    return std::string_view(work_);
}

std::optional<std::string_view> Index::index_next_key() {
    bool moved = currentPage_ < 0 ? page_goto(0) : page_step() || page_goto(currentPage_ + 1);
    if (!moved)
        return std::nullopt;
    if (!matchFilter_.empty() && !begins_with(matchFilter_)) {
        matchFilter_.clear();
        return std::nullopt;
    }
    return std::string_view(currentKey_);
}

std::optional<std::string_view> Index::index_next_match() {
    if (!index_next_key())
        return std::nullopt;
    work_ = decode_display(currentKey_);
    return std::string_view(work_);
}

std::int32_t Index::index_position() {
    if (currentPage_ >= 0 && currentPage_ < pageCount_ && currentEntry_ >= 0 &&
        currentEntry_ < entryCount_)
        return first_entry_of(currentPage_) + currentEntry_;
    report(kIndexNoCurrent, "index: no current headword");
    return -1;
}

std::string Index::index_encode_key(std::string_view display) const {
    return version_ == 2 ? encode_key_v2(collation_, display) : encode_key_v1(display);
}

std::string Index::decode_display(std::string_view stored) const {
    return version_ == 2 ? decode_key_v2(collation_, stored) : decode_key_v1(stored);
}

std::optional<std::string> Index::index_decode_key(std::string_view storedKey) const {
    std::string display = decode_display(storedKey);
    if (display.empty())
        return std::nullopt;
    return display;
}

}  // namespace quillon
