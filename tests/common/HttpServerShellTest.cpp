// The shared HTTP server shell on a free loopback port: which replies the
// tool's refusal hook sees, that none of the shell's own marks reaches the
// wire, and that a held answer ends when the server stops.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "Elapsed.h"
#include "common/HttpServerShell.h"

namespace {

using kxcommon::HttpServerShell;
using kxcommon::ShellReply;
using kxcommon::ShellRequest;

// A shell serving `answer` on a thread of its own until destroyed.
class RunningShell {
public:
    RunningShell(HttpServerShell::Answer answer, kxcommon::ShellSettings settings = {})
        : m_shell(settings, std::move(answer), [this](const ShellRequest& request, ShellReply& reply) {
              ++m_refused;
              reply.body = "refused " + request.path + " with " + std::to_string(reply.status);
          }) {
        m_port = m_shell.Bind();
        m_thread = std::thread([this] { m_shell.Run(); });
        for (int i = 0; i < 500 && !m_shell.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(m_shell.Running());
    }
    ~RunningShell() {
        m_shell.Stop();
        m_thread.join();
    }

    HttpServerShell& Shell() { return m_shell; }
    int Port() const { return m_port; }
    int Refused() const { return m_refused; }

private:
    std::atomic<int> m_refused{0};
    HttpServerShell m_shell;
    int m_port = 0;
    std::thread m_thread;
};

ShellReply Reply(int status, const std::string& body) {
    ShellReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers = {{"X-Answer", "1"}};
    return reply;
}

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

}  // namespace
