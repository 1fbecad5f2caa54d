// vlx serve over loopback: ordering of pipelined answers, every limit of
// ServeLimits crossed, peer rules, half-closed and silent clients, and the
// shutdown. Each test runs its own server on a free port of 127.0.0.1 and
// stops it; every wait is bounded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "dict_fixture.h"
#include "tools/vlx/dict_server.h"

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A blocking client with bounded waits.
class Client {
  public:
    // The receive buffer is set before connect() because TCP settles its window scaling during the
    // handshake. A failed connection is only recorded, so a test can also expect one.
    explicit Client(std::uint16_t port, int receiveBuffer = 0) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Client() {
        if (fd_ >= 0)
            close(fd_);
    }
    bool connected() const { return connected_; }

    bool send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // A send may take only part of the bytes, so the loop goes on from `sent`.
            // MSG_NOSIGNAL turns writing to a connection the server has dropped into an error
            // return; without it SIGPIPE would end the whole test program.
            ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    void shut_write() { shutdown(fd_, SHUT_WR); }

    // Reads until `text` has come (true), the peer closes or `limit` passes.
    bool read_until(const std::string& text, std::chrono::milliseconds limit = 5s) {
        Clock::time_point end = Clock::now() + limit;
        // The search covers all that has come since the connection opened, so text from an earlier
        // answer matches at once, without waiting. For a repeated answer use read_until_count().
        // The text is looked for again after each read and before the closed state matters, so a
        // last line that comes just before the close is still found.
        while (got_.find(text) == std::string::npos) {
            if (!read_some(end))
                return false;
        }
        return true;
    }
    // Reads until the peer closes (true) or `limit` passes.
    bool read_to_end(std::chrono::milliseconds limit = 5s) {
        Clock::time_point end = Clock::now() + limit;
        while (!closed_) {
            // read_some() returns false both for a close and for a timeout; closed_ tells the two
            // apart.
            if (!read_some(end))
                return closed_;
        }
        return true;
    }
    const std::string& got() const { return got_; }
    // Reads until `text` has come `n` times.
    bool read_until_count(const std::string& text, std::size_t n,
                          std::chrono::milliseconds limit = 5s) {
        Clock::time_point end = Clock::now() + limit;
        while (count(text) < n) {
            if (!read_some(end))
                return false;
        }
        return true;
    }
    std::size_t count(const std::string& text) const {
        std::size_t n = 0;
        // Stepping by one character counts overlapping matches. The ordering test needs this: in
        // "\r\n250 ok\r\n250 ok\r\n" the middle line break belongs to two matches of "\r\n250
        // ok\r\n", and both count.
        for (std::size_t p = got_.find(text); p != std::string::npos; p = got_.find(text, p + 1))
            ++n;
        return n;
    }

  private:
    // Does one bounded wait and at most one recv(), adding the bytes to got_. The callers pass a
    // fixed end time rather than a duration, so a server that trickles bytes cannot stretch their
    // limit.
    bool read_some(Clock::time_point end) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        // The cast drops fractions, so less than a whole millisecond counts as no time left. A
        // negative value must not get to poll(), which would take it as an endless wait.
        if (left.count() <= 0 || closed_)
            return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buf[65536];
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        // Zero is an orderly close and a negative value an error such as a reset; both mean that
        // nothing more will come.
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        got_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    std::string got_;
};

// Holds one server and the thread that runs it. SetUp() only prepares the book, catalog and
// settings; a test changes config_ or catalog_ first and then calls start(), which builds the
// server from them.
class DictServerTest : public testing::Test {
  protected:
    void SetUp() override {
        book_ = test::build_dict_book(dir_, "words", test::kDictWordsSource);
        auto catalog = DictCatalog::open({book_});
        ASSERT_TRUE(catalog);
        catalog_ = std::make_unique<DictCatalog>(std::move(catalog.value()));
        // Port 0 lets the kernel choose a free port, so tests running side by side don't collide.
        config_.listen = {{"127.0.0.1", 0}};
        config_.limits.workers = 2;
    }
    void TearDown() override { stop(); }

    void start(bool handleSignals = false) {
        server_ = std::make_unique<DictServer>(config_, *catalog_, log_);
        // Listening is done on the test's thread, before run() starts: the chosen port can then be
        // read, and a client may connect even if the server thread has not got going yet.
        ASSERT_TRUE(server_->listen());
        port_ = server_->ports().at(0);
        thread_ = std::thread([this, handleSignals] {
            server_->run(handleSignals);
            // Written by the server thread and read by tests only after joining it, so it needs no
            // lock.
            stopped_ = Clock::now();
        });
    }
    void stop() {
        // Makes stop() harmless when repeated: log() may have stopped the server already, or the
        // test may have joined the thread itself, and TearDown() still calls it.
        if (!thread_.joinable())
            return;
        server_->stop();
        thread_.join();
    }
    std::string log() {
        // The server thread must have ended before log_ is read, as a string stream has no locking
        // of its own. A test therefore calls log() when it is done with the server.
        stop();
        return log_.str();
    }

    // A client that has read the banner.
    std::unique_ptr<Client> greeted(int receiveBuffer = 0) {
        auto c = std::make_unique<Client>(port_, receiveBuffer);
        // EXPECT is used because ASSERT returns without a value and so works only in void
        // functions.
        EXPECT_TRUE(c->connected());
        EXPECT_TRUE(c->read_until("\r\n"));
        EXPECT_EQ(c->got().rfind("220 ", 0), 0u) << c->got();
        return c;
    }

    // Members are destroyed from last to first, so server_ goes before the log, settings and
    // catalog it was built with. thread_ has to be joined by then, since destroying a joinable
    // std::thread ends the program.
    test::ScratchDir dir_;
    std::string book_;
    std::unique_ptr<DictCatalog> catalog_;
    ServeConfig config_;
    std::ostringstream log_;
    std::unique_ptr<DictServer> server_;
    std::uint16_t port_ = 0;
    std::thread thread_;
    Clock::time_point stopped_;
};

TEST_F(DictServerTest, PipelinedCommandsAreAnsweredInOrder) {
    config_.limits.maxPipelined = 8;  // read-ahead pauses reading, loses nothing
    start();
    auto c = greeted();
    std::string batch;
    for (int i = 0; i < 300; ++i)
        batch += i == 150     ? "OPTION MIME\r\n"
                 : i % 3 == 0 ? "DEFINE testwords pie\r\n"
                 : i % 3 == 1 ? "MATCH testwords prefix abb\r\n"
                              : "DEFINE testwords robert\r\n";
    // QUIT makes the server close the connection, which lets read_to_end() finish.
    batch += "QUIT\r\n";
    ASSERT_TRUE(c->send(batch));
    ASSERT_TRUE(c->read_to_end());
    // One for each of the 300 commands before QUIT, the one for OPTION included.
    EXPECT_EQ(c->count("\r\n250 ok\r\n"), 300u);
    std::size_t at = 0;
    for (int i = 0; i < 300; ++i) {
        if (i == 150) {  // OPTION's answer follows the one before it at once
            // `at` is one past the start of the previous "250 ok\r\n", which is 8 characters long,
            // so at + 7 is the first character after it. Adding 8 then leaves `at` one past the
            // start of OPTION's own answer, as for the others.
            ASSERT_EQ(c->got().compare(at + 7, 8, "250 ok\r\n"), 0);
            at += 8;
            continue;
        }
        std::string want = i % 3 == 0   ? "151 \"pie\""
                           : i % 3 == 1 ? "152 3 matches"
                                        : "151 \"Robert\"";
        std::size_t p = c->got().find(want, at);
        ASSERT_NE(p, std::string::npos) << i;
        // The expected text must come before the next "250 ok", which ends this answer. If it is
        // found only later, another command's answer stands in its place.
        ASSERT_LT(p, c->got().find("250 ok", at)) << "answer " << i << " out of order";
        at = c->got().find("250 ok", p) + 1;
    }
    EXPECT_TRUE(c->got().ends_with("221 bye\r\n"));
    // Answers after OPTION MIME carry the header, none before it.
    std::size_t option = 0;
    // Steps over 151 closing lines, numbers 0 to 150, so `option` ends one past the start of
    // OPTION's answer. Commands 151 to 299 follow it, which gives the 149 headers counted below.
    for (int i = 0; i <= 150; ++i)
        option = c->got().find("250 ok\r\n", option) + 1;
    EXPECT_GT(c->got().find("Content-type: "), option);
    EXPECT_EQ(c->count("Content-type: "), 149u);  // one in each answer after it
    EXPECT_NE(log().find("301 commands"), std::string::npos) << log_.str();
}

TEST_F(DictServerTest, LongLinesAre500AndTheRestOfTheLineIsDropped) {
    config_.limits.maxLineBytes = 64;
    start();
    auto c = greeted();
    std::string fits =
        "DEFINE testwords " + std::string(62 - 17, 'x');  // 62 + CRLF = 64... minus 1
    // The limit counts the line ending too: 17 characters of command and 45 of filler make 62, and
    // CRLF brings it to exactly 64. One more 'y' makes 65 and gets the 500.
    ASSERT_EQ(fits.size() + 2, 64u);
    // The megabyte of 'z' must give a single 500, however many reads it takes to arrive. It ends
    // in a bare LF, so STATUS being answered also shows that LF alone ends a line.
    ASSERT_TRUE(
        c->send(fits + "\r\n" + fits + "y\r\n" + std::string(1 << 20, 'z') + "\nSTATUS\r\n"));
    ASSERT_TRUE(c->read_until("210 "));
    // Cuts off the banner, so that the answers can be compared from the first character.
    std::string got = c->got().substr(c->got().find("\r\n") + 2);
    EXPECT_EQ(got.rfind("552 no match\r\n500 line too long\r\n500 line too long\r\n210 ", 0), 0u)
        << got;
}

TEST_F(DictServerTest, BinaryJunkIsAnsweredAndTheConnectionGoesOn) {
    start();
    auto c = greeted();
    std::string junk;
    // 251 is prime and doesn't divide 7919, so each run of 251 steps yields every byte from 0 to
    // 250 once. LF is among them, so the junk reaches the server as many lines, not one.
    for (int i = 0; i < 4096; ++i)
        junk.push_back(static_cast<char>((i * 7919) % 251));
    ASSERT_TRUE(c->send(junk + "\r\nDEFINE testwords pie\r\n"));
    ASSERT_TRUE(c->read_until("250 ok\r\n"));
    EXPECT_NE(c->got().find("151 \"pie\""), std::string::npos);
}

TEST_F(DictServerTest, TooManyBadLinesInARowCloseTheConnection) {
    config_.limits.maxBadLines = 4;
    config_.limits.maxLineBytes = 64;
    start();
    // A command between bad lines starts the count again.
    auto mixed = greeted();
    // Three bad lines, STATUS, three more, STATUS: six in all, over the limit of 4, but never more
    // than three in a row. The empty line and the overlong one count as bad like the unknown
    // commands, hence six answers of 500.
    ASSERT_TRUE(mixed->send("x\r\n\r\n" + std::string(100, 'y') +
                            "\r\nSTATUS\r\nz\r\nw\r\n"
                            "\x01\x02\r\nSTATUS\r\n"));
    ASSERT_TRUE(mixed->read_until_count("210 ", 2));
    EXPECT_EQ(mixed->count("500 "), 6u);
    // Four in a row: each answered, nothing after them read, then closed.
    auto junk = greeted();
    ASSERT_TRUE(junk->send("x\r\n\x7f\r\n" + std::string(100, 'y') + "\r\nfoo bar\r\nSTATUS\r\n"));
    ASSERT_TRUE(junk->read_to_end());
    EXPECT_EQ(junk->count("500 "), 4u) << junk->got();
    EXPECT_EQ(junk->count("210 "), 0u);
    EXPECT_NE(log().find("(too many bad lines)"), std::string::npos) << log_.str();
}

TEST_F(DictServerTest, MaxConnectionsAnswers420) {
    config_.limits.maxConnections = 2;
    start();
    auto a = greeted();
    auto b = greeted();
    Client third(port_);
    ASSERT_TRUE(third.read_to_end());
    EXPECT_EQ(third.got(), "420 server temporarily unavailable\r\n");
    a.reset();  // a place comes free
    // The server learns of the close in its own time, so new clients are tried until one gets the
    // 220 banner instead of 420.
    Clock::time_point end = Clock::now() + 5s;
    while (Clock::now() < end) {
        Client next(port_);
        if (next.read_until("\r\n") && next.got().rfind("220 ", 0) == 0)
            return;
        std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "no place after a connection closed";
}

TEST_F(DictServerTest, DeniedPeersGet530) {
    config_.rules.rules.push_back(*parse_peer_rule(false, "127.0.0.1"));
    config_.rules.rules.push_back(*parse_peer_rule(true, "127.0.0.0/8"));
    start();
    Client c(port_);
    ASSERT_TRUE(c.read_to_end());
    EXPECT_EQ(c.got(), "530 access denied\r\n");
    EXPECT_NE(log().find("refused (access denied)"), std::string::npos);
}

TEST_F(DictServerTest, IdleAndSlowClientsAreClosed) {
    config_.limits.idleTimeout = 300ms;
    start();
    auto idle = greeted();
    auto slow = greeted();
    // A byte every 50 ms never makes a command.
    Clock::time_point begin = Clock::now();
    bool open = true;
    // 60 rounds of 50 ms last at least 3 s, so a server that keeps the connection open fails the
    // 2500 ms check below.
    for (int i = 0; i < 60 && open; ++i) {
        open = slow->send("D");
        std::this_thread::sleep_for(50ms);
        slow->read_until("never", 1ms);
        open = open && !slow->read_to_end(1ms);
    }
    EXPECT_LT(Clock::now() - begin, 2500ms) << "the slow client was not closed";
    EXPECT_TRUE(idle->read_to_end(3s));
    auto busy = greeted();  // a client that sends commands is served all along
    // Six commands 100 ms apart take about 600 ms, twice the idle timeout, so the connection lasts
    // only if commands restart the clock.
    for (std::size_t i = 1; i <= 6; ++i) {
        ASSERT_TRUE(busy->send("STATUS\r\n"));
        ASSERT_TRUE(busy->read_until_count("210 ", i, 1s));
        std::this_thread::sleep_for(100ms);
    }
}

TEST_F(DictServerTest, AClientThatDoesNotReadIsDroppedOthersAreServed) {
    config_.limits.outputHighWater = 4096;
    config_.limits.sendTimeout = 400ms;
    start();
    auto silent = greeted(4096);
    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += "HELP\r\n";
    // Far more output than the socket buffers hold. The server stops
    // reading once its read-ahead is full, so the send blocks until the
    // server drops the connection.
    Clock::time_point begin = Clock::now();
    // The send has its own thread because it blocks. Until the join only that thread uses
    // `silent`, while this one works with `other`.
    std::thread writer([&] { silent->send(many); });
    std::this_thread::sleep_for(100ms);
    auto other = greeted();
    ASSERT_TRUE(other->send("DEFINE testwords pie\r\n"));
    EXPECT_TRUE(other->read_until("250 ok\r\n", 2s));
    writer.join();
    std::this_thread::sleep_for(1s);  // well past the send timeout
    silent->read_to_end(5s);
    EXPECT_LT(Clock::now() - begin, 5s);
    EXPECT_LT(silent->count("113 "), 100000u);
    EXPECT_NE(log().find("(not reading)"), std::string::npos) << log_.str();
}

TEST_F(DictServerTest, AnAnswerOverTheUnsentBoundDropsTheClient) {
    std::string source = "title: Many\n";
    // The words run from word10000 to word11999. The prefix "word1000" matches word10000 to
    // word10009, the ten expected below, and "word" matches all 2000, whose lines come to far more
    // than 4096 bytes.
    for (int i = 0; i < 2000; ++i)
        source += "@ word" + std::to_string(10000 + i) + "\n";
    auto catalog = DictCatalog::open({test::build_dict_book(dir_, "many", source.c_str())});
    ASSERT_TRUE(catalog);
    // Replaced before start(), because the server is given a reference to the catalog.
    catalog_ = std::make_unique<DictCatalog>(std::move(catalog.value()));
    config_.limits.outputHighWater = 1024;
    config_.limits.maxUnsentBytes = 4096;
    start();
    auto c = greeted();
    ASSERT_TRUE(c->send("MATCH many prefix word1000\r\n"));
    ASSERT_TRUE(c->read_until("152 10 matches found"));
    ASSERT_TRUE(c->send("MATCH many prefix word\r\nSTATUS\r\n"));
    EXPECT_TRUE(c->read_to_end());
    // STATUS was sent along with the large MATCH, so a 210 would mean the client was still served
    // after going over the bound.
    EXPECT_EQ(c->count("210 "), 0u);
    EXPECT_NE(log().find("(unsent output over the limit)"), std::string::npos) << log_.str();
}

TEST_F(DictServerTest, HalfClosedClientsGetTheirAnswers) {
    start();
    auto c = greeted();
    ASSERT_TRUE(c->send("DEFINE testwords pie\r\nMATCH testwords suffix pie\r\n"));
    // Closes only the sending side: the server reads the end of input after both commands, while
    // its answers can still come back.
    c->shut_write();
    ASSERT_TRUE(c->read_to_end());
    EXPECT_EQ(c->count("250 ok\r\n"), 2u);
    EXPECT_NE(log().find("(peer closed)"), std::string::npos);
}

TEST_F(DictServerTest, StopSends421AndEndsWithinTheGrace) {
    start();
    auto a = greeted();
    auto b = greeted();
    ASSERT_TRUE(b->send("DEFINE testwords pie\r\n"));
    ASSERT_TRUE(b->read_until("250 ok\r\n"));
    Clock::time_point asked = Clock::now();
    // Called on the server directly, not through the fixture's stop(), which would wait for the
    // thread before the clients had read their last lines.
    server_->stop();
    EXPECT_TRUE(a->read_to_end(3s));
    EXPECT_TRUE(b->read_to_end(3s));
    thread_.join();
    EXPECT_LT(stopped_ - asked, 2s);
    EXPECT_TRUE(a->got().ends_with("421 server shutting down at operator request\r\n"));
    EXPECT_TRUE(b->got().ends_with("250 ok\r\n421 server shutting down at operator request\r\n"));
    Client late(port_);
    // Either outcome is fine: the connection is refused, or it is made but no banner comes.
    EXPECT_FALSE(late.connected() && late.read_until("220 ", 200ms));
}

TEST_F(DictServerTest, SigtermStopsTheServer) {
    start(true);
    auto a = greeted();  // the loop runs, so its signal handler is in place
    Clock::time_point asked = Clock::now();
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    EXPECT_TRUE(a->read_to_end(3s));
    thread_.join();
    EXPECT_LT(stopped_ - asked, 2s);
    EXPECT_TRUE(a->got().ends_with("421 server shutting down at operator request\r\n"));
}

TEST_F(DictServerTest, ManyConnectionsOpenedAndDropped) {
    start();
    for (int i = 0; i < 300; ++i) {
        Client c(port_);
        if (i % 2)
            c.send("DEFINE testwords pie\r\n");
    }
    auto good = greeted();
    ASSERT_TRUE(good->send("DEFINE testwords pie\r\n"));
    EXPECT_TRUE(good->read_until("250 ok\r\n"));
}

// The real program under systemd's socket activation: it takes the
// listening socket as fd 3, serves, and on SIGTERM exits 0 within 2 s.
TEST_F(DictServerTest, TheProgramTakesItsSocketFromSystemdAndStopsOnSigterm) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 16), 0);
    socklen_t len = sizeof a;
    // bind() was given port 0, so the real port has to be read back for the client to use.
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    // Should the socket not be taken, the program listens where no client looks.
    std::string config = dir_.write("serve.conf", "listen = 127.0.0.1:0\nlog = no\n");
    std::string vlx = QUILLON_BINARY_DIR "/vlx";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // systemd's protocol passes sockets from descriptor 3 on, with their number in LISTEN_FDS.
        // LISTEN_PID must name the process that takes them; exec keeps the process id, so the
        // child's own getpid() is right.
        dup2(listener, 3);
        setenv("LISTEN_FDS", "1", 1);
        setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
        execl(vlx.c_str(), "vlx", "serve", "--config", config.c_str(), book_.c_str(), nullptr);
        // Reached only if execl() fails. _exit() leaves without running the exit handlers and
        // stream flushes that the child copied from the test program.
        _exit(127);
    }
    close(listener);
    // The socket has been listening since before the fork, so the connection waits in its backlog
    // until the program accepts it.
    Client c(ntohs(a.sin_port));
    ASSERT_TRUE(c.connected());
    ASSERT_TRUE(c.send("DEFINE testwords pie\r\n"));
    EXPECT_TRUE(c.read_until("250 ok\r\n"));
    Clock::time_point asked = Clock::now();
    kill(child, SIGTERM);
    int status = -1;
    // WNOHANG makes waitpid() return 0 while the child is running, so the wait can be given an
    // end.
    while (waitpid(child, &status, WNOHANG) == 0 && Clock::now() - asked < 5s)
        std::this_thread::sleep_for(10ms);
    EXPECT_LT(Clock::now() - asked, 2s);
    // A child that outlives the wait is killed and reaped, so that no process is left behind; its
    // status then fails the check below.
    if (Clock::now() - asked >= 5s) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(c.read_to_end(1s));
    EXPECT_TRUE(c.got().ends_with("421 server shutting down at operator request\r\n"));
}

}  // namespace
}  // namespace quillon
