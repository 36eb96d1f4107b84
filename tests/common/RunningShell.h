// A shell serving an answer function on a free loopback port, on a thread
// of its own, until destroyed; its refusal hook counts and names refusals.
#ifndef TESTS_COMMON_RUNNINGSHELL_H
#define TESTS_COMMON_RUNNINGSHELL_H

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/HttpServerShell.h"

namespace kxtest {

class RunningShell {
public:
    explicit RunningShell(kxcommon::HttpServerShell::Answer answer, kxcommon::ShellSettings settings = {})
        : m_shell(settings, std::move(answer),
                  [this](const kxcommon::ShellRequest& request, kxcommon::ShellReply& reply) {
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
    RunningShell(const RunningShell&) = delete;
    RunningShell& operator=(const RunningShell&) = delete;

    kxcommon::HttpServerShell& Shell() { return m_shell; }
    int Port() const { return m_port; }
    int Refused() const { return m_refused; }

private:
    std::atomic<int> m_refused{0};
    kxcommon::HttpServerShell m_shell;
    int m_port = 0;
    std::thread m_thread;
};

inline kxcommon::ShellReply Reply(int status, const std::string& body) {
    kxcommon::ShellReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers = {{"X-Answer", "1"}};
    return reply;
}

}  // namespace kxtest

#endif
