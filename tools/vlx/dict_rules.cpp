/*
 * Parses addresses and rules into one 128-bit form and decides by comparing leading bits. Because
 * IPv4 addresses are mapped and their prefix lengths shifted to match, `covers` needs no notion of
 * address family. PeerRules::allows takes the first covering rule, so the order of the list
 * matters.
 */
#include "tools/vlx/dict_rules.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace quillon {

namespace {

bool covers(const PeerRule& rule, const PeerAddress& peer) {
    int bits = rule.prefixBits;
    for (int i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
        std::uint8_t mask = bits >= 8 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - bits));
        if ((rule.network.bytes[i] & mask) != (peer.bytes[i] & mask))
            return false;
    }
    return true;
}

bool is_loopback(const PeerAddress& peer) {
    static const PeerRule kV4 = *parse_peer_rule(true, "127.0.0.0/8");
    static const PeerRule kV6 = *parse_peer_rule(true, "::1");
    return covers(kV4, peer) || covers(kV6, peer);
}

}  // namespace

std::optional<PeerAddress> parse_peer_address(std::string_view text) {
    if (text.empty() || text.size() > 64)
        return std::nullopt;
    // inet_pton needs a terminated string, which a string_view does not promise.
    std::string s(text);
    PeerAddress a;
    in_addr v4;
    if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
        a.bytes[10] = 0xFF;
        a.bytes[11] = 0xFF;
        std::memcpy(&a.bytes[12], &v4, 4);
        return a;
    }
    in6_addr v6;
    if (inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
        std::memcpy(a.bytes.data(), &v6, 16);
        return a;
    }
    return std::nullopt;
}

std::string peer_address_text(const PeerAddress& address) {
    static const std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    char buf[INET6_ADDRSTRLEN] = {};
    if (std::memcmp(address.bytes.data(), kMapped, 12) == 0)
        inet_ntop(AF_INET, &address.bytes[12], buf, sizeof buf);
    else
        inet_ntop(AF_INET6, address.bytes.data(), buf, sizeof buf);
    return buf;
}

std::optional<PeerRule> parse_peer_rule(bool allow, std::string_view text) {
    std::size_t slash = text.find('/');
    std::optional<PeerAddress> address = parse_peer_address(text.substr(0, slash));
    if (!address)
        return std::nullopt;
    bool v4 = text.substr(0, slash).find(':') == std::string_view::npos;
    int width = v4 ? 32 : 128;
    int bits = width;
    if (slash != std::string_view::npos) {
        std::string_view digits = text.substr(slash + 1);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
        // from_chars stops at the first character that is no digit, so the end is checked to
        // refuse "8x".
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
            bits < 0 || bits > width)
            return std::nullopt;
    }
    PeerRule rule;
    rule.allow = allow;
    rule.network = *address;
    // IPv4 "/0" becomes 96, which still requires the mapped prefix and so covers no native IPv6
    // peer.
    rule.prefixBits = bits + (128 - width);
    return rule;
}

bool PeerRules::allows(const PeerAddress& peer) const {
    if (rules.empty())
        return is_loopback(peer);
    for (const PeerRule& rule : rules) {
        if (covers(rule, peer))
            return rule.allow;
    }
    return false;
}

}  // namespace quillon
