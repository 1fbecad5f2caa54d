/*
 * Reads server settings from text into a ServeConfig, one line at a time, and stops at the first
 * error. load_serve_config reads the file and hands its text to parse_serve_config, which picks a
 * parser by key and stores the result straight into the caller's config. Lines before a failing
 * one have therefore already taken effect when an error comes back. A repeated single-valued key
 * overwrites the earlier value, whereas listen, allow and deny append in file order.
 */
#include "tools/vlx/dict_config.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quillon {

namespace {

// The carriage return is stripped at the end only, which lets files with CRLF line ends parse like
// LF ones.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Accepts plain decimal digits within low to high, both included. Signs, inner spaces, trailing
// characters and values too large for size_t fail, and `out` is then left as it was.
bool parse_count(std::string_view text, std::size_t low, std::size_t high, std::size_t& out) {
    std::size_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < low ||
        v > high)
        return false;
    out = v;
    return true;
}

// Seconds, with up to three decimals: "120", "0.25".
bool parse_seconds(std::string_view text, std::chrono::milliseconds& out) {
    // Both sides of the dot need digits, so "5." and ".5" are refused; without a dot, substr takes
    // the whole text.
    std::size_t dot = text.find('.');
    std::size_t whole = 0;
    if (!parse_count(text.substr(0, dot), 0, 86'400, whole))
        return false;
    std::size_t millis = 0;
    if (dot != std::string_view::npos) {
        std::string frac(text.substr(dot + 1));
        if (frac.empty() || frac.size() > 3)
            return false;
        // Padding on the right turns the decimals into milliseconds: "0.25" has "25", which
        // becomes "250" and gives 250 ms.
        frac.resize(3, '0');
        if (!parse_count(frac, 0, 999, millis))
            return false;
    }
    out = std::chrono::milliseconds(whole * 1000 + millis);
    // Zero is well formed but still reported as a failure, since a time must be above 0.
    return out.count() > 0;
}

}  // namespace

bool parse_listen_address(std::string_view text, ListenAddress& out) {
    std::string_view host = text;
    std::string_view port;
    // Brackets separate the colons of an IPv6 address from the one before the port; "[::1]" alone
    // keeps the default port.
    if (!text.empty() && text.front() == '[') {
        std::size_t close = text.find(']');
        if (close == std::string_view::npos)
            return false;
        host = text.substr(1, close - 1);
        std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return false;
            port = rest.substr(1);
            if (port.empty())
                return false;
        }
    } else if (std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        // First and last colon differ, as in "::1", where a port could not be told from the
        // address; such an address must be bracketed.
        if (text.find(':') != colon)  // a bare IPv6 address
            return false;
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (port.empty())
            return false;
    }
    // Built aside and copied to `out` at the end, so a failed parse leaves the caller's address
    // alone. An empty host, as in ":2628", means loopback.
    ListenAddress a;
    a.host = host.empty() ? "127.0.0.1" : std::string(host);
    if (!parse_peer_address(a.host))
        return false;
    if (!port.empty()) {
        std::size_t p = 0;
        if (!parse_count(port, 0, 65535, p))
            return false;
        a.port = static_cast<std::uint16_t>(p);
    }
    out = a;
    return true;
}

Status parse_serve_config(std::string_view text, ServeConfig& config) {
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        // The comment is cut before the line is split, so no value, a folder path included, can
        // contain '#'.
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        line = trim(line);
        if (line.empty())
            continue;
        auto fail = [&](const std::string& why) {
            return Status::error("line " + std::to_string(lineNumber) + ": " + why);
        };
        // Splits at the first '=', so a value may itself contain more of them.
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return fail("expected 'key = value'");
        std::string key(trim(line.substr(0, eq)));
        std::string_view value = trim(line.substr(eq + 1));
        if (value.empty())
            return fail("'" + key + "' has no value");
        ServeLimits& l = config.limits;
        struct CountKey {
            const char* name;
            std::size_t* field;
            std::size_t low, high;
        };
        // Each row ties a key to its field in this config and its inclusive range, so a new count
        // setting needs just a row here.
        const CountKey counts[] = {
            {"max-line-bytes", &l.maxLineBytes, 16, 65536},
            {"max-bad-lines", &l.maxBadLines, 1, 1'000'000},
            {"max-pipelined", &l.maxPipelined, 1, 100'000},
            {"output-high-water", &l.outputHighWater, 1024, std::size_t(1) << 30},
            {"max-unsent-bytes", &l.maxUnsentBytes, 4096, std::size_t(1) << 30},
            {"max-connections", &l.maxConnections, 1, 1'000'000},
            {"max-matches", &l.maxMatches, 1, 10'000'000},
            {"max-definitions", &l.maxDefinitions, 1, 100'000},
            {"entry-cache-bytes", &l.entryCacheBytes, 0, std::size_t(1) << 32},
        };
        struct TimeKey {
            const char* name;
            std::chrono::milliseconds* field;
        };
        const TimeKey times[] = {
            {"idle-timeout", &l.idleTimeout},
            {"send-timeout", &l.sendTimeout},
            {"shutdown-grace", &l.shutdownGrace},
        };
        bool known = false;
        for (const CountKey& c : counts) {
            if (key != c.name)
                continue;
            known = true;
            if (!parse_count(value, c.low, c.high, *c.field))
                return fail("'" + key + "' must be a whole number from " + std::to_string(c.low) +
                            " to " + std::to_string(c.high));
        }
        for (const TimeKey& t : times) {
            if (key != t.name)
                continue;
            known = true;
            if (!parse_seconds(value, *t.field))
                return fail("'" + key + "' must be a number of seconds above 0");
        }
        // Keys from the tables are finished here; without this they would reach the unknown key
        // error below.
        if (known)
            continue;
        if (key == "listen") {
            ListenAddress a;
            if (!parse_listen_address(value, a))
                return fail("'" + std::string(value) + "' is not an address and port");
            config.listen.push_back(a);
        } else if (key == "books") {
            config.booksFolder = std::string(value);
        } else if (key == "allow" || key == "deny") {
            // Rules are kept in the order of their lines, allow and deny mixed in one list.
            std::optional<PeerRule> rule = parse_peer_rule(key == "allow", value);
            if (!rule)
                return fail("'" + std::string(value) + "' is not an address or network");
            config.rules.rules.push_back(*rule);
        } else if (key == "workers" || key == "event-loops") {
            std::size_t n = 0;
            // 0, the default that sizes threads from the processors, cannot be written; leaving
            // the key out keeps it.
            if (!parse_count(value, 1, 64, n))
                return fail("'" + key + "' must be a whole number from 1 to 64");
            (key == "workers" ? l.workers : l.eventLoops) = static_cast<unsigned>(n);
        } else if (key == "log") {
            if (value != "yes" && value != "no")
                return fail("'log' must be yes or no");
            config.log = value == "yes";
        } else {
            return fail("unknown key '" + key + "'");
        }
    }
    // Checked after the last line because the two keys may come in either order, or one may be
    // left at its default. Setting output-high-water to 8388608 alone fails against the default
    // max-unsent-bytes of 4194304. With the limits reversed, a connection could be dropped before
    // its output was high enough to hold back further commands.
    if (config.limits.maxUnsentBytes < config.limits.outputHighWater)
        return Status::error("max-unsent-bytes is below output-high-water");
    return Status::ok();
}

Status load_serve_config(const std::string& path, ServeConfig& config) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Status::error(path + ": cannot be read", StatusCode::CannotOpen);
    std::ostringstream text;
    text << file.rdbuf();
    // Exactly 1 MiB still passes, and an empty file leaves the config as it came in.
    if (text.str().size() > 1024 * 1024)
        return Status::error(path + ": too long for a configuration file");
    Status s = parse_serve_config(text.str(), config);
    if (!s)
        return Status::error(path + ": " + s.message());
    return s;
}

// A variable that is set but empty counts as unset. With neither usable the result is empty, which
// callers must handle.
std::string default_books_folder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/quillon/books";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/quillon/books";
    return "";
}

}  // namespace quillon
