/*
 * Carries a request from a new start of the program to the one already running, over a Unix
 * socket. hand_to_running_program is the client: it connects, sends one line and waits for one
 * line back. InstanceServer is the other end: listen claims the path, and each poll accepts the
 * waiting connections, gathers their bytes in pending_ and returns the requests whose line is
 * whole. The server's sockets do not block, so unfinished lines and deadlines move on only when
 * poll is called again.
 */
#include "shell/core/instance_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quillon {
namespace {

// A path that fills sun_path completely is refused, so that a zero byte from the memset still ends
// it.
bool make_address(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// The kernel supplies the peer's user id, not the peer itself. If it cannot be had, the peer
// counts as another user.
bool same_user(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred &&
           cred.uid == ::geteuid();
}

// Best effort, with no result: it gives up when the peer is gone or its buffer is full.
// MSG_NOSIGNAL keeps a closed peer from ending this process with SIGPIPE.
void send_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The folder of the socket: the user's own, a real folder, closed to others.
bool safe_folder(const std::string& dir, std::string& error) {
    // Creates the last folder only; its parent must exist. A folder already there is no error yet,
    // as the next checks judge it.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = dir + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // lstat does not follow a symbolic link, so a link in the folder's place fails the S_ISDIR
    // test even if it leads to a folder.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        error = dir + ": not a folder of this user's own";
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
        error = dir + ": cannot close it to other users";
        return false;
    }
    return true;
}

// Nobody means the path may be claimed; Error leaves open who holds it, so both callers stop
// there.
enum class Probe { Answered, Nobody, Error };

// On Answered the caller owns fdOut and has to close it; otherwise it is -1.
Probe probe(const std::string& path, int& fdOut) {
    fdOut = -1;
    sockaddr_un addr;
    if (!make_address(path, addr))
        return Probe::Error;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Probe::Error;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // Kept before close, which may change errno. ENOENT means no socket file, ECONNREFUSED a
        // file on which nobody listens.
        int e = errno;
        ::close(fd);
        return e == ENOENT || e == ECONNREFUSED ? Probe::Nobody : Probe::Error;
    }
    fdOut = fd;
    return Probe::Answered;
}

}  // namespace

std::string instance_socket_path() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || *dir != '/')
        return "";
    // Held to the same limit as make_address, so a path returned from here fits an address.
    std::string path = std::string(dir) + "/quillon/instance";
    return path.size() < sizeof(sockaddr_un{}.sun_path) ? path : "";
}

HandOff hand_to_running_program(const std::string& path, const InstanceRequest& request,
                                std::string& error, std::chrono::milliseconds timeout) {
    std::optional<std::string> line = encode_instance_request(request);
    if (!line) {
        error = "the request cannot be sent";
        return HandOff::Failed;
    }
    int fd = -1;
    switch (probe(path, fd)) {
        case Probe::Nobody:
            return HandOff::NoProgram;
        case Probe::Error:
            error = path + ": " + std::strerror(errno);
            return HandOff::Failed;
        case Probe::Answered:
            break;
    }
    HandOff result = HandOff::Failed;
    if (!same_user(fd)) {
        error = path + ": the program listening there is another user's";
    } else {
        send_all(fd, *line);
        std::string answer;
        // One deadline for the whole answer: bytes that trickle in do not extend the wait.
        const auto end = std::chrono::steady_clock::now() + timeout;
        // The size limit ends the loop for a peer that keeps sending without a line feed.
        while (answer.find('\n') == std::string::npos && answer.size() < 1024) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buf[256];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            answer.append(buf, static_cast<std::size_t>(n));
        }
        answer = answer.substr(0, answer.find('\n'));
        if (answer == "ok")
            result = HandOff::Delivered;
        else if (answer.starts_with("error\t"))
            error = answer.substr(6);
        else
            error = "the running program did not answer";
    }
    ::close(fd);
    return result;
}

std::unique_ptr<InstanceServer> InstanceServer::listen(const std::string& path, bool& running,
                                                       std::string& error) {
    running = false;
    sockaddr_un addr;
    if (!make_address(path, addr)) {
        error = "no place for the socket";
        return nullptr;
    }
    // The path needs a '/': without one, rfind gives npos and the whole path would be taken as the
    // folder.
    const std::string dir = path.substr(0, path.rfind('/'));
    if (!safe_folder(dir, error))
        return nullptr;
    int other = -1;
    // Has to come before the unlink, which would otherwise cut off a program still listening. The
    // unlink is needed in turn because bind fails on an existing file, even a dead one.
    switch (probe(path, other)) {
        case Probe::Answered:
            ::close(other);
            running = true;
            return nullptr;
        case Probe::Nobody:
            // A program that ended without removing its socket.
            ::unlink(path.c_str());
            break;
        case Probe::Error:
            error = path + ": " + std::strerror(errno);
            return nullptr;
    }
    // From here the destructor closes the socket on each early return. path_ stays empty until
    // bind succeeds, so a failed bind does not remove a socket file made by another program.
    std::unique_ptr<InstanceServer> server(new InstanceServer);
    server->fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server->fd_ < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return nullptr;
    }
    if (::bind(server->fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // Another start took the place first.
        running = errno == EADDRINUSE;
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    server->path_ = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        server->inode_ = st.st_ino;
    ::chmod(path.c_str(), 0700);
    if (::listen(server->fd_, static_cast<int>(kMaxPending)) != 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    return server;
}

InstanceServer::~InstanceServer() {
    for (Pending& p : pending_)
        ::close(p.fd);
    if (fd_ >= 0)
        ::close(fd_);
    // Only our own socket: a later program may have taken the place.
    struct stat st {};
    if (!path_.empty() && ::stat(path_.c_str(), &st) == 0 && st.st_ino == inode_)
        ::unlink(path_.c_str());
}

std::vector<InstanceRequest> InstanceServer::poll(Clock::time_point now) {
    std::vector<InstanceRequest> requests;
    for (;;) {
        // Empties the queue of waiting connections; with none left the call fails at once instead
        // of blocking.
        int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // A connection over the limit is closed without a word, which its client reports as no
        // answer.
        if (!same_user(fd) || pending_.size() >= kMaxPending) {
            ::close(fd);
            continue;
        }
        // The deadline is fixed on acceptance; later bytes do not move it.
        pending_.push_back({fd, {}, now + kRequestTime});
    }
    for (Pending& p : pending_) {
        bool done = false;
        char buf[1024];
        for (;;) {
            ssize_t n = ::recv(p.fd, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                done = true;  // gone before its line was whole
                break;
            }
            // Nothing more for now: what has come so far stays in the buffer for the next poll.
            if (n < 0)
                break;
            p.buffer.append(buf, static_cast<std::size_t>(n));
            // Bounds the buffer: at most 4199 bytes before a read of up to 1024, so never more
            // than 5223.
            if (p.buffer.find('\n') != std::string::npos || p.buffer.size() >= kMaxInstanceRequest)
                break;
        }
        // Looked at before the deadline, so a line that is whole by now is still served when late.
        const std::size_t nl = p.buffer.find('\n');
        if (nl != std::string::npos) {
            if (std::optional<InstanceRequest> r =
                    decode_instance_request(std::string_view(p.buffer).substr(0, nl))) {
                requests.push_back(std::move(*r));
                // "ok" says the request was understood and is being returned to the caller, not
                // that it has been carried out.
                send_all(p.fd, "ok\n");
            } else {
                send_all(p.fd, "error\tnot a request\n");
            }
            done = true;
        } else if (p.buffer.size() >= kMaxInstanceRequest) {
            send_all(p.fd, "error\tthe request is too long\n");
            done = true;
        } else if (now >= p.deadline) {
            done = true;
        }
        if (done) {
            ::close(p.fd);
            // Only marked here; erasing inside the loop would invalidate its iterators.
            p.fd = -1;
        }
    }
    std::erase_if(pending_, [](const Pending& p) { return p.fd < 0; });
    return requests;
}

}  // namespace quillon
