/*
 * Finds Hunspell dictionaries on disk, picks one for a language tag, and checks or stems words of
 * the book code page with it. Data runs from installed_dictionaries through
 * dictionary_for_language to SpellingDictionary::load, which gives null for a dictionary whose
 * encoding the conversions cannot handle. After that, a word is converted from the book code page
 * to the dictionary's encoding, given to Hunspell under a mutex, and any stems are converted back.
 * A word that cannot be converted counts as unknown and has no stems.
 */
#include "search/core/spelling_dictionary.h"

#include <hunspell.hxx>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

#include "bookdata/codepage.h"
#include "search/core/typed_text.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The largest dictionaries shipped are a few megabytes.
constexpr std::uintmax_t kMaxAffBytes = 32u << 20;
constexpr std::uintmax_t kMaxDicBytes = 128u << 20;

// Accepts two or three lower-case letters, optionally followed by an underscore and two capitals:
// "en", "deu" and "en_US" pass, while "hyph_en_US" fails on its four leading letters and
// "de_DE_frami" on its longer rest.
bool is_language_name(std::string_view name) {
    auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    std::size_t letters = 0;
    while (letters < name.size() && lower(name[letters]))
        ++letters;
    if (letters < 2 || letters > 3)
        return false;
    std::string_view rest = name.substr(letters);
    return rest.empty() || (rest.size() == 3 && rest[0] == '_' && upper(rest[1]) && upper(rest[2]));
}

// The variable replaces the default folders rather than adding to them, so setting it to an empty
// string leaves no folder to scan. Empty entries are dropped: "/a::/b" gives "/a" and "/b".
std::vector<std::string> dictionary_folders() {
    std::vector<std::string> folders;
    if (const char* list = std::getenv("QUILLON_HUNSPELL_DIR")) {
        std::string_view rest = list;
        while (!rest.empty()) {
            std::size_t colon = std::min(rest.find(':'), rest.size());
            if (colon > 0)
                folders.emplace_back(rest.substr(0, colon));
            // The last entry has no colon after it, and removing more than what is left would be
            // undefined, hence the clamp.
            rest.remove_prefix(std::min(colon + 1, rest.size()));
        }
        return folders;
    }
    return {"/usr/share/hunspell", "/usr/share/myspell/dicts"};
}

// The error codes keep a missing or unreadable file from throwing; it simply does not qualify, and
// neither does an empty one.
bool regular_file_within(const fs::path& path, std::uintmax_t limit) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return false;
    std::uintmax_t size = fs::file_size(path, ec);
    return !ec && size > 0 && size <= limit;
}

}  // namespace

std::vector<InstalledDictionary> installed_dictionaries() {
    // Keyed by the file the names lead to.
    std::map<std::string, InstalledDictionary> byFile;
    for (const std::string& folder : dictionary_folders()) {
        std::error_code ec;
        // A folder that is missing or fails part way ends its own scan without an exception, and
        // the next folder is still read.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& dic = it->path();
            if (dic.extension() != ".dic")
                continue;
            std::string name = dic.stem().string();
            fs::path aff = dic;
            aff.replace_extension(".aff");
            if (!is_language_name(name) || !regular_file_within(dic, kMaxDicBytes) ||
                !regular_file_within(aff, kMaxAffBytes))
                continue;
            std::error_code rc;
            // Resolving links gives names that lead to one file the same key, so they become
            // aliases of one entry.
            fs::path real = fs::canonical(dic, rc);
            if (rc)
                continue;
            InstalledDictionary& d = byFile[real.string()];
            std::string own = real.stem().string();
            // An empty name marks an entry the map has just created, since is_language_name lets
            // no empty name through.
            if (d.name.empty()) {
                d.name = name;
                d.affPath = aff.string();
                d.dicPath = dic.string();
            } else if (name == d.name ||
                       std::find(d.aliases.begin(), d.aliases.end(), name) != d.aliases.end()) {
                continue;
            } else if (name == own || (d.name != own && name < d.name)) {
                // The file's own name, else the first in order, names it.
                d.aliases.push_back(d.name);
                // With de_AT.dic linked to de_DE.dic, the entry ends up as de_DE with the alias
                // de_AT whichever is read first. The paths change along with the name, so the .aff
                // stays the one beside the chosen .dic.
                d.name = name;
                d.affPath = aff.string();
                d.dicPath = dic.string();
            } else {
                d.aliases.push_back(name);
            }
        }
    }
    std::vector<InstalledDictionary> out;
    for (auto& [file, d] : byFile) {
        // Aliases were collected in directory order, which is unspecified; sorting makes the list
        // repeatable.
        std::sort(d.aliases.begin(), d.aliases.end());
        out.push_back(std::move(d));
    }
    std::sort(
        out.begin(), out.end(),
        [](const InstalledDictionary& a, const InstalledDictionary& b) { return a.name < b.name; });
    // Two folders may hold the same name as different files; the first wins.
    out.erase(std::unique(out.begin(), out.end(),
                          [](const InstalledDictionary& a, const InstalledDictionary& b) {
                              return a.name == b.name;
                          }),
              out.end());
    return out;
}

// Tries the tag itself as a name or alias, then the language's preferred country, then the first
// dictionary of that language. The result points into `dicts` and lives no longer than its
// elements.
const InstalledDictionary* dictionary_for_language(const std::vector<InstalledDictionary>& dicts,
                                                   std::string_view tag) {
    if (tag.empty())
        return nullptr;
    for (const InstalledDictionary& d : dicts) {
        if (d.name == tag || std::find(d.aliases.begin(), d.aliases.end(), tag) != d.aliases.end())
            return &d;
    }
    const std::string language(tag.substr(0, tag.find('_')));
    std::string country = language;
    std::transform(country.begin(), country.end(), country.begin(),
                   [](char c) { return static_cast<char>(c - 'a' + 'A'); });
    // Doubling the language code gives "fr_FR" for "fr_CA" when that is not installed; "en" needs
    // its own case because "en_EN" names no country.
    const std::string preferred = language == "en" ? "en_US" : language + "_" + country;
    const InstalledDictionary* first = nullptr;
    for (const InstalledDictionary& d : dicts) {
        std::vector<std::string> names = d.aliases;
        names.push_back(d.name);
        for (const std::string& n : names) {
            if (n == preferred)
                return &d;
            // Only remembered, because a later dictionary may still have the preferred name. The
            // underscore keeps "fi" from taking "fil_PH".
            if (!first && (n == language || n.starts_with(language + "_")))
                first = &d;
        }
    }
    return first;
}

SpellingDictionary::~SpellingDictionary() = default;

std::unique_ptr<SpellingDictionary> SpellingDictionary::load(const InstalledDictionary& dict) {
    if (!regular_file_within(dict.affPath, kMaxAffBytes) ||
        !regular_file_within(dict.dicPath, kMaxDicBytes))
        return nullptr;
    std::unique_ptr<SpellingDictionary> d(new SpellingDictionary);
    d->name_ = dict.name;
    d->hunspell_ = std::make_unique<Hunspell>(dict.affPath.c_str(), dict.dicPath.c_str());
    std::string encoding = d->hunspell_->get_dict_encoding();
    // Upper-casing lets the names below match however the .aff file capitalises them.
    std::transform(encoding.begin(), encoding.end(), encoding.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    if (encoding == "UTF-8")
        d->utf8_ = true;
    else if (encoding == "ISO8859-1" || encoding == "ISO-8859-1")
        d->utf8_ = false;
    else
        return nullptr;
    return d;
}

// An empty result means some character has no place in the dictionary's encoding: U+0153 becomes
// two bytes for a UTF-8 dictionary but is above 0xFF, so it fails for a Latin-1 one.
std::string SpellingDictionary::to_dictionary(std::string_view word) const {
    std::string out;
    for (char c : word) {
        char32_t u = book_to_unicode(static_cast<std::uint8_t>(c));
        if (utf8_)
            append_utf8(out, u);
        else if (u <= 0xFF)
            out += static_cast<char>(u);
        else
            return "";
    }
    return out;
}

bool SpellingDictionary::to_book(const std::string& word, std::string& out) const {
    std::string utf8;
    if (utf8_) {
        utf8 = word;
    } else {
        // Latin-1 bytes equal their code points, but the cast must go through unsigned char, or
        // 0xE9 could be sign-extended instead of becoming U+00E9.
        for (char c : word)
            append_utf8(utf8, static_cast<unsigned char>(c));
    }
    // Written as the importers write headwords: "œil" as "oeil".
    out = utf8_typed_to_book(utf8);
    // `out` has been overwritten even when this is false, so callers must test the result before
    // using it.
    return !out.empty() && out.find(kUnknownCharacter) == std::string::npos &&
           out.find('\0') == std::string::npos;
}

bool SpellingDictionary::knows(std::string_view word) const {
    if (word.empty() || word.size() > kMaxWord)
        return false;
    std::string text = to_dictionary(word);
    if (text.empty())
        return false;
    std::lock_guard lock(mutex_);
    return hunspell_->spell(text);
}

std::vector<std::string> SpellingDictionary::stems(std::string_view word) const {
    std::vector<std::string> out;
    if (word.empty() || word.size() > kMaxWord)
        return out;
    std::string text = to_dictionary(word);
    if (text.empty())
        return out;
    std::vector<std::string> found;
    {
        // Callers share one Hunspell object, so its calls take turns; the block ends the lock
        // before the stems are converted back.
        std::lock_guard lock(mutex_);
        found = hunspell_->stem(text);
    }
    std::string stem;
    for (const std::string& s : found) {
        // Compared after conversion, because two stems Hunspell tells apart, such as "œil" and
        // "oeil", can become the same book word.
        if (!to_book(s, stem) || stem == word ||
            std::find(out.begin(), out.end(), stem) != out.end())
            continue;
        out.push_back(stem);
    }
    return out;
}

}  // namespace quillon
