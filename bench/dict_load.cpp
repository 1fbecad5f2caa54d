// A bounded DICT load generator for bench/serve.sh: connections to one
// address on 127.0.0.1, driven by epoll, each in one role; prints one line
// of figures. Every run ends by itself (a count or a duration).
//
//   dict_load --port P --mode MODE [--connections C] [--requests R]
//             [--duration S] [--threads T] [--words FILE] [--db NAME]
//             [--reconnect] [--pipeline N]
//
// Modes:
//   requests   each connection sends R requests (or sends until S seconds
//              have passed), N at a time (1: one answer before the next
//              request), DEFINE and MATCH in turn over the words; every
//              answer must be whole and the same for the same request.
//              Prints sent, answered, failed, lost, rps, p50_ms, p99_ms.
//   idle       opens C connections, reads their banners, holds them S s.
//   flood      opens and drops C connections, 200 at a time.
//   longlines  C connections send 1 MB lines for S seconds.
//   junk       C connections send binary junk for S seconds.
//   slowloris  C connections send one byte a second for S seconds.
//   noread     C connections send DEFINEs and never read, for S seconds.
//   halfclose  C connections send a command and shut their sending side,
//              read the answer to its end, and start again, for S seconds.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int port = 2628;
    std::string mode = "requests";
    int connections = 1;
    long requests = 100;
    double duration = 0;
    int threads = 1;
    int pipeline = 1;
    std::string wordsFile;
    std::string db = "gcide";
    bool reconnect = false;
};

struct Totals {
    std::atomic<long> sent{0}, answered{0}, failed{0}, lost{0}, opened{0}, refused{0};
    std::mutex mutex;
    std::vector<double> latencies;  // ms
    std::unordered_map<std::string, std::size_t> firstAnswer;
};

int open_socket(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whole replies out of a byte stream: 1xx lines that carry a text read it
// up to ".", 150 announces others, 2xx to 5xx end the reply.
struct ReplyReader {
    std::string buffer;
    std::string reply;
    bool inText = false;
    bool banner = true;
    // Calls done(code, reply) for each whole reply.
    void feed(const char* data, std::size_t n, const std::function<void(int, std::string&)>& done) {
        buffer.append(data, n);
        std::size_t start = 0;
        for (;;) {
            std::size_t end = buffer.find("\r\n", start);
            if (end == std::string::npos)
                break;
            std::string_view line(buffer.data() + start, end - start);
            reply.append(line);
            reply.append("\n");
            start = end + 2;
            if (inText) {
                inText = line != ".";
                continue;
            }
            int code = line.size() >= 3 ? std::atoi(std::string(line.substr(0, 3)).c_str()) : 0;
            if (code == 110 || code == 111 || code == 112 || code == 113 || code == 114 ||
                code == 151 || code == 152) {
                inText = true;
            } else if (code >= 200 || code < 100) {
                done(code, reply);
                reply.clear();
            }
        }
        buffer.erase(0, start);
    }
};

struct Conn {
    int fd = -1;
    ReplyReader reader;
    std::string out;
    std::size_t outPos = 0;
    long done = 0;    // requests answered on this connection
    long issued = 0;  // requests issued on this connection
    std::vector<std::pair<std::string, Clock::time_point>> waiting;
    bool greeted = false;
    std::uint32_t mask = 0;
    Clock::time_point opened;
    Clock::time_point nextByte;
};

class Worker {
  public:
    Worker(const Options& o, const std::vector<std::string>& words, Totals& t, int count,
           int offset)
        : o_(o), words_(words), t_(t), count_(count), offset_(offset) {}

    void run() {
        ep_ = epoll_create1(0);
        start_ = Clock::now();
        if (o_.mode == "flood") {
            flood();
            return;
        }
        conns_.resize(static_cast<std::size_t>(count_));
        // At most kRamp connections wait for their banner at once, so that
        // a server with a short accept queue is not flooded by the opening.
        while (nextSlot_ < count_ && (nextSlot_ < kRamp || o_.mode != "requests"))
            connect_slot(nextSlot_++);
        loop();
        for (Conn& c : conns_) {
            if (c.fd >= 0)
                close(c.fd);
        }
        close(ep_);
    }

  private:
    bool timed_out() const {
        return o_.duration > 0 &&
               std::chrono::duration<double>(Clock::now() - start_).count() >= o_.duration;
    }

    static constexpr int kRamp = 50;
    static constexpr long kNoReadCommands = 100000;

    void connect_next() {
        if (nextSlot_ < count_)
            connect_slot(nextSlot_++);
    }

    void connect_slot(int i) {
        Conn& c = conns_[static_cast<std::size_t>(i)];
        c = Conn();
        c.opened = Clock::now();
        c.fd = open_socket(o_.port);
        if (c.fd < 0) {
            ++t_.refused;
            connect_next();
            return;
        }
        ++t_.opened;
        c.mask = reads() | EPOLLRDHUP | (always_writes() ? std::uint32_t(EPOLLOUT) : 0u);
        epoll_event ev{};
        ev.events = c.mask;
        ev.data.u32 = static_cast<std::uint32_t>(i);
        epoll_ctl(ep_, EPOLL_CTL_ADD, c.fd, &ev);
        c.nextByte = Clock::now();
    }

    bool always_writes() const {
        return o_.mode == "longlines" || o_.mode == "junk" || o_.mode == "noread";
    }
    // A client that never reads is not woken by what comes in.
    std::uint32_t reads() const { return o_.mode == "noread" ? 0u : std::uint32_t(EPOLLIN); }

    // Asks for EPOLLOUT only while there is something to write.
    void watch(Conn& c) {
        if (c.fd < 0)
            return;
        bool more = o_.mode != "noread" || c.issued < kNoReadCommands;
        std::uint32_t mask =
            reads() | EPOLLRDHUP |
            ((always_writes() && more) || c.outPos < c.out.size() ? std::uint32_t(EPOLLOUT) : 0u);
        if (mask == c.mask)
            return;
        c.mask = mask;
        epoll_event ev{};
        ev.events = mask;
        ev.data.u32 = static_cast<std::uint32_t>(&c - conns_.data());
        epoll_ctl(ep_, EPOLL_CTL_MOD, c.fd, &ev);
    }

    std::string request(long n) {
        const std::string& w = words_[static_cast<std::size_t>((n * 7 + offset_) % words_.size())];
        static const char* kStrategies[] = {"prefix", "exact", "suffix", "lev"};
        if (n % 2 == 0)
            return "DEFINE " + o_.db + " \"" + w + "\"\r\n";
        return "MATCH " + o_.db + " " + kStrategies[(n / 2) % 4] + " \"" + w + "\"\r\n";
    }

    void issue(Conn& c) {
        while (static_cast<int>(c.waiting.size()) < o_.pipeline &&
               (o_.duration > 0 ? !timed_out() : c.issued < o_.requests)) {
            std::string r = request(c.issued + offset_ * 1000);
            ++c.issued;
            c.out += r;
            c.waiting.push_back({r, Clock::now()});
            ++t_.sent;
        }
    }

    void flush(Conn& c) {
        while (c.outPos < c.out.size()) {
            ssize_t n = send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            c.outPos += static_cast<std::size_t>(n);
        }
        if (c.outPos == c.out.size()) {
            c.out.clear();
            c.outPos = 0;
        }
    }

    void on_reply(Conn& c, int code, std::string& reply) {
        if (!c.greeted) {
            c.greeted = true;
            connect_next();
            if (code != 220) {
                ++t_.refused;
                drop(c, false);
            }
            return;
        }
        if (c.waiting.empty())
            return;
        auto [req, sentAt] = c.waiting.front();
        c.waiting.erase(c.waiting.begin());
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count();
        bool good = code == 250 || code == 552;
        if (code == 421 || code == 420) {
            // The server went away with this request in flight.
            ++t_.lost;
            drop(c, true);
            return;
        }
        std::lock_guard<std::mutex> lock(t_.mutex);
        // The closing status line may carry timings (dictd's): only its
        // code takes part in the comparison.
        std::size_t cut = reply.rfind('\n', reply.size() >= 2 ? reply.size() - 2 : 0);
        cut = cut == std::string::npos ? 0 : cut + 1;
        std::size_t h =
            std::hash<std::string>()(reply.substr(0, cut)) ^ static_cast<std::size_t>(code);
        auto [it, fresh] = t_.firstAnswer.emplace(req, h);
        if (!fresh && it->second != h)
            good = false;
        if (good) {
            ++t_.answered;
            t_.latencies.push_back(ms);
        } else {
            ++t_.failed;
        }
        ++c.done;
    }

    // The connection ended: what was sent and not answered is lost.
    void drop(Conn& c, bool again) {
        if (!c.greeted)
            connect_next();  // its place in the opening goes to the next
        t_.lost += static_cast<long>(c.waiting.size());
        long issued = c.issued - static_cast<long>(c.waiting.size());
        epoll_ctl(ep_, EPOLL_CTL_DEL, c.fd, nullptr);
        close(c.fd);
        c.fd = -1;
        if (again && !timed_out() && (o_.reconnect || o_.mode != "requests")) {
            int i = static_cast<int>(&c - conns_.data());
            connect_slot(i);
            if (o_.mode == "requests")
                conns_[static_cast<std::size_t>(i)].issued = issued;
        }
    }

    bool finished(const Conn& c) const {
        if (o_.mode != "requests")
            return timed_out();
        if (&c - conns_.data() >= nextSlot_)
            return false;  // not opened yet
        if (c.fd < 0)
            return true;
        if (o_.mode != "requests")
            return timed_out();
        return c.waiting.empty() && (o_.duration > 0 ? timed_out() : c.issued >= o_.requests);
    }

    void act(Conn& c, std::uint32_t events) {
        if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
            if (o_.mode != "noread") {
                char buf[65536];
                for (;;) {
                    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
                    if (n > 0) {
                        if (o_.mode == "requests" || o_.mode == "halfclose" || !c.greeted)
                            c.reader.feed(buf, static_cast<std::size_t>(n),
                                          [&](int code, std::string& r) { on_reply(c, code, r); });
                        if (c.fd < 0)
                            return;
                        continue;
                    }
                    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                        bool again = o_.mode != "idle";
                        if (o_.mode == "halfclose")
                            c.waiting.clear();
                        drop(c, again);
                        return;
                    }
                    break;
                }
            } else if (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
                drop(c, true);
                return;
            }
        }
        if (o_.mode == "requests" && c.greeted)
            issue(c);
        else if (o_.mode == "longlines" && c.out.size() < 65536)
            c.out += std::string(1 << 20, 'x') + "\r\n";
        else if (o_.mode == "junk" && c.out.size() < 65536) {
            std::string j(8192, '\0');
            for (char& ch : j)
                ch = static_cast<char>(rng_());
            c.out += j;
        } else if (o_.mode == "noread" && c.out.size() < 65536 && c.issued < kNoReadCommands) {
            for (int i = 0; i < 100; ++i)
                c.out += "DEFINE " + o_.db + " house\r\n";
            c.issued += 100;
        } else if (o_.mode == "halfclose" && c.greeted && c.issued == 0) {
            c.out = "DEFINE " + o_.db + " house\r\n";
            c.issued = 1;
            c.waiting.push_back({"DEFINE house\r\n", Clock::now()});
            ++t_.sent;
            flush(c);
            shutdown(c.fd, SHUT_WR);
        } else if (o_.mode == "slowloris" && Clock::now() >= c.nextByte) {
            c.out += "D";
            c.nextByte = Clock::now() + std::chrono::seconds(1);
        }
        if (o_.mode != "halfclose")
            flush(c);
        watch(c);
    }

    void loop() {
        std::vector<epoll_event> events(1024);
        for (;;) {
            bool all = true;
            for (const Conn& c : conns_)
                all = all && finished(c);
            if (all)
                return;
            int n = epoll_wait(ep_, events.data(), static_cast<int>(events.size()), 50);
            for (int i = 0; i < n; ++i) {
                Conn& c = conns_[events[static_cast<std::size_t>(i)].data.u32];
                if (c.fd >= 0)
                    act(c, events[static_cast<std::size_t>(i)].events);
            }
            // A banner or an answer that does not come in 10 s is lost (a
            // connection the server never accepted, say).
            Clock::time_point now = Clock::now();
            for (Conn& c : conns_) {
                if (c.fd < 0 || o_.mode != "requests")
                    continue;
                if ((!c.greeted && now - c.opened > std::chrono::seconds(10)) ||
                    (!c.waiting.empty() &&
                     now - c.waiting.front().second > std::chrono::seconds(10))) {
                    if (!c.greeted)
                        ++t_.refused;
                    drop(c, false);
                }
            }
            if (o_.mode == "slowloris" || o_.mode == "halfclose") {
                for (Conn& c : conns_) {
                    if (c.fd >= 0)
                        act(c, 0);
                }
            }
            // Writes that wait for room are retried by EPOLLOUT (level).
        }
    }

    void flood() {
        long left = count_;
        std::vector<int> open;
        while (left > 0 || !open.empty()) {
            while (left > 0 && open.size() < 200) {
                int fd = open_socket(o_.port);
                --left;
                if (fd < 0) {
                    ++t_.refused;
                    continue;
                }
                ++t_.opened;
                open.push_back(fd);
            }
            // Half of them go at once, the others after a moment.
            for (std::size_t i = 0; i < open.size(); i += 2)
                close(open[i]);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (std::size_t i = 1; i < open.size(); i += 2)
                close(open[i]);
            open.clear();
        }
        close(ep_);
    }

    const Options& o_;
    const std::vector<std::string>& words_;
    Totals& t_;
    int count_, offset_;
    int ep_ = -1;
    Clock::time_point start_;
    std::vector<Conn> conns_;
    int nextSlot_ = 0;
    std::minstd_rand rng_{42};
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc + 1; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--port")
            o.port = std::atoi(value().c_str());
        else if (a == "--mode")
            o.mode = value();
        else if (a == "--connections")
            o.connections = std::atoi(value().c_str());
        else if (a == "--requests")
            o.requests = std::atol(value().c_str());
        else if (a == "--duration")
            o.duration = std::atof(value().c_str());
        else if (a == "--threads")
            o.threads = std::max(1, std::atoi(value().c_str()));
        else if (a == "--pipeline")
            o.pipeline = std::max(1, std::atoi(value().c_str()));
        else if (a == "--words")
            o.wordsFile = value();
        else if (a == "--db")
            o.db = value();
        else if (a == "--reconnect")
            o.reconnect = true;
        else {
            std::fprintf(stderr, "dict_load: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    // A bound on every run, whatever the options say.
    if (o.duration > 600 || o.connections > 20000 || o.requests > 1000000) {
        std::fprintf(stderr, "dict_load: over the bounds of a benchmark run\n");
        return 2;
    }
    std::vector<std::string> words;
    if (!o.wordsFile.empty()) {
        std::ifstream f(o.wordsFile);
        for (std::string w; std::getline(f, w);)
            if (!w.empty())
                words.push_back(w);
    }
    if (words.empty())
        words = {"house", "abbey", "kerning", "turn", "cat"};
    if (o.mode != "requests" && o.mode != "flood" && o.duration <= 0)
        o.duration = 5;

    Totals t;
    Clock::time_point begin = Clock::now();
    std::vector<std::thread> threads;
    std::vector<std::unique_ptr<Worker>> workers;
    int per = o.connections / o.threads;
    for (int i = 0; i < o.threads; ++i) {
        int count = i + 1 == o.threads ? o.connections - per * i : per;
        workers.push_back(std::make_unique<Worker>(o, words, t, count, i * per));
    }
    for (auto& w : workers)
        threads.emplace_back([&w] { w->run(); });
    for (auto& th : threads)
        th.join();
    double seconds = std::chrono::duration<double>(Clock::now() - begin).count();

    std::sort(t.latencies.begin(), t.latencies.end());
    auto pct = [&](double p) {
        if (t.latencies.empty())
            return 0.0;
        return t.latencies[std::min(t.latencies.size() - 1,
                                    static_cast<std::size_t>(p * t.latencies.size()))];
    };
    std::printf(
        "mode=%s connections=%d opened=%ld refused=%ld sent=%ld answered=%ld failed=%ld "
        "lost=%ld seconds=%.3f rps=%.0f p50_ms=%.3f p99_ms=%.3f\n",
        o.mode.c_str(), o.connections, t.opened.load(), t.refused.load(), t.sent.load(),
        t.answered.load(), t.failed.load(), t.lost.load(), seconds, t.answered / seconds, pct(0.50),
        pct(0.99));
    return 0;
}
