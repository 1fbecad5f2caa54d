/*
 * Checks how a later start of the program hands its request to the one already running, over a
 * Unix socket in a folder private to the user. A request travels as one line of text, and the
 * answer comes back on the same connection. InstanceServer::listen claims the socket path, and the
 * server then accepts, reads and answers only when poll() is called, so a test has to keep polling
 * while a client waits. The later cases cover leftover sockets, unsuitable folders and peers that
 * misbehave.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include "shell/core/instance_protocol.h"
#include "shell/core/instance_socket.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

TEST(InstanceProtocol, RequestsRoundTripAndBadOnesAreRefused) {
    const InstanceRequest good[] = {
        {InstanceAction::Lookup, "c\xC5\x93ur"},
        {InstanceAction::Lookup, "-head"},
        {InstanceAction::Open, "/home/a b/gcide.vlx"},
        {InstanceAction::LookupSelection, ""},
        {InstanceAction::Show, ""},
    };
    for (const InstanceRequest& r : good) {
        std::optional<std::string> line = encode_instance_request(r);
        ASSERT_TRUE(line) << r.argument;
        ASSERT_EQ(line->back(), '\n');
        // The line end frames the request on the socket and is no part of it, so the decoder takes
        // the line without it.
        EXPECT_EQ(decode_instance_request(std::string_view(*line).substr(0, line->size() - 1)), r);
    }
    // Refused is what would break the one-line, tab-separated form, along with empty or overlong
    // words, text that is not valid UTF-8, paths that are not absolute, and an argument for an
    // action that takes none.
    const InstanceRequest bad[] = {
        {InstanceAction::Lookup, ""},
        {InstanceAction::Lookup, "two\nlines"},
        {InstanceAction::Lookup, "tab\there"},
        {InstanceAction::Lookup, std::string(kMaxInstanceWord + 1, 'a')},
        {InstanceAction::Lookup, "\xC3"},          // cut short
        {InstanceAction::Lookup, "\xC0\xAF"},      // overlong
        {InstanceAction::Lookup, "\xED\xA0\x80"},  // a surrogate
        {InstanceAction::Open, "relative.vlx"},
        {InstanceAction::Show, "extra"},
    };
    for (const InstanceRequest& r : bad)
        EXPECT_FALSE(encode_instance_request(r)) << r.argument;
    // The decoder checks for itself, since a peer need not use the encoder. Verbs are matched in
    // lower case, and those without an argument may not carry even a tab and text.
    for (const char* line : {"", "lookup", "lookup\t", "LOOKUP\tx", "open\tx.vlx", "show\tx",
                             "lookup-selection\tx", "quit"})
        EXPECT_FALSE(decode_instance_request(line)) << line;
}

class Instance : public ::testing::Test {
  protected:
    // Only dir_ is made here. The "quillon" folder below it is left to InstanceServer::listen,
    // because creating it with the right mode is part of what is tested.
    void SetUp() override {
        // Under /tmp itself, not the test's private (0700) temporary
        // folder: the case of another user needs to reach the socket.
        dir_ = fs::path("/tmp") /
               ("qi-" + std::to_string(::getpid()) + "-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "quillon" / "instance").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Hands `r` over from another thread while this one polls the server,
    // as the program's timer does; the requests the server took.
    std::vector<InstanceRequest> hand_over(InstanceServer& server, const InstanceRequest& r,
                                           HandOff& result, std::string& error) {
        // The client waits for an answer that the server gives only inside poll(), so the two
        // cannot share a thread. The error string belongs to the client's thread until
        // client.get() returns.
        auto client = std::async(std::launch::async,
                                 [&] { return hand_to_running_program(path_, r, error); });
        std::vector<InstanceRequest> got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (client.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < end) {
            for (InstanceRequest& q : server.poll())
                got.push_back(std::move(q));
        }
        result = client.get();
        return got;
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(Instance, OneProgramTakesTheRequestsOfLaterStarts) {
    std::string error;
    // NoProgram is kept apart from Failed: nobody listens, so this start can become the program.
    EXPECT_EQ(hand_to_running_program(path_, {InstanceAction::Show, ""}, error),
              HandOff::NoProgram);
    bool running = false;
    auto server = InstanceServer::listen(path_, running, error);
    ASSERT_TRUE(server) << error;
    struct stat st {};
    ASSERT_EQ(::lstat((dir_ / "quillon").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    HandOff result;
    auto got = hand_over(*server, {InstanceAction::Lookup, "mice"}, result, error);
    EXPECT_EQ(result, HandOff::Delivered) << error;
    EXPECT_EQ(got, (std::vector<InstanceRequest>{{InstanceAction::Lookup, "mice"}}));

    // A second program finds the first listening.
    EXPECT_FALSE(InstanceServer::listen(path_, running, error));
    // The flag tells this refusal from others: listen also returns nothing for a folder it will
    // not use, but then running is false.
    EXPECT_TRUE(running);
    // Once it ends, the socket is gone and the next start is the program.
    server.reset();
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_EQ(hand_to_running_program(path_, {InstanceAction::Show, ""}, error),
              HandOff::NoProgram);
}

TEST_F(Instance, StaleSocketsAreTakenOverAndUnsafeFoldersRefused) {
    // A program that died: its socket is left, nobody listens.
    fs::create_directories(dir_ / "quillon");
    fs::permissions(dir_ / "quillon", fs::perms::all);  // too open: put right
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path_.c_str());
    // bind creates the socket file, and closing the descriptor does not remove it. As listen was
    // not called on it, connections are refused, just as after a crash.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    // Starts as true so that the check below proves listen cleared it.
    bool running = true;
    std::string error;
    auto server = InstanceServer::listen(path_, running, error);
    ASSERT_TRUE(server) << error;
    EXPECT_FALSE(running);
    EXPECT_EQ(fs::status(dir_ / "quillon").permissions() & fs::perms::all, fs::perms::owner_all);
    server.reset();

    // A folder that is a link elsewhere is not the user's folder.
    fs::remove_all(dir_ / "quillon");
    // The link leads to a real folder of the same user, so the link itself is the ground for
    // refusal.
    fs::create_directories(dir_ / "elsewhere");
    fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "quillon");
    EXPECT_FALSE(InstanceServer::listen(path_, running, error));
    EXPECT_FALSE(running);
    EXPECT_NE(error.find("not a folder of this user's own"), std::string::npos) << error;
}

TEST_F(Instance, MalformedSlowAndForeignPeersGetNothingDone) {
    bool running = false;
    std::string error;
    auto server = InstanceServer::listen(path_, running, error);
    ASSERT_TRUE(server) << error;
    // Connects without the client code, so that a test can send bytes the encoder refuses. This
    // succeeds before any poll(), as the kernel queues the connection for the listening socket.
    auto connect_raw = [&] {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path_.c_str());
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        return fd;
    };
    // Blocks until the server sends or closes; a close without an answer gives an empty string.
    auto answer = [](int fd) {
        char buf[128] = {};
        ssize_t n = ::recv(fd, buf, sizeof buf - 1, 0);
        return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    };
    int garbage = connect_raw(), huge = connect_raw(), slow = connect_raw();
    ASSERT_EQ(::send(garbage, "quit\n", 5, 0), 5);
    // Neither this text nor "look" below has a line end. This one is over the limit and is refused
    // at once, while the short one stays open, waiting for the rest.
    std::string big(kMaxInstanceRequest + 10, 'a');
    ASSERT_EQ(::send(huge, big.data(), big.size(), 0), static_cast<ssize_t>(big.size()));
    ASSERT_EQ(::send(slow, "look", 4, 0), 4);
    EXPECT_TRUE(server->poll().empty());
    EXPECT_EQ(answer(garbage), "error\tnot a request\n");
    EXPECT_EQ(answer(huge), "error\tthe request is too long\n");
    // A peer that never ends its line is dropped when its time is up.
    EXPECT_TRUE(server->poll(InstanceServer::Clock::now() + InstanceServer::kRequestTime).empty());
    // poll takes the time as an argument, so the test reaches the limit without waiting for it.
    EXPECT_EQ(answer(slow), "");
    for (int fd : {garbage, huge, slow})
        ::close(fd);

    // Another user, let past the folder: closed unanswered.
    if (::geteuid() != 0)
        return;
    // Changing to another user needs root, so only root gets this far. Both folders and the socket
    // are opened up so that file modes let the child connect and the server's check of the peer is
    // what turns it away.
    fs::permissions(dir_, fs::perms::all);
    fs::permissions(dir_ / "quillon", fs::perms::all);
    fs::permissions(path_, fs::perms::all);
    pid_t child = ::fork();
    // The child leaves by _exit, which skips the destructors and TearDown that would remove the
    // socket and folder under the parent. Its exit code names the step that failed: 3 for setuid,
    // 1 for the client, 2 for the send, 4 for an unexpected answer.
    if (child == 0) {
        if (::setuid(65534) != 0)
            ::_exit(3);
        // It gets in (the folder lets it) but is closed unanswered; the
        // other way round, it would not trust a program of another user.
        std::string why;
        HandOff r = hand_to_running_program(path_, {InstanceAction::Show, ""}, why,
                                            std::chrono::milliseconds(2000));
        if (r != HandOff::Failed || why.find("another user's") == std::string::npos)
            ::_exit(1);
        int fd = connect_raw();
        if (::send(fd, "show\n", 5, MSG_NOSIGNAL) != 5)
            ::_exit(2);
        ::_exit(answer(fd).empty() ? 0 : 4);
    }
    std::vector<InstanceRequest> taken;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The parent has to go on polling while it waits, or the child's connections would never be
    // accepted. With WNOHANG, waitpid returns 0 as long as the child runs.
    while (::waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end) {
        for (InstanceRequest& r : server->poll())
            taken.push_back(r);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(taken.empty());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace quillon
