#pragma once
// Which peers `vlx serve` answers: an ordered list of allow and deny rules
// by address or network; the first rule that covers the peer decides, and a
// peer that no rule covers is refused. With no rules, loopback only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// An IPv4 address is kept as its IPv4-mapped IPv6 form, so one rule
// covers a peer however the socket reports it.
struct PeerAddress {
    std::array<std::uint8_t, 16> bytes{};
};

// "127.0.0.1", "::1", "::ffff:10.0.0.1"; nullopt for anything else.
std::optional<PeerAddress> parse_peer_address(std::string_view text);
std::string peer_address_text(const PeerAddress& address);

struct PeerRule {
    bool allow = true;
    PeerAddress network;
    int prefixBits = 128;  // of the 128-bit form
};

// "ADDR" or "ADDR/BITS" (BITS of the address as written: up to 32 for IPv4);
// nullopt when malformed.
std::optional<PeerRule> parse_peer_rule(bool allow, std::string_view text);

struct PeerRules {
    std::vector<PeerRule> rules;
    bool allows(const PeerAddress& peer) const;
};

}  // namespace quillon
