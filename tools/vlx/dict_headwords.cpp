/*
 * Folds headwords and builds the sorted tables that answer exact, prefix, suffix, soundex and word
 * searches. HeadwordTable::add collects three forms of each headword in one character buffer;
 * finish, called once after the last add, derives the reversed forms, codes and words and sorts
 * entry numbers by each key. The with_ methods then find a range by binary search, so they rely on
 * finish having run and on queries folded as the keys were.
 */
#include "tools/vlx/dict_headwords.h"

#include <algorithm>
#include <numeric>

#include "bookdata/key_encoding.h"
#include "tools/vlx/cli.h"

namespace quillon {

namespace {

// Bytes above 0x7F count as word bytes so that UTF-8 characters are not split. Capital letters do
// not count, so the text must be in lower case already.
bool word_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c & 0x80);
}

char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The range of `sorted` (entry numbers) whose key begins with `prefix`
// (or equals it, with `whole`).
template <typename Key>
std::span<const std::int32_t> key_range(const std::vector<std::int32_t>& sorted, Key key,
                                        std::string_view prefix, bool whole) {
    // The full key serves to find the start, as a key equal to the prefix sorts before the longer
    // ones. The end compares keys cut to the prefix's length: for "cat" among "cat", "cats", "cow"
    // that gives two entries, and with `whole` one.
    auto lower = std::lower_bound(sorted.begin(), sorted.end(), prefix,
                                  [&](std::int32_t n, std::string_view p) { return key(n) < p; });
    auto upper =
        std::upper_bound(lower, sorted.end(), prefix, [&](std::string_view p, std::int32_t n) {
            std::string_view k = key(n);
            return p < (whole ? k : k.substr(0, p.size()));
        });
    return {&*sorted.begin() + (lower - sorted.begin()), static_cast<std::size_t>(upper - lower)};
}

}  // namespace

// Bytes for which fold_v1 gives a negative value or a brace are dropped, which is where
// plain_headword differs: it keeps them as UTF-8.
std::string fold_headword(std::string_view bookText) {
    std::string out;
    out.reserve(bookText.size());
    for (char ch : bookText) {
        auto c = static_cast<std::uint8_t>(ch);
        if (c == 0xE1)
            out += "ss";
        else if (int f = fold_v1(c); f >= 0 && f != '{' && f != '}')
            out.push_back(static_cast<char>(f));
    }
    return out;
}

std::string plain_headword(std::string_view bookText) {
    std::string out;
    out.reserve(bookText.size());
    for (char ch : bookText) {
        auto c = static_cast<std::uint8_t>(ch);
        if (c == 0xE1)
            out += "ss";
        else if (int f = fold_v1(c); f >= 0 && f != '{' && f != '}')
            out.push_back(static_cast<char>(f));
        else
            out += book_to_utf8(std::string_view(&ch, 1));
    }
    return out;
}

// "robert" gives R163: the vowels have digit 0 and add nothing. The result is four characters, or
// empty when the text has no letter and no figure.
std::string soundex(std::string_view folded) {
    //                         abcdefghijklmnopqrstuvwxyz
    static const char kCodes[] = "01230120022455012623010202";
    std::string code;
    char last = 0;
    for (char c : folded) {
        c = lower_ascii(c);
        // A headword that begins with a figure keeps it in front ("8vo" is
        // 8100, not V000), as dictd codes it.
        if (code.empty() && c >= '0' && c <= '9') {
            code.push_back(c);
            // No letter's digit counts as a repeat of a figure, so the v of "8vo" still adds its
            // 1.
            last = '0';
            continue;
        }
        // Skipped without touching `last`, so equal digits on both sides of a space are coded
        // once, and words run together.
        if (c < 'a' || c > 'z')
            continue;
        char digit = kCodes[c - 'a'];
        if (code.empty())
            code.push_back(static_cast<char>(c - 32));
        else if (digit != '0' && digit != last)
            code.push_back(digit);
        // Set for digit 0 too, so a vowel, h, w or y between two equal digits lets the second
        // count: "tot" is T300, while the double l of "lloyd" adds nothing.
        last = digit;
        if (code.size() == 4)
            break;
    }
    if (!code.empty())
        code.resize(4, '0');
    return code;
}

// The words are views into `plain` and not copies; finish depends on that to work out their
// offsets.
std::vector<std::string_view> plain_words(std::string_view plain) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < plain.size()) {
        while (i < plain.size() && !word_byte(plain[i]))
            ++i;
        std::size_t start = i;
        while (i < plain.size() && word_byte(plain[i]))
            ++i;
        if (i > start)
            words.push_back(plain.substr(start, i - start));
    }
    return words;
}

// Each headword adds three starts, in the order shown text, folded, plain. They are 32-bit
// offsets, so the characters of all headwords together must stay below 4 GiB.
void HeadwordTable::add(std::string_view display) {
    starts_.push_back(static_cast<std::uint32_t>(chars_.size()));
    chars_ += book_to_utf8(display);
    starts_.push_back(static_cast<std::uint32_t>(chars_.size()));
    chars_ += fold_.folded(display);
    starts_.push_back(static_cast<std::uint32_t>(chars_.size()));
    chars_ += fold_.plain(display);
}

// Only starts are stored: a text ends where the next one begins, and the last at the end of the
// buffer.
std::string_view HeadwordTable::reversed(std::int32_t n) const {
    auto i = static_cast<std::size_t>(n);
    std::uint32_t end = i + 1 < reversedStarts_.size()
                            ? reversedStarts_[i + 1]
                            : static_cast<std::uint32_t>(reversedChars_.size());
    return std::string_view(reversedChars_).substr(reversedStarts_[i], end - reversedStarts_[i]);
}

// Appends to its tables without clearing them, so it must run just once.
void HeadwordTable::finish() {
    const std::int32_t total = count();
    std::vector<std::int32_t> all(static_cast<std::size_t>(total));
    std::iota(all.begin(), all.end(), 0);

    reversedStarts_.reserve(all.size());
    soundex_.reserve(all.size());
    for (std::int32_t n = 0; n < total; ++n) {
        std::string_view f = folded(n);
        reversedStarts_.push_back(static_cast<std::uint32_t>(reversedChars_.size()));
        reversedChars_.append(f.rbegin(), f.rend());
        std::string code = soundex(f);
        // An entry without a code keeps four zero bytes, which no code made by soundex equals.
        std::array<char, 4> s{};
        std::copy(code.begin(), code.end(), s.begin());
        soundex_.push_back(s);

        std::string_view p = plain(n);
        std::vector<std::string_view> words = plain_words(p);
        for (std::size_t w = 0; w < words.size(); ++w) {
            // The length is stored in 16 bits. `first` and `last` still go by the word's place in
            // the whole headword, skipped words included.
            if (words[w].size() > 0xFFFF)
                continue;
            Word word{};
            // An offset and not a pointer, so it survives the shrinking of chars_ at the end.
            word.start = static_cast<std::uint32_t>(words[w].data() - chars_.data());
            word.length = static_cast<std::uint16_t>(words[w].size());
            word.first = w == 0;
            word.last = w + 1 == words.size();
            word.entry = n;
            words_.push_back(word);
        }
    }

    // The numbers are sorted and the texts stay put. Entries with equal keys come in no set order,
    // as std::sort is not stable.
    byFolded_ = all;
    std::sort(byFolded_.begin(), byFolded_.end(),
              [&](std::int32_t a, std::int32_t b) { return folded(a) < folded(b); });
    byReversed_ = all;
    std::sort(byReversed_.begin(), byReversed_.end(),
              [&](std::int32_t a, std::int32_t b) { return reversed(a) < reversed(b); });
    bySoundex_ = std::move(all);
    auto code = [&](std::int32_t n) {
        return std::string_view(soundex_[static_cast<std::size_t>(n)].data(), 4);
    };
    std::sort(bySoundex_.begin(), bySoundex_.end(),
              [&](std::int32_t a, std::int32_t b) { return code(a) < code(b); });
    std::sort(words_.begin(), words_.end(),
              [&](const Word& a, const Word& b) { return word_text(a) < word_text(b); });
    chars_.shrink_to_fit();
    reversedChars_.shrink_to_fit();
    words_.shrink_to_fit();
}

std::span<const std::int32_t> HeadwordTable::with_folded(std::string_view f) const {
    return key_range(
        byFolded_, [&](std::int32_t n) { return folded(n); }, f, true);
}

std::span<const std::int32_t> HeadwordTable::with_prefix(std::string_view prefix) const {
    return key_range(
        byFolded_, [&](std::int32_t n) { return folded(n); }, prefix, false);
}

// A suffix is a prefix of the reversed text: "ing" is looked up as "gni". The local string is
// needed just for the search, since the result points into byReversed_.
std::span<const std::int32_t> HeadwordTable::with_suffix(std::string_view suffix) const {
    std::string r(suffix.rbegin(), suffix.rend());
    return key_range(
        byReversed_, [&](std::int32_t n) { return reversed(n); }, r, false);
}

std::span<const std::int32_t> HeadwordTable::with_soundex(std::string_view code) const {
    return key_range(
        bySoundex_,
        [&](std::int32_t n) {
            return std::string_view(soundex_[static_cast<std::size_t>(n)].data(), 4);
        },
        code, true);
}

// Returns words and not entries, so a headword that holds the word twice appears twice.
std::span<const HeadwordTable::Word> HeadwordTable::with_word(std::string_view word) const {
    auto lower =
        std::lower_bound(words_.begin(), words_.end(), word,
                         [&](const Word& w, std::string_view x) { return word_text(w) < x; });
    auto upper =
        std::upper_bound(lower, words_.end(), word,
                         [&](std::string_view x, const Word& w) { return x < word_text(w); });
    return {words_.data() + (lower - words_.begin()), static_cast<std::size_t>(upper - lower)};
}

}  // namespace quillon
