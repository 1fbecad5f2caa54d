// The settings file reader and the edits Save Settings and the book shelf
// make. The input is a velmor.ini text, optionally followed by a 0xFF 0xFF
// marker and edits separated by 0xFF: "section", "key", "value" triples, an
// empty value removing the key. Checks that a parsed document serialises to
// a text that parses back to the same document, and that every value set
// reads back after a save and a reload. The saved window places it holds,
// however wrong, fit the screen or workspace they are read for.

#include <string>
#include <string_view>
#include <vector>

#include "fuzz/book_walk.h"
#include "fuzz/fuzz_target.h"
#include "shell/core/private_profile.h"
#include "shell/core/saved_place.h"

using quillon::PlaceRect;
using quillon::ProfileDocument;
using quillon::fuzz::fail_check;

namespace {

std::vector<std::string_view> split(std::string_view s, char by) {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    for (;;) {
        std::size_t end = s.find(by, pos);
        parts.push_back(s.substr(pos, end == std::string_view::npos ? end : end - pos));
        if (end == std::string_view::npos)
            return parts;
        pos = end + 1;
    }
}

// Values are stored without their leading and trailing blanks.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

struct Edit {
    std::string_view section, key, value;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t marker = input.find("\xff\xff");
    std::string_view text = input.substr(0, marker);

    ProfileDocument doc = ProfileDocument::parse(text);
    const std::string once = doc.serialize();
    if (ProfileDocument::parse(once).serialize() != once)
        fail_check("a serialised document does not parse back to itself");

    const PlaceRect screen{0, 0, 900, 1280};
    auto inside = [&](const PlaceRect& r) {
        return r.top >= screen.top && r.left >= screen.left && r.bottom <= screen.bottom &&
               r.right <= screen.right && r.bottom - r.top >= 200 && r.right - r.left >= 320;
    };
    if (!inside(quillon::fit_place(quillon::saved_main_rect(doc, 700, 1000), screen, 320, 200)))
        fail_check("a saved main window does not fit the screen");
    if (!inside(quillon::saved_document_place(doc, "Book_Index", PlaceRect{40, 20, 300, 340},
                                              screen, 320, 200)))
        fail_check("a saved book window does not fit the workspace");
    quillon::saved_story(doc.get("Open Book 0", "Story").value_or(""));

    std::vector<Edit> edits;
    if (marker != std::string_view::npos) {
        std::vector<std::string_view> parts = split(input.substr(marker + 2), '\xff');
        for (std::size_t i = 0; i + 2 < parts.size() && edits.size() < 16; i += 3)
            edits.push_back({parts[i], parts[i + 1], parts[i + 2]});
    }
    for (const Edit& e : edits) {
        if (e.value.empty()) {
            doc.remove_key(e.section, e.key);
            if (doc.get(e.section, e.key))
                fail_check("a removed key is still there");
        } else {
            const std::string before = doc.serialize();
            if (!doc.set(e.section, e.key, e.value)) {
                if (doc.serialize() != before)
                    fail_check("a refused edit changed the document");
            } else if (doc.get(e.section, e.key) != std::string(trimmed(e.value))) {
                fail_check("a value set does not read back");
            }
        }
    }
    const std::string saved = doc.serialize();
    ProfileDocument reloaded = ProfileDocument::parse(saved);
    if (reloaded.serialize() != saved)
        fail_check("an edited document does not parse back to itself");
    for (const Edit& e : edits)
        if (reloaded.get(e.section, e.key) != doc.get(e.section, e.key))
            fail_check("a value does not survive saving and reloading");
    return 0;
}
