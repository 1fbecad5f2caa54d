#pragma once
// The settings of `vlx serve`: where it listens, which peers it serves and
// every limit it holds connections to, with their defaults. The
// configuration file is lines of `key = value`; `#` starts a comment.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bookdata/status.h"
#include "tools/vlx/dict_rules.h"

namespace quillon {

inline constexpr std::uint16_t kDictPort = 2628;

struct ListenAddress {
    std::string host;  // numeric IPv4 or IPv6 address
    std::uint16_t port = kDictPort;
};

// Parses "ADDR:PORT", "ADDR", "[V6]:PORT" or ":PORT"; false when it is none.
bool parse_listen_address(std::string_view text, ListenAddress& out);

struct ServeLimits {
    // A command line with its CRLF; a longer one is answered 500 and
    // discarded up to its end.
    std::size_t maxLineBytes = 1024;
    // Lines in a row that are no command (an unknown verb, a blank or too
    // long line): after this many the connection is closed, so that a
    // client sending junk costs a bounded amount of work.
    std::size_t maxBadLines = 32;
    // Commands read ahead of their answers; beyond it the connection is not
    // read until answers have gone out.
    std::size_t maxPipelined = 128;
    // Unsent output at which no further command of the connection is run.
    std::size_t outputHighWater = 64 * 1024;
    // Unsent output beyond which the connection is dropped.
    std::size_t maxUnsentBytes = 4 * 1024 * 1024;
    // No complete command for this long: the connection is closed.
    std::chrono::milliseconds idleTimeout{120'000};
    // Output waiting and none of it taken for this long: dropped.
    std::chrono::milliseconds sendTimeout{30'000};
    // Open connections; the next is answered 420 and closed.
    std::size_t maxConnections = 2048;
    // Headwords one MATCH lists per database, definitions one DEFINE sends.
    std::size_t maxMatches = 20'000;
    std::size_t maxDefinitions = 200;
    // Entry texts kept ready to send again, in bytes (0: none kept).
    std::size_t entryCacheBytes = 8 * 1024 * 1024;
    // After SIGTERM: how long commands in flight may take before the
    // remaining connections are cut.
    std::chrono::milliseconds shutdownGrace{1'500};
    // Lookup threads (0: half the processors, 1 to 8).
    unsigned workers = 0;
    // Event loops, each on its own thread (0: half the processors, 1 to 4).
    unsigned eventLoops = 0;
};

struct ServeConfig {
    std::vector<ListenAddress> listen;  // empty: 127.0.0.1:2628
    std::string booksFolder;            // empty: the default books folder
    PeerRules rules;                    // empty: loopback only
    ServeLimits limits;
    bool log = true;  // one line per connection on standard error
};

// Reads the configuration text into `config` (whose values are the
// defaults for keys the text leaves out). Errors name the line.
Status parse_serve_config(std::string_view text, ServeConfig& config);
// Reads a configuration file.
Status load_serve_config(const std::string& path, ServeConfig& config);

// $XDG_DATA_HOME/quillon/books, else ~/.local/share/quillon/books.
std::string default_books_folder();

}  // namespace quillon
