// What the shell takes from its peers before it stops reading them: slow
// peers that never finish a request, connections over the limits overall
// and from one address, headers and bodies over their caps; and what a
// healthy server gives many clients that keep their connections.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "Elapsed.h"
#include "LoopbackPeers.h"
#include "RunningShell.h"

namespace {

using kxcommon::ShellRequest;
using kxcommon::ShellSettings;
using kxtest::Reply;
using kxtest::RunningShell;
using testsupport::ConnectFrom;
using testsupport::Exchange;
using testsupport::MsSince;
using testsupport::PeerReply;

const char* const kGet = "GET /ok HTTP/1.1\r\nHost: h\r\n\r\n";

kxcommon::ShellReply Echo(const ShellRequest& request) { return Reply(200, request.path + " " + request.body); }

// A request from `source` on a new connection, and its reply.
PeerReply Ask(int port, const std::string& source, const std::string& request = kGet) {
    PeerReply reply;
    const int fd = ConnectFrom(source, "127.0.0.1", port);
    if (fd < 0) return reply;
    Exchange(fd, request, reply);
    close(fd);
    return reply;
}

// Waits (bounded by `ms`) until `done`.
template <typename Done>
bool WaitFor(int ms, Done done) {
    const auto start = std::chrono::steady_clock::now();
    while (!done() && MsSince(start) < ms) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
}

// 200 peers that send nothing, or their headers a byte at a time, leave
// another client answered at once; each is closed once the time for a
// whole request has passed, the tricklers too, though they never stop
// sending.
TEST(ShellLimits, SlowPeersStarveNoOneAndAreClosedAfterTheTimeForAWholeRequest) {
    ShellSettings settings;
    settings.readTimeoutMs = 1500;
    settings.threads = 2;
    RunningShell running(Echo, settings);
    testsupport::SlowPeers tricklers("127.0.0.2", running.Port(), 100, true);
    testsupport::SlowPeers silent("127.0.0.3", running.Port(), 100, false);
    ASSERT_EQ(tricklers.Connected() + silent.Connected(), 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    const PeerReply reply = Ask(running.Port(), "127.0.0.1");
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "/ok ");
    EXPECT_TRUE(WaitFor(8000, [&] { return tricklers.ClosedByServer() == 100 && silent.ClosedByServer() == 100; }))
        << tricklers.ClosedByServer() << " tricklers and " << silent.ClosedByServer() << " silent peers closed";
}

// Connections past the limits are answered 503 with a time to come back;
// a peer under them is served meanwhile.
TEST(ShellLimits, ConnectionsOverTheLimitsAreAnswered503WithRetryAfter) {
    ShellSettings settings;
    settings.maxConnections = 6;
    settings.maxConnectionsPerPeer = 3;
    RunningShell running(Echo, settings);
    std::vector<int> held;
    const auto hold = [&](const std::string& source, int count) {
        for (int i = 0; i < count; ++i) held.push_back(ConnectFrom(source, "127.0.0.1", running.Port()));
    };
    struct Step {
        const char* holdFrom;  // opens `count` idle connections first
        int count;
        const char* askFrom;
        int status;
        // clang-format off
    } steps[] = {
        {"127.0.0.2", 3, "127.0.0.2", 503},  // its fourth: over the limit of one peer
        {"", 0, "127.0.0.3", 200},
        {"127.0.0.3", 3, "127.0.0.4", 503},  // the seventh: over the limit of all
    };
    // clang-format on
    for (const Step& step : steps) {
        hold(step.holdFrom, step.count);
        const PeerReply reply = Ask(running.Port(), step.askFrom);
        EXPECT_EQ(reply.status, step.status) << step.askFrom;
        if (step.status == 503) {
            EXPECT_NE(reply.head.find("\r\nRetry-After: "), std::string::npos) << reply.head;
            EXPECT_EQ(reply.body, "refused /ok with 503");
        }
    }
    for (int fd : held) close(fd);
    EXPECT_TRUE(WaitFor(5000, [&] { return Ask(running.Port(), "127.0.0.4").status == 200; }));
}

// 64 clients at once, each keeping its connection for many requests, see
// every reply and no dropped connection; one connection carries any number
// of requests.
TEST(ShellLimits, ManyClientsKeepTheirConnectionsForAnyNumberOfRequests) {
    RunningShell running(Echo);
    std::atomic<int> answered{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 64; ++i) {
        clients.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", running.Port());
            client.set_keep_alive(true);
            client.set_read_timeout(10);
            for (int r = 0; r < 25; ++r) {
                const std::string body = std::to_string(i) + "/" + std::to_string(r);
                const httplib::Result result = client.Post("/c", body, "text/plain");
                if (result && result->status == 200 && result->body == "/c " + body) {
                    ++answered;
                } else {
                    ++failed;
                }
            }
        });
    }
    for (std::thread& client : clients) client.join();
    EXPECT_EQ(answered, 64 * 25);
    EXPECT_EQ(failed, 0);

    const int fd = ConnectFrom("", "127.0.0.1", running.Port());
    ASSERT_GE(fd, 0);
    for (int r = 0; r < 30; ++r) {
        PeerReply reply;
        ASSERT_TRUE(Exchange(fd, kGet, reply)) << "request " << r;
        ASSERT_EQ(reply.status, 200) << "request " << r;
        EXPECT_FALSE(reply.closed) << "request " << r;
        EXPECT_EQ(reply.head.find("Connection: close"), std::string::npos) << reply.head;
    }
    close(fd);
}

// Sends `start`, then `piece` over and over without waiting, until a reply
// comes or `limit` bytes have gone; returns the bytes sent then, which
// include what the sockets' buffers took before the server answered.
long SendUntilAnswered(int fd, const std::string& start, const std::string& piece, long limit, PeerReply& reply) {
    if (send(fd, start.data(), start.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(start.size())) return 0;
    long sent = 0;
    const auto began = std::chrono::steady_clock::now();
    while (sent < limit && MsSince(began) < 30000) {
        pollfd p{fd, POLLIN | POLLOUT, 0};
        if (poll(&p, 1, 1000) <= 0) continue;
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) break;
        const ssize_t n = send(fd, piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN) break;
        if (n > 0) sent += n;
    }
    reply = testsupport::ReadReply(fd, 5000);
    return sent;
}

// Headers past their cap, a body announced past the limit and a chunked
// body that grows past it are refused as soon as they show, without the
// rest being read or kept: a client that would send 1 GiB has its answer
// after a few MiB, and the server's memory stays where it was.
TEST(ShellLimits, HeadersAndBodiesOverTheirCapsAreRefusedAtOnce) {
    ShellSettings settings;
    settings.maxBody = 1 << 20;
    RunningShell running(Echo, settings);
    const long gib = 1L << 30;
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    struct Case {
        const char* name;
        std::string start;
        std::string piece;  // sent over and over after the start
        int status;
        long sentBelow;  // the reply came before this much was sent
        // clang-format off
    } cases[] = {
        {"endless header lines", "GET / HTTP/1.1\r\nHost: h\r\n", "X-More: " + std::string(100, 'h') + "\r\n",
         431, 16 << 20},
        {"one endless header", "GET / HTTP/1.1\r\nHost: h\r\nX-Long: ", std::string(1000, 'h'), 431, 16 << 20},
        {"a declared body of 1 GiB", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1073741824\r\n\r\n",
         std::string(0x10000, 'x'), 413, 32 << 20},
        {"a chunked body without end", "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n", chunk,
         413, 48 << 20},
    };
    // clang-format on
    const long before = testsupport::ResidentBytes();
    for (const Case& c : cases) {
        const int fd = ConnectFrom("127.0.0.2", "127.0.0.1", running.Port());
        ASSERT_GE(fd, 0);
        PeerReply reply;
        const long sent = SendUntilAnswered(fd, c.start, c.piece, gib, reply);
        close(fd);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.head;
        EXPECT_LT(sent, c.sentBelow) << c.name;
        EXPECT_LT(testsupport::ResidentBytes() - before, 50L << 20) << c.name;
    }
    // Under the caps the same requests are answered.
    const std::string headers = "X-Fill: " + std::string(8000, 'h') + "\r\n";
    EXPECT_EQ(Ask(running.Port(), "127.0.0.2", "GET /ok HTTP/1.1\r\nHost: h\r\n" + headers + "\r\n").status, 200);
    const PeerReply chunked =
        Ask(running.Port(), "127.0.0.2",
            "POST /c HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nbody\r\n0\r\n\r\n");
    EXPECT_EQ(chunked.status, 200);
    EXPECT_EQ(chunked.body, "/c body");
}

}  // namespace
