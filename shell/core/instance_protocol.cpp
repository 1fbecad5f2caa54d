/*
 * Converts an InstanceRequest to its line of text and back. Both directions apply valid_argument,
 * so whatever encodes also decodes to an equal request. An argument may hold no control character,
 * which leaves the tab after the verb and the closing line feed as the only separators and makes
 * the split at the first tab unambiguous.
 */
#include "shell/core/instance_protocol.h"

namespace quillon {
namespace {

// Well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF) without control characters.
bool clean_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte tells how many continuation bytes follow. 0x80 to 0xC1 give 0 and are
        // refused: they are stray continuation bytes or leads that could only begin an overlong
        // two-byte form.
        std::size_t n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
        if (n == 0 || c > 0xF4 || i + n >= s.size())
            return false;
        // Keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for n of 1, 2 or 3. C3 A9
        // gives 3, then 3 << 6 | 0x29 = 0xE9.
        char32_t cp = c & (0x3F >> n);
        for (std::size_t k = 1; k <= n; ++k) {
            auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (d & 0x3F);
        }
        // The last pair refuses the control characters U+0080 to U+009F, which the byte test above
        // cannot see.
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0x80 && cp < 0xA0))
            return false;
        i += n + 1;
    }
    return true;
}

// Lengths count bytes, not characters. A path of "/" alone is refused.
bool valid_argument(InstanceAction action, std::string_view arg) {
    switch (action) {
        case InstanceAction::Lookup:
            return !arg.empty() && arg.size() <= kMaxInstanceWord && clean_utf8(arg);
        case InstanceAction::Open:
            return arg.size() > 1 && arg.size() <= kMaxInstancePath && arg[0] == '/' &&
                   clean_utf8(arg);
        case InstanceAction::LookupSelection:
        case InstanceAction::Show:
            return arg.empty();
    }
    return false;
}

}  // namespace

std::optional<std::string> encode_instance_request(const InstanceRequest& request) {
    if (!valid_argument(request.action, request.argument))
        return std::nullopt;
    switch (request.action) {
        case InstanceAction::Lookup:
            return "lookup\t" + request.argument + "\n";
        case InstanceAction::Open:
            return "open\t" + request.argument + "\n";
        case InstanceAction::LookupSelection:
            return std::string("lookup-selection\n");
        case InstanceAction::Show:
            return std::string("show\n");
    }
    return std::nullopt;
}

std::optional<InstanceRequest> decode_instance_request(std::string_view line) {
    // With ">=" there is still room for the line feed the caller has cut off.
    if (line.size() >= kMaxInstanceRequest)
        return std::nullopt;
    const std::size_t tab = line.find('\t');
    const std::string_view verb = line.substr(0, tab);
    const std::string_view arg = tab == std::string_view::npos ? "" : line.substr(tab + 1);
    // Without this, "show" followed by a bare tab would pass as a plain show.
    if (tab != std::string_view::npos && arg.empty())
        return std::nullopt;
    InstanceRequest r;
    if (verb == "lookup")
        r.action = InstanceAction::Lookup;
    else if (verb == "open")
        r.action = InstanceAction::Open;
    else if (verb == "lookup-selection")
        r.action = InstanceAction::LookupSelection;
    else if (verb == "show")
        r.action = InstanceAction::Show;
    else
        return std::nullopt;
    if (!valid_argument(r.action, arg))
        return std::nullopt;
    r.argument = arg;
    return r;
}

}  // namespace quillon
