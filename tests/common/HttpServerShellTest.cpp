// The shared HTTP server shell on a free loopback port: which replies the
// tool's refusal hook sees, that none of the shell's own marks reaches the
// wire, that held answers end when the server stops and held replies take
// no worker, the request as sent, TCP_NODELAY, TLS and IPv6.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <cstdlib>
#include <vector>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "Elapsed.h"
#include "LoopbackPeers.h"
#include "TestFiles.h"
#include "RunningShell.h"
#include "common/HttpServerShell.h"

namespace {

using kxcommon::HttpServerShell;
using kxcommon::ShellReply;
using kxcommon::ShellRequest;
using kxtest::Reply;
using kxtest::RunningShell;

TEST(HttpServerShell, TheRefusalHookSeesTheShellsRefusalsAndNotTheAnswers) {
    kxcommon::ShellSettings settings;
    settings.maxBody = 100;
    RunningShell running(
        [](const ShellRequest& request) {
            if (request.path == "/empty-error") return Reply(404, "");
            return Reply(request.path == "/error" ? 409 : 200,
                         "answered " + request.method + " " + request.Header("x-case") + " " + request.body);
        },
        settings);
    httplib::Client client("127.0.0.1", running.Port());
    client.set_read_timeout(5);
    struct Case {
        std::string path;
        std::string body;  // "" sends a GET
        int status;
        std::string text;
        bool answered;  // by the answer function, with its header
        // clang-format off
    } cases[] = {
        {"/ok", "", 200, "answered GET Mixed ", true},
        {"/ok", "small", 200, "answered POST Mixed small", true},
        {"/error", "", 409, "answered GET Mixed ", true},
        // An error of the answer's own with no body stays as it is.
        {"/empty-error", "", 404, "", true},
        {"/large", std::string(101, 'x'), 413, "refused /large with 413", false},
    };
    // clang-format on
    int refusals = 0;
    for (const Case& c : cases) {
        const httplib::Headers headers = {{"X-Case", "Mixed"}};
        const httplib::Result result = c.body.empty() ? client.Get(c.path.c_str(), headers)
                                                      : client.Post(c.path.c_str(), headers, c.body, "text/plain");
        ASSERT_TRUE(result) << c.path;
        EXPECT_EQ(result->status, c.status) << c.path;
        EXPECT_EQ(result->body, c.text) << c.path;
        EXPECT_EQ(result->has_header("X-Answer"), c.answered) << c.path;
        for (const auto& header : result->headers) {
            EXPECT_EQ(header.first.find("Kxcommon"), std::string::npos) << c.path << ": " << header.first;
        }
        if (!c.answered) ++refusals;
        EXPECT_EQ(running.Refused(), refusals) << c.path;
    }
}

TEST(HttpServerShell, AHeldAnswerEndsWhenTheServerStops) {
    std::atomic<bool> holding{false};
    std::atomic<long> heldMs{-1};
    HttpServerShell* shell = nullptr;
    auto running = std::make_unique<RunningShell>([&holding, &heldMs, &shell](const ShellRequest&) {
        const auto start = std::chrono::steady_clock::now();
        holding = true;
        shell->Pause(20000);
        heldMs = testsupport::MsSince(start);
        return Reply(200, "late");
    });
    shell = &running->Shell();
    std::thread client([port = running->Port()] {
        httplib::Client held("127.0.0.1", port);
        held.set_read_timeout(30);
        held.Get("/");
    });
    // Once the answer is held, the stop ends it long before its 20 s.
    for (int i = 0; i < 500 && !holding; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(holding);
    const auto start = std::chrono::steady_clock::now();
    running.reset();
    EXPECT_LT(testsupport::MsSince(start), 10000);
    client.join();
    EXPECT_GE(heldMs, 0);
    EXPECT_LT(heldMs, 10000);
}

// Replies held by the shell wait on its timers, not on its workers: with
// one worker, four replies held for 3 s leave a fifth request answered at
// once, and each held one still comes, after its time.
TEST(HttpServerShell, HeldRepliesLeaveTheWorkersFree) {
    kxcommon::ShellSettings settings;
    settings.threads = 1;
    RunningShell running(
        [](const ShellRequest& request) {
            ShellReply reply = Reply(200, request.path);
            if (request.path == "/held") reply.holdMs = 3000;
            return reply;
        },
        settings);
    std::atomic<int> heldLate{0};
    std::vector<std::thread> held;
    for (int i = 0; i < 4; ++i) {
        held.emplace_back([&heldLate, port = running.Port()] {
            const auto start = std::chrono::steady_clock::now();
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(10);
            const httplib::Result result = client.Get("/held");
            if (result && result->body == "/held" && testsupport::MsSince(start) >= 2900) ++heldLate;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    httplib::Client quick("127.0.0.1", running.Port());
    const auto start = std::chrono::steady_clock::now();
    const httplib::Result answer = quick.Get("/quick");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "/quick");
    EXPECT_LT(testsupport::MsSince(start), 1000);
    for (std::thread& thread : held) thread.join();
    EXPECT_EQ(heldLate, 4);
}

// A stop releases held replies at once.
TEST(HttpServerShell, AHeldReplyEndsWhenTheServerStops) {
    std::atomic<bool> answered{false};
    auto running = std::make_unique<RunningShell>([&answered](const ShellRequest&) {
        ShellReply reply = Reply(200, "late");
        reply.holdMs = 20000;
        answered = true;
        return reply;
    });
    std::thread client([port = running->Port()] {
        httplib::Client held("127.0.0.1", port);
        held.set_read_timeout(30);
        held.Get("/");
    });
    for (int i = 0; i < 500 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(answered);
    const auto start = std::chrono::steady_clock::now();
    running.reset();
    client.join();
    EXPECT_LT(testsupport::MsSince(start), 5000);
}

// The target reaches the answer as the client wrote it, escapes and query
// included; the path is the part before the query.
TEST(HttpServerShell, TheRequestComesAsSent) {
    RunningShell running([](const ShellRequest& request) {
        return Reply(200, request.method + "|" + request.target + "|" + request.path + "|" + request.remoteAddr + "|" +
                              request.Header("x-two") + "|" + request.body);
    });
    const int fd = testsupport::ConnectFrom("127.0.0.5", "127.0.0.1", running.Port());
    ASSERT_GE(fd, 0);
    testsupport::PeerReply reply;
    ASSERT_TRUE(testsupport::Exchange(fd,
                                      "PUT /a%20b/c?x=1&y=%2F HTTP/1.1\r\nHost: h\r\nX-Two: first\r\nX-Two: second\r\n"
                                      "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
                                      reply));
    close(fd);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "PUT|/a%20b/c?x=1&y=%2F|/a%20b/c|127.0.0.5|first|abcde");
}

// The server's end of this process's connection to `port` from `localPort`.
int ServerSocketOf(int port, int localPort) {
    DIR* fds = opendir("/proc/self/fd");
    int found = -1;
    while (fds != nullptr && found < 0) {
        const dirent* entry = readdir(fds);
        if (entry == nullptr) break;
        const int fd = std::atoi(entry->d_name);
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localLength = sizeof(local);
        socklen_t peerLength = sizeof(peer);
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 || local.sin_family != AF_INET)
            continue;
        if (ntohs(local.sin_port) == port && ntohs(peer.sin_port) == localPort) found = fd;
    }
    if (fds != nullptr) closedir(fds);
    return found;
}

TEST(HttpServerShell, AcceptedSocketsSendWithoutDelay) {
    RunningShell running([](const ShellRequest&) { return Reply(200, "ok"); });
    const int fd = testsupport::ConnectFrom("", "127.0.0.1", running.Port());
    ASSERT_GE(fd, 0);
    testsupport::PeerReply reply;
    ASSERT_TRUE(testsupport::Exchange(fd, "GET / HTTP/1.1\r\nHost: h\r\n\r\n", reply));
    EXPECT_EQ(reply.status, 200);
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length), 0);
    const int server = ServerSocketOf(running.Port(), ntohs(local.sin_port));
    ASSERT_GE(server, 0);
    int noDelay = 0;
    length = sizeof(noDelay);
    ASSERT_EQ(getsockopt(server, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
    EXPECT_NE(noDelay, 0);
    close(fd);
}

TEST(HttpServerShell, ServesOnIpv6Loopback) {
    kxcommon::ShellSettings settings;
    settings.address = "::1";
    RunningShell running([](const ShellRequest& request) { return Reply(200, request.remoteAddr); }, settings);
    const int fd = testsupport::ConnectFrom("", "::1", running.Port());
    ASSERT_GE(fd, 0) << "no IPv6 loopback here";
    testsupport::PeerReply reply;
    ASSERT_TRUE(testsupport::Exchange(fd, "GET / HTTP/1.1\r\nHost: [::1]\r\n\r\n", reply));
    close(fd);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "::1");
}

// A certificate made for the test, and its key.
struct TestCertificate {
    testsupport::TempDir dir;
    std::string cert = dir.Path("cert.pem");
    std::string key = dir.Path("key.pem");
    bool made = false;
    TestCertificate() {
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " +
                                    key + " -out " + cert + " > /dev/null 2>&1";
        made = std::system(command.c_str()) == 0;
    }
};

TEST(HttpServerShell, ServesHttpsWithTheGivenFilesAndRefusesUnusableOnes) {
    TestCertificate certificate;
    if (!certificate.made) GTEST_SKIP() << "openssl cannot make a certificate here";
    kxcommon::ShellSettings settings;
    settings.tlsCert = certificate.cert;
    settings.tlsKey = certificate.key;
    settings.maxBody = 100;
    {
        RunningShell running([](const ShellRequest& request) { return Reply(200, "secure " + request.body); },
                             settings);
        httplib::SSLClient client("127.0.0.1", running.Port());
        client.enable_server_certificate_verification(false);
        client.set_read_timeout(5);
        const httplib::Result answer = client.Post("/", "hello", "text/plain");
        ASSERT_TRUE(answer) << httplib::to_string(answer.error());
        EXPECT_EQ(answer->body, "secure hello");
        const httplib::Result large = client.Post("/", std::string(101, 'x'), "text/plain");
        ASSERT_TRUE(large);
        EXPECT_EQ(large->status, 413);
        httplib::Client plain("127.0.0.1", running.Port());
        plain.set_read_timeout(5);
        const httplib::Result refused = plain.Get("/");
        EXPECT_TRUE(!refused || refused->status != 200);
    }
    testsupport::WriteFile(certificate.dir.Path("not-a-key.pem"), "-----BEGIN PRIVATE KEY-----\nAAAA\n");
    struct Case {
        std::string cert;
        std::string key;
    } unusable[] = {{certificate.cert, certificate.dir.Path("not-a-key.pem")},
                    {certificate.dir.Path("missing.pem"), certificate.key},
                    {certificate.key, certificate.cert}};
    for (const Case& c : unusable) {
        settings.tlsCert = c.cert;
        settings.tlsKey = c.key;
        EXPECT_THROW(HttpServerShell(
                         settings, [](const ShellRequest&) { return ShellReply(); }, nullptr),
                     std::runtime_error)
            << c.cert << " " << c.key;
    }
}

}  // namespace
