#include "tools/vlx/dict_server.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <asio.hpp>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>

#include "tools/vlx/dict_command.h"
#include "tools/vlx/dict_session.h"
#include "tools/vlx/heap_memory.h"

namespace quillon {

namespace {

using Clock = std::chrono::steady_clock;
using asio::ip::tcp;

// Commands handed to a lookup thread at once: pipelined requests cost one
// hand-over per batch instead of one per command, and the batches of one
// connection run on several threads at once.
constexpr std::size_t kBatch = 16;
constexpr std::size_t kFirstBatch = 4;

// How long a connection closed for sending junk is held first.
constexpr std::chrono::milliseconds kJunkLinger{1000};

// Bytes of a connection's socket send buffer (the kernel doubles it): ample
// for a client that reads, on loopback and over a network alike.
constexpr int kSendBuffer = 64 * 1024;

struct Pending {
    std::string line;
    bool tooLong = false;
    bool bad = false;  // no command: too long, blank, or an unknown verb
};

// Commands that change the session or end it run alone, after every batch
// before them and before any after them.
bool is_barrier(const Pending& p) {
    if (p.tooLong)
        return false;
    std::string verb = dict_command_verb(p.line, 8);
    return verb == "OPTION" || verb == "QUIT";
}

std::string host_name() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0])
        return "localhost";
    return name;
}

}  // namespace

struct DictServer::Impl {
    struct Connection;

    // One event loop on its own thread, with the connections it owns. Only
    // its thread touches its connections.
    struct Loop {
        explicit Loop(Impl& s) : server(s), books(s.catalog), sweeper(io), grace(io) {}
        Impl& server;
        // For the lines answered on the loop, which read no book.
        DictBooks books;
        asio::io_context io;
        asio::steady_timer sweeper;
        asio::steady_timer grace;
        // What a connection has just read, parsed before the next one reads.
        std::vector<char> readBuffer = std::vector<char>(64 * 1024);
        std::set<std::shared_ptr<Connection>> connections;
        bool shuttingDown = false;

        void adopt(tcp::socket socket, std::string peer, std::string msgId);
        void sweep();
        void shut_down();
        void closed(const std::shared_ptr<Connection>& c);
    };

    Impl(const ServeConfig& c, const DictCatalog& cat, std::ostream& l)
        : config(c),
          catalog(cat),
          log(l),
          workers(c.limits.workers ? c.limits.workers
                                   : std::clamp(std::thread::hardware_concurrency() / 2, 1u, 8u)),
          pool(workers),
          bulkPool(workers),
          host(host_name()) {
        unsigned n = c.limits.eventLoops
                         ? c.limits.eventLoops
                         : std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
        for (unsigned i = 0; i < n; ++i)
            loops.push_back(std::make_unique<Loop>(*this));
        asio::post(laggardPool, [] {
            // Niceness is per thread on Linux; failing, the thread keeps the
            // others' priority.
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
        });
    }

    const ServeConfig config;
    const DictCatalog& catalog;
    std::ostream& log;
    std::mutex logMutex;
    unsigned workers;
    // Batches of connections with a command or two waiting go to `pool`;
    // those of connections that send far ahead of their answers (a
    // pipelining client, or one that never reads) go to `bulkPool`, of as
    // many threads, so that they never queue ahead of an interactive
    // client's command. Connections far behind in reading their answers go
    // to `laggardPool`, one thread of low priority: however many of them
    // there are, they take one processor at most, and only what the others
    // leave.
    asio::thread_pool pool;
    asio::thread_pool bulkPool;
    asio::thread_pool laggardPool{1};
    // loops[0] also accepts, handles the signals and leads the shutdown.
    std::vector<std::unique_ptr<Loop>> loops;
    std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
    std::unique_ptr<asio::signal_set> signals;
    std::string host;
    DictStats stats;
    DictEntryCache entryCache{config.limits.entryCacheBytes};
    // On loops[0]: gives back what a burst of load left free in the heaps.
    HeapTrimmer trimmer{std::chrono::seconds(1)};
    std::atomic<std::size_t> open{0};
    bool shuttingDown = false;  // on loops[0]
    std::uint64_t accepted = 0;
    std::size_t nextLoop = 0;

    std::mutex booksMutex;
    std::vector<std::unique_ptr<DictBooks>> spareBooks;

    std::unique_ptr<DictBooks> take_books() {
        std::lock_guard<std::mutex> lock(booksMutex);
        if (spareBooks.empty())
            return std::make_unique<DictBooks>(catalog);
        std::unique_ptr<DictBooks> b = std::move(spareBooks.back());
        spareBooks.pop_back();
        return b;
    }
    void give_books(std::unique_ptr<DictBooks> b) {
        std::lock_guard<std::mutex> lock(booksMutex);
        spareBooks.push_back(std::move(b));
    }
    void write_log(const std::string& line) {
        if (!config.log)
            return;
        std::lock_guard<std::mutex> lock(logMutex);
        log << line;
    }

    void accept(tcp::acceptor& acceptor);
    void refuse(tcp::socket& socket, std::string_view reply, const std::string& peer,
                const char* why);
    void begin_shutdown();
};

struct DictServer::Impl::Connection : std::enable_shared_from_this<Connection> {
    Connection(Impl::Loop& l, tcp::socket sock, std::string p)
        : server(l.server),
          loop(l),
          socket(std::move(sock)),
          peer(std::move(p)),
          session(l.server.config.limits, l.server.stats, &l.server.entryCache),
          opened(Clock::now()),
          lastCommand(opened),
          lastProgress(opened) {}

    Impl& server;
    Impl::Loop& loop;
    tcp::socket socket;
    std::string peer;
    DictSession session;
    Clock::time_point opened, lastCommand, lastProgress;

    std::string partial;
    bool discarding = false;                // inside a line that was too long
    std::size_t badInRow = 0;               // lines in a row that were no command
    const char* endReason = "peer closed";  // why reading ended, for the log
    bool junk = false;                      // reading ended for too many bad lines
    Clock::time_point lingerUntil;          // then, when it closes
    std::deque<Pending> queue;
    std::string out;      // waiting to be written
    std::string writing;  // being written
    std::size_t written = 0;

    bool reading = false, readEnd = false, quit = false, isClosed = false;
    bool shutdownAfterBatch = false;
    bool barrier = false;  // a barrier command is in flight
    std::uint64_t commands = 0;
    // Batches in flight, numbered in command order; replies that came back
    // ahead of an earlier batch's wait here.
    std::size_t inFlight = 0;
    std::size_t commandsInFlight = 0;
    // Bytes of the answers so far and their commands, for what the
    // commands in flight will add to the output.
    std::uint64_t answerBytes = 0, answered = 0;
    std::uint64_t nextBatch = 0, nextReply = 0;
    std::map<std::uint64_t, std::pair<std::string, bool>> early;
    std::size_t earlyBytes = 0;

    const ServeLimits& limits() const { return server.config.limits; }
    bool busy() const { return inFlight > 0; }
    std::size_t unsent() const { return out.size() + writing.size() - written; }
    // The unsent output once the commands in flight have been answered.
    std::size_t expected() const {
        std::uint64_t each = answered ? answerBytes / answered : 0;
        return unsent() + earlyBytes + static_cast<std::size_t>(commandsInFlight * each);
    }

    void start(std::string_view msgId) {
        out = DictSession::banner(server.host, msgId);
        flush();
        read();
    }

    // Waits for input, then reads it into the loop's buffer: a connection
    // holds no read buffer of its own, however many there are.
    void read() {
        if (isClosed || reading || readEnd || quit || queue.size() >= limits().maxPipelined)
            return;
        reading = true;
        socket.async_wait(tcp::socket::wait_read, [self = shared_from_this()](std::error_code ec) {
            self->on_readable(ec);
        });
    }

    void on_readable(std::error_code ec) {
        reading = false;
        if (isClosed)
            return;
        if (ec) {
            close("read error");
            return;
        }
        // A few buffers at a time, so that one fast sender does not hold
        // the loop.
        for (int round = 0; round < 4; ++round) {
            std::size_t n = socket.read_some(asio::buffer(loop.readBuffer), ec);
            if (ec == asio::error::would_block || ec == asio::error::try_again)
                break;
            if (ec == asio::error::eof) {
                // A half-closed socket: answer what has come, then close.
                readEnd = true;
                break;
            }
            if (ec) {
                close("read error");
                return;
            }
            take_lines(n);
            if (readEnd || queue.size() >= limits().maxPipelined || n < loop.readBuffer.size())
                break;
        }
        pump();
        read();
    }

    // Cuts the first `n` bytes of the loop's buffer into lines.
    void take_lines(std::size_t n) {
        const char* at = loop.readBuffer.data();
        const char* end = at + n;
        while (at < end && badInRow < limits().maxBadLines) {
            const char* nl = static_cast<const char*>(std::memchr(at, '\n', end - at));
            const char* stop = nl ? nl : end;
            if (discarding) {
                discarding = !nl;
            } else {
                // The limit counts the line end, CR and LF.
                std::size_t room = limits().maxLineBytes - 1 - partial.size();
                std::size_t size = static_cast<std::size_t>(stop - at);
                if (size > room) {
                    add_line(true);
                    discarding = !nl;  // the rest of the line goes
                } else {
                    partial.append(at, size);
                    if (nl)
                        add_line(false);
                }
            }
            at = nl ? nl + 1 : end;
        }
    }

    // A whole line, or the first part of one too long. Too many lines in a
    // row that are no command end the reading: what came is answered, then
    // the connection closes.
    void add_line(bool tooLong) {
        if (!tooLong && !partial.empty() && partial.back() == '\r')
            partial.pop_back();
        bool bad = tooLong || !DictSession::is_command(dict_command_verb(partial));
        queue.push_back({tooLong ? std::string() : std::move(partial), tooLong, bad});
        partial.clear();
        lastCommand = Clock::now();
        badInRow = bad ? badInRow + 1 : 0;
        if (badInRow >= limits().maxBadLines) {
            readEnd = true;
            junk = true;
            endReason = "too many bad lines";
        }
    }

    void pump() {
        if (isClosed)
            return;
        // A client far behind in reading its answers gets one batch at a
        // time, so that what it makes the server produce stays near the
        // output limits; so does a new one, with a small first batch, until
        // its first answers show how much each command sends.
        bool behind = unsent() > limits().outputHighWater / 4;
        std::size_t most = behind || answered == 0 ? 1 : server.workers;
        std::size_t batchSize = answered == 0 ? kFirstBatch : kBatch;
        while (!quit && !barrier && !queue.empty() && inFlight < most &&
               expected() < limits().outputHighWater) {
            if (inFlight == 0 && queue.front().bad) {
                // Its answer is fixed and costs less than the hand-over to a
                // lookup thread; with nothing in flight it goes out in order.
                const Pending& p = queue.front();
                if (p.tooLong)
                    out += kDictLineTooLong;
                else
                    session.answer(p.line, loop.books, out);
                queue.pop_front();
                ++commands;
                ++server.stats.commands;
                continue;
            }
            bool bulk = inFlight > 0 || queue.size() > 2;
            std::size_t take = 0;
            if (is_barrier(queue.front())) {
                if (inFlight > 0)
                    break;
                take = 1;
                barrier = true;
            } else {
                while (take < queue.size() && take < batchSize && !is_barrier(queue[take]))
                    ++take;
            }
            std::vector<Pending> batch(std::make_move_iterator(queue.begin()),
                                       std::make_move_iterator(queue.begin() + take));
            queue.erase(queue.begin(), queue.begin() + take);
            ++inFlight;
            commandsInFlight += take;
            auto task = [self = shared_from_this(), batch = std::move(batch),
                         number = nextBatch++]() mutable {
                self->run_batch(std::move(batch), number);
            };
            if (behind)
                asio::post(server.laggardPool, std::move(task));
            else if (bulk)
                asio::post(server.bulkPool, std::move(task));
            else
                asio::post(server.pool, std::move(task));
        }
        flush();
        finish_if_done();
    }

    // On a lookup thread. Only a barrier changes the session, and it runs
    // with no other batch of the connection in flight.
    void run_batch(std::vector<Pending> batch, std::uint64_t number) {
        std::unique_ptr<DictBooks> books = server.take_books();
        std::string reply;
        bool goOn = true;
        for (const Pending& p : batch) {
            if (!goOn)
                break;
            if (p.tooLong)
                reply += kDictLineTooLong;
            else
                goOn = session.answer(p.line, *books, reply);
        }
        server.give_books(std::move(books));
        std::size_t done = batch.size();
        asio::post(loop.io,
                   [self = shared_from_this(), reply = std::move(reply), done, goOn,
                    number]() mutable { self->on_batch(std::move(reply), done, goOn, number); });
    }

    void on_batch(std::string reply, std::size_t done, bool goOn, std::uint64_t number) {
        --inFlight;
        commandsInFlight -= done;
        answerBytes += reply.size();
        answered += done;
        commands += done;
        server.stats.commands += done;
        if (isClosed)
            return;
        earlyBytes += reply.size();
        early.emplace(number, std::make_pair(std::move(reply), goOn));
        for (auto it = early.begin(); it != early.end() && it->first == nextReply;
             it = early.erase(it), ++nextReply) {
            earlyBytes -= it->second.first.size();
            if (!quit)
                out += it->second.first;
            if (!it->second.second)
                quit = true;
        }
        if (inFlight == 0)
            barrier = false;
        if (shutdownAfterBatch && inFlight == 0) {
            out += kDictShutdown;
            shutdownAfterBatch = false;
            quit = true;
        }
        if (quit)
            queue.clear();
        if (unsent() + earlyBytes > limits().maxUnsentBytes) {
            close("unsent output over the limit");
            return;
        }
        flush();
        pump();
        read();
    }

    void flush() {
        if (isClosed || !writing.empty() || out.empty())
            return;
        writing.swap(out);
        written = 0;
        write_some();
    }

    void write_some() {
        socket.async_write_some(asio::buffer(writing.data() + written, writing.size() - written),
                                [self = shared_from_this()](std::error_code ec, std::size_t n) {
                                    self->on_write(ec, n);
                                });
    }

    void on_write(std::error_code ec, std::size_t n) {
        if (isClosed)
            return;
        if (ec) {
            close("write error");
            return;
        }
        lastProgress = Clock::now();
        written += n;
        if (written < writing.size()) {
            write_some();
            return;
        }
        writing.clear();
        written = 0;
        flush();
        pump();
        read();
    }

    void finish_if_done() {
        if (isClosed || busy() || unsent() > 0)
            return;
        if (!quit && readEnd && queue.empty() && junk) {
            // Held a moment before it closes, unread: a sender of junk that
            // starts again at once costs the server a connection a second,
            // not one per buffer.
            if (lingerUntil == Clock::time_point())
                lingerUntil = Clock::now() + kJunkLinger;
            return;
        }
        if (quit || (readEnd && queue.empty())) {
            std::error_code ignored;
            socket.shutdown(tcp::socket::shutdown_send, ignored);
            close(quit ? nullptr : endReason);
        }
    }

    void shut_down() {
        if (isClosed)
            return;
        if (busy()) {
            queue.clear();
            shutdownAfterBatch = true;
            return;
        }
        queue.clear();
        quit = true;
        out += kDictShutdown;
        flush();
    }

    void close(const char* why) {
        if (isClosed)
            return;
        isClosed = true;
        std::error_code ignored;
        socket.close(ignored);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - opened);
        server.write_log("vlx serve: " + peer + " " + std::to_string(commands) + " commands " +
                         std::to_string(ms.count()) + " ms" +
                         (why ? std::string(" (") + why + ")" : std::string()) + "\n");
        loop.closed(shared_from_this());
    }
};

void DictServer::Impl::Loop::closed(const std::shared_ptr<Connection>& c) {
    if (connections.erase(c))
        server.stats.open = static_cast<std::int64_t>(--server.open);
    if (shuttingDown && connections.empty())
        io.stop();
}

void DictServer::Impl::Loop::adopt(tcp::socket socket, std::string peer, std::string msgId) {
    if (shuttingDown) {
        server.refuse(socket, kDictShutdown, peer, "shutting down");
        server.stats.open = static_cast<std::int64_t>(--server.open);
        return;
    }
    std::error_code e;
    socket.set_option(tcp::no_delay(true), e);
    socket.non_blocking(true, e);
    // The kernel would grow a connection's send buffer to megabytes for a
    // client that does not read; a fixed one keeps what such a client can
    // make the server produce near the output limits.
    socket.set_option(asio::socket_base::send_buffer_size(kSendBuffer), e);
    auto c = std::make_shared<Connection>(*this, std::move(socket), std::move(peer));
    connections.insert(c);
    c->start(msgId);
}

void DictServer::Impl::refuse(tcp::socket& socket, std::string_view reply, const std::string& peer,
                              const char* why) {
    std::error_code ignored;
    socket.non_blocking(true, ignored);
    socket.write_some(asio::buffer(reply.data(), reply.size()), ignored);
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    write_log("vlx serve: " + peer + " refused (" + why + ")\n");
}

void DictServer::Impl::accept(tcp::acceptor& acceptor) {
    // The socket belongs to the loop that will serve it.
    Loop& target = *loops[nextLoop];
    acceptor.async_accept(
        target.io, [this, &acceptor, &target](std::error_code ec, tcp::socket socket) {
            if (shuttingDown)
                return;
            if (ec) {
                // Out of descriptors or a connection that went away before it
                // was taken: try again shortly rather than spin.
                auto retry = std::make_shared<asio::steady_timer>(loops[0]->io,
                                                                  std::chrono::milliseconds(20));
                retry->async_wait([this, &acceptor, retry](std::error_code) {
                    if (!shuttingDown)
                        accept(acceptor);
                });
                return;
            }
            std::error_code e;
            tcp::endpoint remote = socket.remote_endpoint(e);
            std::string address = e ? "" : remote.address().to_string();
            std::optional<PeerAddress> peerAddress = parse_peer_address(address);
            std::string peer = remote.address().is_v6() ? "[" + address + "]:" : address + ":";
            peer += std::to_string(e ? 0 : remote.port());
            if (!peerAddress || !config.rules.allows(*peerAddress)) {
                refuse(socket, kDictDenied, peer, "access denied");
            } else if (open >= config.limits.maxConnections) {
                refuse(socket, kDictTooMany, peer, "too many connections");
            } else {
                stats.open = static_cast<std::int64_t>(++open);
                ++stats.connections;
                std::string msgId =
                    std::to_string(getpid()) + "." + std::to_string(++accepted) + "@" + host;
                nextLoop = (nextLoop + 1) % loops.size();
                asio::post(target.io, [&target, socket = std::move(socket), peer = std::move(peer),
                                       msgId = std::move(msgId)]() mutable {
                    target.adopt(std::move(socket), std::move(peer), std::move(msgId));
                });
            }
            accept(acceptor);
        });
}

void DictServer::Impl::Loop::sweep() {
    const ServeLimits& l = server.config.limits;
    auto tick = std::clamp(std::min(l.idleTimeout, l.sendTimeout) / 4,
                           std::chrono::milliseconds(10), std::chrono::milliseconds(500));
    sweeper.expires_after(tick);
    sweeper.async_wait([this](std::error_code ec) {
        if (ec)
            return;
        const ServeLimits& limits = server.config.limits;
        Clock::time_point now = Clock::now();
        std::vector<std::pair<std::shared_ptr<Connection>, const char*>> expired;
        for (const auto& c : connections) {
            if (c->unsent() > 0 && now - c->lastProgress > limits.sendTimeout)
                expired.push_back({c, "not reading"});
            else if (c->lingerUntil != Clock::time_point() && now >= c->lingerUntil)
                expired.push_back({c, c->endReason});
            else if (!c->busy() && c->queue.empty() && c->unsent() == 0 &&
                     now - c->lastCommand > limits.idleTimeout)
                expired.push_back({c, "idle"});
        }
        for (auto& [c, why] : expired)
            c->close(why);
        if (this == server.loops.front().get())
            server.trimmer.tick(server.stats.commands, now);
        sweep();
    });
}

void DictServer::Impl::Loop::shut_down() {
    shuttingDown = true;
    if (connections.empty()) {
        io.stop();
        return;
    }
    std::vector<std::shared_ptr<Connection>> all(connections.begin(), connections.end());
    for (auto& c : all)
        c->shut_down();
    grace.expires_after(server.config.limits.shutdownGrace);
    grace.async_wait([this](std::error_code ec) {
        if (ec)
            return;
        std::vector<std::shared_ptr<Connection>> rest(connections.begin(), connections.end());
        for (auto& c : rest)
            c->close("cut at shutdown");
        io.stop();
    });
}

void DictServer::Impl::begin_shutdown() {
    if (shuttingDown)
        return;
    shuttingDown = true;
    std::error_code ignored;
    for (auto& a : acceptors)
        a->close(ignored);
    if (signals)
        signals->cancel(ignored);
    for (auto& l : loops)
        asio::post(l->io, [loop = l.get()] { loop->shut_down(); });
}

DictServer::DictServer(const ServeConfig& config, const DictCatalog& catalog, std::ostream& log)
    : impl_(std::make_unique<Impl>(config, catalog, log)) {}

DictServer::~DictServer() {
    for (auto& l : impl_->loops)
        l->io.stop();
    impl_->pool.join();
    impl_->bulkPool.join();
    impl_->laggardPool.join();
}

Status DictServer::listen() {
    Impl& s = *impl_;
    // Sockets passed by systemd's socket activation come first, from fd 3.
    const char* pid = std::getenv("LISTEN_PID");
    const char* fds = std::getenv("LISTEN_FDS");
    if (pid && fds && std::atol(pid) == static_cast<long>(getpid())) {
        int n = std::atoi(fds);
        for (int fd = 3; fd < 3 + n; ++fd) {
            auto a = std::make_unique<tcp::acceptor>(s.loops[0]->io);
            std::error_code ec;
            sockaddr_storage addr{};
            socklen_t len = sizeof addr;
            getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
            a->assign(addr.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd, ec);
            if (ec)
                return Status::error("socket " + std::to_string(fd) +
                                     " from systemd: " + ec.message());
            s.acceptors.push_back(std::move(a));
        }
        unsetenv("LISTEN_PID");
        unsetenv("LISTEN_FDS");
        unsetenv("LISTEN_FDNAMES");
        if (n > 0)
            return Status::ok();
    }
    std::vector<ListenAddress> addresses = s.config.listen;
    if (addresses.empty())
        addresses.push_back({"127.0.0.1", kDictPort});
    for (const ListenAddress& l : addresses) {
        std::error_code ec;
        asio::ip::address address = asio::ip::make_address(l.host, ec);
        std::string where = l.host + ":" + std::to_string(l.port);
        if (ec)
            return Status::error(where + ": " + ec.message());
        tcp::endpoint endpoint(address, l.port);
        auto a = std::make_unique<tcp::acceptor>(s.loops[0]->io);
        a->open(endpoint.protocol(), ec);
        if (!ec)
            a->set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec)
            a->bind(endpoint, ec);
        if (!ec)
            a->listen(asio::socket_base::max_listen_connections, ec);
        if (ec)
            return Status::error(where + ": " + ec.message(), StatusCode::CannotOpen);
        s.acceptors.push_back(std::move(a));
    }
    return Status::ok();
}

std::vector<std::uint16_t> DictServer::ports() const {
    std::vector<std::uint16_t> p;
    for (const auto& a : impl_->acceptors) {
        std::error_code ec;
        p.push_back(a->local_endpoint(ec).port());
    }
    return p;
}

void DictServer::run(bool handleSignals) {
    Impl& s = *impl_;
    if (handleSignals) {
        s.signals = std::make_unique<asio::signal_set>(s.loops[0]->io, SIGTERM, SIGINT);
        s.signals->async_wait([&s](std::error_code ec, int) {
            if (!ec)
                s.begin_shutdown();
        });
    }
    for (auto& a : s.acceptors)
        s.accept(*a);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < s.loops.size(); ++i) {
        s.loops[i]->sweep();
        if (i > 0)
            threads.emplace_back([loop = s.loops[i].get()] { loop->io.run(); });
    }
    s.loops[0]->io.run();
    for (std::thread& t : threads)
        t.join();
    // Lookups still running finish; their replies have nowhere to go.
    for (auto& l : s.loops)
        l->connections.clear();
}

void DictServer::stop() {
    asio::post(impl_->loops[0]->io, [this] { impl_->begin_shutdown(); });
}

}  // namespace quillon
