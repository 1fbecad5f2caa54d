/*
 * Replaces bracketed character names in UTF-8 text by looking each one up in a sorted table.
 * decode_gcide_escapes copies the text from bracket to bracket and asks find_escape about each
 * short enough name; what the table lacks passes through unchanged. is_gcide_name is a separate
 * test on a database's short name, with which a caller can tell whether the decoding applies.
 */
#include "tools/vlx/gcide_escapes.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quillon {

namespace {

// Both views point at string literals, which live as long as the program, so pointers to table
// entries stay valid. Names are compared byte for byte and case counts: "Omega" and "omega" are
// different letters.
struct Escape {
    std::string_view name;  // between the brackets
    // Not always a single character: "oo^" gives an o, a combining mark and another o, and
    // "ffllig" gives three plain letters.
    std::string_view utf8;
};

// Sorted by name for binary search (checked once below).
constexpr Escape kEscapes[] = {
    {"\"A", "\u00C4"},     {"\"E", "\u00CB"},     {"\"I", "\u00CF"},     {"\"O", "\u00D6"},
    {"\"U", "\u00DC"},     {"\"a", "\u00E4"},     {"\"e", "\u00EB"},     {"\"i", "\u00EF"},
    {"\"o", "\u00F6"},     {"\"u", "\u00FC"},     {"\"y", "\u00FF"},     {"'A", "\u00C1"},
    {"'E", "\u00C9"},      {"'I", "\u00CD"},      {"'O", "\u00D3"},      {"'U", "\u00DA"},
    {"'a", "\u00E1"},      {"'e", "\u00E9"},      {"'i", "\u00ED"},      {"'o", "\u00F3"},
    {"'u", "\u00FA"},      {"'y", "\u00FD"},      {"*a", "\u00E5"},      {"*u", "\u016F"},
    {",C", "\u00C7"},      {",c", "\u00E7"},      {"-a", "\u0101"},      {"-e", "\u0113"},
    {"-i", "\u012B"},      {"-o", "\u014D"},      {"-u", "\u016B"},      {".a", "\u0227"},
    {".c", "\u010B"},      {".d", "\u1E0D"},      {".e", "\u0117"},      {".h", "\u1E25"},
    {".m", "\u1E43"},      {".n", "\u1E47"},      {".r", "\u1E5B"},      {".s", "\u1E63"},
    {".t", "\u1E6D"},      {".u", "\u1EE5"},      {".z", "\u017C"},      {"=A", "\u0100"},
    {"=E", "\u0112"},      {"=I", "\u012A"},      {"=O", "\u014C"},      {"=U", "\u016A"},
    {"=a", "\u0101"},      {"=ae", "\u01E3"},     {"=e", "\u0113"},      {"=i", "\u012B"},
    {"=o", "\u014D"},      {"=oo", "\u014Do"},    {"=u", "\u016B"},      {"=y", "\u0233"},
    {"AE", "\u00C6"},      {"Alpha", "\u0391"},   {"Beta", "\u0392"},    {"Chi", "\u03A7"},
    {"Delta", "\u0394"},   {"Epsilon", "\u0395"}, {"Eta", "\u0397"},     {"Gamma", "\u0393"},
    {"Iota", "\u0399"},    {"Kappa", "\u039A"},   {"Lambda", "\u039B"},  {"Mu", "\u039C"},
    {"Nu", "\u039D"},      {"OE", "\u0152"},      {"Omega", "\u03A9"},   {"Omicron", "\u039F"},
    {"Phi", "\u03A6"},     {"Pi", "\u03A0"},      {"Psi", "\u03A8"},     {"Rho", "\u03A1"},
    {"Sigma", "\u03A3"},   {"Tau", "\u03A4"},     {"Theta", "\u0398"},   {"Upsilon", "\u03A5"},
    {"Xi", "\u039E"},      {"Zeta", "\u0396"},    {"^A", "\u00C2"},      {"^E", "\u00CA"},
    {"^I", "\u00CE"},      {"^O", "\u00D4"},      {"^U", "\u00DB"},      {"^a", "\u00E2"},
    {"^e", "\u00EA"},      {"^i", "\u00EE"},      {"^o", "\u00F4"},      {"^u", "\u00FB"},
    {"`A", "\u00C0"},      {"`E", "\u00C8"},      {"`a", "\u00E0"},      {"`e", "\u00E8"},
    {"`i", "\u00EC"},      {"`o", "\u00F2"},      {"`u", "\u00F9"},      {"a^", "\u0103"},
    {"add", "a\u0324"},    {"ae", "\u00E6"},      {"ai", "ai"},          {"alpha", "\u03B1"},
    {"asl", "a"},          {"asper", "\u02BD"},   {"aum", "\u00E4"},     {"bprime", "\u2033"},
    {"breve", "\u02D8"},   {"cacute", "\u0107"},  {"ccaron", "\u010D"},  {"cent", "\u00A2"},
    {"chi", "\u03C7"},     {"dag", "\u2020"},     {"dagger", "\u2020"},  {"ddag", "\u2021"},
    {"deg", "\u00B0"},     {"delta", "\u03B4"},   {"digamma", "\u03DD"}, {"div", "\u00F7"},
    {"divby", "\u00F7"},   {"dot", "\u02D9"},     {"dsdot", "\u1E0D"},   {"e^", "\u0115"},
    {"epsilon", "\u03B5"}, {"eta", "\u03B7"},     {"eth", "\u00F0"},     {"ffllig", "ffl"},
    {"filig", "fi"},       {"flat", "\u266D"},    {"fllig", "fl"},       {"frac12", "\u00BD"},
    {"frac14", "\u00BC"},  {"frac34", "\u00BE"},  {"gamma", "\u03B3"},   {"hand", "\u261E"},
    {"i^", "\u012D"},      {"imac", "\u012B"},    {"iota", "\u03B9"},    {"kappa", "\u03BA"},
    {"lambda", "\u03BB"},  {"ldqo", "\u201C"},    {"lsdot", "\u1E37"},   {"mdot", "\u1E41"},
    {"middot", "\u00B7"},  {"mu", "\u03BC"},      {"nabla", "\u2207"},   {"natural", "\u266E"},
    {"nbsp", " "},         {"ng", "\u014B"},      {"nu", "\u03BD"},      {"o^", "\u014F"},
    {"oe", "\u0153"},      {"omega", "\u03C9"},   {"omicron", "\u03BF"}, {"oo", "oo"},
    {"oo^", "o\u035Do"},   {"para", "\u00B6"},    {"phi", "\u03C6"},     {"pi", "\u03C0"},
    {"pound", "\u00A3"},   {"pounds", "\u00A3"},  {"prime", "\u2032"},   {"psi", "\u03C8"},
    {"rarr", "\u2192"},    {"rdqo", "\u201D"},    {"rho", "\u03C1"},     {"root", "\u221A"},
    {"rsquo", "\u2019"},   {"schwa", "\u0259"},   {"sect", "\u00A7"},    {"sharp", "\u266F"},
    {"sigma", "\u03C3"},   {"sigmat", "\u03C2"},  {"tau", "\u03C4"},     {"th", "th"},
    {"theta", "\u03B8"},   {"thorn", "\u00FE"},   {"times", "\u00D7"},   {"u^", "\u016D"},
    {"udd", "\u1E73"},     {"umlaut", "\u00A8"},  {"upsilon", "\u03C5"}, {"xi", "\u03BE"},
    {"y^", "y\u0306"},     {"yogh", "\u021D"},    {"zdot", "\u017C"},    {"zeta", "\u03B6"},
    {"~N", "\u00D1"},      {"~a", "\u00E3"},      {"~e", "\u1EBD"},      {"~n", "\u00F1"},
    {"~o", "\u00F5"},
};

// No name in the table is longer than this. A longer name added there would never be looked up
// unless this grows too.
constexpr std::size_t kLongestName = 8;

// Returns the table entry with exactly this name, or null.
const Escape* find_escape(std::string_view name) {
    // Worked out once, on the first call. The order is by byte value, so signs such as '=' come
    // before capitals and capitals before small letters: "OE" precedes "Omega" because 'E' is less
    // than 'm'. If an edit breaks the order, every lookup returns null and all escapes stay in the
    // text as written, instead of some names being found and others missed.
    static const bool sorted =
        std::is_sorted(std::begin(kEscapes), std::end(kEscapes),
                       [](const Escape& a, const Escape& b) { return a.name < b.name; });
    if (!sorted)
        return nullptr;
    // lower_bound gives the first name not less than the one sought, so equality must still be
    // tested: "b" lands on "bprime", which is no match.
    auto it = std::lower_bound(std::begin(kEscapes), std::end(kEscapes), name,
                               [](const Escape& e, std::string_view n) { return e.name < n; });
    return it != std::end(kEscapes) && it->name == name ? it : nullptr;
}

}  // namespace

// A single pass from left to right; replaced text is not scanned again. The result is never longer
// than the input, because an escape takes at least four bytes with its brackets and no replacement
// takes more than four, so the reserve is enough.
std::string decode_gcide_escapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t open = text.find('[', i);
        if (open == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        std::size_t close = text.find(']', open + 1);
        // The length between the brackets is close - open - 1: for "[=a]" at 0 that is 3 - 0 - 1 =
        // 2. Long bracketed remarks skip the search.
        if (close != std::string_view::npos && close - open - 1 <= kLongestName) {
            if (const Escape* e = find_escape(text.substr(open + 1, close - open - 1))) {
                out.append(e->utf8);
                i = close + 1;
                continue;
            }
        }
        // Only the bracket itself is copied and the scan resumes right after it, so an escape
        // inside a failed match is still found: in "[[ae]" the first try sees "[ae", fails, and
        // the second finds "ae".
        out.push_back('[');
        i = open + 1;
    }
    return out;
}

// Matches either phrase anywhere in the name, with case as written here.
bool is_gcide_name(std::string_view shortName) {
    return shortName.find("Collaborative International Dictionary") != std::string_view::npos ||
           shortName.find("GCIDE") != std::string_view::npos;
}

}  // namespace quillon
