#pragma once
// The DICT protocol (RFC 2229) of `vlx serve` for one connection, without
// sockets: a command line in, its whole reply out. The server runs it on a
// lookup thread; tests run it directly.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/vlx/dict_catalog.h"
#include "tools/vlx/dict_config.h"
#include "tools/vlx/dict_entry_cache.h"

namespace quillon {

// What the whole server has done, for STATUS and SHOW SERVER.
struct DictStats {
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::atomic<std::uint64_t> connections{0};  // accepted and served
    std::atomic<std::uint64_t> commands{0};
    std::atomic<std::int64_t> open{0};
};

// The fixed replies the server sends without a session.
inline constexpr std::string_view kDictTooMany = "420 server temporarily unavailable\r\n";
inline constexpr std::string_view kDictShutdown =
    "421 server shutting down at operator request\r\n";
inline constexpr std::string_view kDictDenied = "530 access denied\r\n";
inline constexpr std::string_view kDictLineTooLong = "500 line too long\r\n";

class DictSession {
  public:
    // `cache`, when given, is shared with the other sessions.
    DictSession(const ServeLimits& limits, const DictStats& stats, DictEntryCache* cache = nullptr)
        : limits_(limits), stats_(stats), cache_(cache) {}

    // "220 HOST vlx serve VERSION <mime> <MSG-ID>" and CRLF.
    static std::string banner(std::string_view host, std::string_view msgId);

    // Whether `verb` (upper case) is one of the commands, the ones answered
    // 502 among them.
    static bool is_command(std::string_view verb);

    // Appends the reply to `line` (a command without its line end) to
    // `out`. Returns false once the client has said QUIT. Threads may answer
    // at once for one session, except OPTION, which changes it.
    bool answer(std::string_view line, DictBooks& books, std::string& out);

  private:
    void define(std::string_view database, std::string_view word, DictBooks& books,
                std::string& out);
    void match(std::string_view database, std::string_view strategy, std::string_view word,
               DictBooks& books, std::string& out);
    void show(const std::vector<std::string>& words, DictBooks& books, std::string& out);
    void text_reply(std::string& out, std::string_view status, std::string_view body) const;

    const ServeLimits& limits_;
    const DictStats& stats_;
    DictEntryCache* cache_;
    bool mime_ = false;
};

}  // namespace quillon
