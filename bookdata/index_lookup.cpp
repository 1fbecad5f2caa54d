// Lookups and stepping on an open index: by entry number, by stored key, by
// word and by prefix. Each lookup by key binary-searches the page first keys,
// then the keys of at most two decoded pages.
//
// Display forms are decoded with the tolerant decoders of
// key_encoding.h, so a stored key whose secondary codes do not match its
// primary bytes (outside the format) gives what it can, never more.
#include <algorithm>

#include "bookdata/index.h"

namespace quillon {

std::int32_t Index::index_count() const {
    return cumulative_.back();
}

bool Index::begins_with(std::string_view x) const {
    return currentKey_.substr(0, x.size()) == x;
}

// Goes to the last page whose first key is not greater than x.
int Index::page_find(std::string_view x) {
    int lo = 0, hi = pageCount_ - 1;
    while (lo < hi) {
        int mid = (lo + hi + 1) / 2;
        int order = x.compare(page_first_key(mid));
        if (order < 0)
            hi = mid - 1;
        else if (order > 0)
            lo = mid;
        else
            lo = hi = mid;
    }
    return page_goto(lo);
}

// Moves from the current headword to the first key of the page not below x,
// as stepping would: false at the end of the page, or (reported) at the
// page's first damaged key when no sound key before it is as large.
bool Index::seek_within(std::string_view x) {
    if (!page_ || currentEntry_ < 0 || currentEntry_ >= entryCount_)
        return false;
    if (x <= currentKey_)
        return true;
    int lo = currentEntry_ + 1, hi = page_->valid;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (page_->key(mid) < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    currentEntry_ = lo - 1;
    return page_step();
}

// From the current headword, finds the first key that begins with x. Keys
// beginning with x lie together from the first key not below x, none before
// the page page_find chose: the scan ends at the first key above x, at the
// latest at the next page's first key. Failing leaves no current headword.
bool Index::scan_prefix(std::string_view x) {
    bool nextPage = false;
    for (;;) {
        if (seek_within(x)) {
            if (begins_with(x))
                return true;
            currentEntry_ = entryCount_;
            return false;
        }
        if (nextPage || !page_goto(currentPage_ + 1))
            return false;
        nextPage = true;
    }
}

std::optional<std::string_view> Index::index_key_at(std::int32_t n) {
    matchFilter_.clear();
    if (n < 0 || n >= index_count())
        return std::nullopt;
    // The page whose keys reach past n.
    int k = static_cast<int>(std::upper_bound(cumulative_.begin(), cumulative_.end(), n) -
                             cumulative_.begin());
    int i = static_cast<int>(n - first_entry_of(k));
    if (k != currentPage_ || !page_ || currentEntry_ != i) {
        if (!page_goto(k))
            return std::nullopt;
        // Straight to key i, or to the damaged key stepping would stop at.
        if (i > 0) {
            currentEntry_ = std::min(i, page_->valid) - 1;
            if (!page_step())
                return std::nullopt;
        }
    }
    return currentKey_;
}

std::optional<std::string_view> Index::index_headword_at(std::int32_t n) {
    if (!index_key_at(n))
        return std::nullopt;
    decode_display(currentKey_, work_);
    return std::string_view(work_);
}

std::optional<std::string_view> Index::index_seek_key(std::optional<std::string_view> prefix) {
    if (prefix && prefix->size() >= static_cast<std::size_t>(maxKeyLength_))
        return std::nullopt;
    if (prefix)
        matchFilter_.assign(prefix->data(), prefix->size());
    else
        matchFilter_.clear();
    bool found =
        matchFilter_.empty() ? page_goto(0) : page_find(matchFilter_) && scan_prefix(matchFilter_);
    if (!found)
        return std::nullopt;
    return currentKey_;
}

std::int32_t Index::index_find_key(std::string_view storedKey) {
    matchFilter_.clear();
    if (storedKey.size() > static_cast<std::size_t>(maxKeyLength_))
        return -1;
    if (!page_find(storedKey) || !scan_prefix(storedKey))
        return -1;
    if (currentKey_ == storedKey)
        return index_position();
    currentEntry_ = entryCount_;
    return -1;
}

std::int32_t Index::index_find_exact(std::string_view text) {
    if (text.size() >= static_cast<std::size_t>(maxKeyLength_))
        return -1;
    return index_find_key(encode_into_buffer(text));
}

std::optional<std::string_view> Index::index_find_prefix(std::optional<std::string_view> text) {
    std::string_view filter;
    if (text) {
        if (text->size() >= static_cast<std::size_t>(maxKeyLength_))
            return std::nullopt;
        filter = primary_part(encode_into_buffer(*text));
    }
    if (!index_seek_key(filter))
        return std::nullopt;
    decode_display(currentKey_, work_);
    return std::string_view(work_);
}

std::optional<std::string_view> Index::index_next_key_slow() {
    bool moved = currentPage_ < 0 ? page_goto(0) : page_step() || page_goto(currentPage_ + 1);
    if (!moved)
        return std::nullopt;
    if (!matchFilter_.empty() && !begins_with(matchFilter_)) {
        matchFilter_.clear();
        return std::nullopt;
    }
    return currentKey_;
}

std::optional<std::string_view> Index::index_next_match() {
    if (!index_next_key())
        return std::nullopt;
    decode_display(currentKey_, work_);
    return std::string_view(work_);
}

std::int32_t Index::index_position() {
    if (currentPage_ >= 0 && currentPage_ < pageCount_ && currentEntry_ >= 0 &&
        currentEntry_ < entryCount_)
        return first_entry_of(currentPage_) + currentEntry_;
    report(StatusCode::NoCurrentHeadword, "index: no current headword");
    return -1;
}

std::string Index::index_encode_key(std::string_view display) const {
    return version_ == 2 ? encode_key_v2(collation_, display) : encode_key_v1(display);
}

const std::string& Index::encode_into_buffer(std::string_view display) {
    if (version_ == 2)
        encode_key_v2(collation_, display, keyBuffer_);
    else
        encode_key_v1(display, keyBuffer_);
    return keyBuffer_;
}

void Index::decode_display(std::string_view stored, std::string& out) const {
    if (version_ == 2)
        decode_key_v2(collation_, stored, out);
    else
        decode_key_v1(stored, out);
}

std::optional<std::string> Index::index_decode_key(std::string_view storedKey) const {
    std::string display;
    if (!index_decode_key(storedKey, display))
        return std::nullopt;
    return display;
}

bool Index::index_decode_key(std::string_view storedKey, std::string& out) const {
    decode_display(storedKey, out);
    return !out.empty();
}

}  // namespace quillon
