#pragma once
// One program per user session, without windows: the running program
// listens on a local socket, $XDG_RUNTIME_DIR/quillon/instance, in a folder
// only the user may enter (mode 0700, checked), and answers only peers of
// the same user (SO_PEERCRED); a later start hands its request over
// (instance_protocol.h) and ends. Without an absolute XDG_RUNTIME_DIR there
// is no socket, and every start is a program of its own.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "shell/core/instance_protocol.h"

namespace quillon {

// "" when XDG_RUNTIME_DIR is not an absolute path, or the socket's path
// would not fit a socket address.
std::string instance_socket_path();

enum class HandOff {
    Delivered,  // the running program took the request
    NoProgram,  // none listens
    Failed,     // one listens but the request did not get through (`error`)
};

// Sends `request` to the program listening at `path` and waits (at most
// `timeout`) for its answer.
HandOff hand_to_running_program(const std::string& path, const InstanceRequest& request,
                                std::string& error,
                                std::chrono::milliseconds timeout = std::chrono::seconds(5));

class InstanceServer {
  public:
    using Clock = std::chrono::steady_clock;
    // A connection that has not sent its whole line by then is dropped.
    static constexpr std::chrono::milliseconds kRequestTime{2000};
    static constexpr std::size_t kMaxPending = 16;

    // Listens at `path`: makes its folder (mode 0700) or checks that the
    // folder is the user's own and closed to others (putting its mode right
    // when only that is wrong), and takes over a socket no program answers
    // on. nullptr when another program already listens there (`running`
    // set) or on an error (`error`).
    static std::unique_ptr<InstanceServer> listen(const std::string& path, bool& running,
                                                  std::string& error);
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    int fd() const { return fd_; }
    // Takes the connections waiting and reads what they sent, without
    // blocking; returns the requests that are whole, each answered "ok". A
    // malformed or overlong one is answered with an error; a peer of another
    // user is closed unanswered.
    std::vector<InstanceRequest> poll(Clock::time_point now = Clock::now());

  private:
    InstanceServer() = default;
    struct Pending {
        int fd = -1;
        std::string buffer;
        Clock::time_point deadline;
    };
    std::string path_;
    int fd_ = -1;
    unsigned long long inode_ = 0;
    std::vector<Pending> pending_;
};

}  // namespace quillon
