/*
 * Guesses a language by counting known words. language_sample draws plain words from the whole
 * length of the index, and detect_language tests them against one dictionary after another and
 * keeps the best count. The guess is given up as "" when the sample is too small or the best count
 * too low.
 */
#include "search/core/language_detection.h"

#include "bookdata/codepage.h"

namespace quillon {
namespace {

constexpr std::size_t kMinWord = 3;

// Bytes from 0x80 up are judged by their Unicode value: the Latin letters from U+00C0 to U+024F,
// less the multiplication and division signs in their midst.
bool is_letter(unsigned char b) {
    if (b < 0x80)
        return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
    char32_t u = book_to_unicode(b);
    return u >= 0xC0 && u <= 0x24F && u != 0xD7 && u != 0xF7;
}

bool is_plain_word(std::string_view w) {
    if (w.size() < kMinWord || w.size() > SpellingDictionary::kMaxWord)
        return false;
    for (char c : w) {
        if (!is_letter(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> language_sample(Index& index) {
    std::vector<std::string> sample;
    const std::int64_t count = index.index_count();
    if (count <= 0)
        return sample;
    // One word from each of kLanguageSampleSize equal stretches of the
    // index: the first plain word of the stretch's first three headwords,
    // passing over phrases, abbreviations and numbers.
    const std::int64_t slots = std::min<std::int64_t>(count, kLanguageSampleSize);
    for (std::int64_t slot = 0; slot < slots; ++slot) {
        // Each stretch ends where the next begins, so none overlap: 450 headwords in 200 slots
        // give 0-1, 2-3, 4-5, 6-8 and so on.
        const std::int64_t start = slot * count / slots, end = (slot + 1) * count / slots;
        for (std::int64_t n = start; n < end && n < start + 3; ++n) {
            std::optional<std::string_view> headword =
                index.index_headword_at(static_cast<std::int32_t>(n));
            if (headword && is_plain_word(*headword)) {
                sample.emplace_back(*headword);
                break;
            }
        }
    }
    return sample;
}

std::string detect_language(const std::vector<std::string>& sample,
                            const std::vector<InstalledDictionary>& dicts) {
    if (sample.size() < kMinLanguageSample)
        return "";
    std::string best;
    std::size_t bestCount = 0;
    for (const InstalledDictionary& d : dicts) {
        std::unique_ptr<SpellingDictionary> dictionary = SpellingDictionary::load(d);
        if (!dictionary)
            continue;
        std::size_t known = 0;
        for (const std::string& word : sample)
            known += dictionary->knows(word) ? 1 : 0;
        // Strictly greater, so a dictionary that knows no word is never chosen.
        if (known > bestCount) {
            best = d.name;
            bestCount = known;
        }
    }
    // Multiplying avoids a rounded third: of 20 words, 6 known give 18 and fail, 7 give 21 and
    // pass.
    return bestCount * 3 >= sample.size() ? best : "";
}

}  // namespace quillon
