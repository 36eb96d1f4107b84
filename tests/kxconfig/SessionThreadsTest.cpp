// Sessions committing at once on several threads, each on its own login,
// under the tool's standard-output guard: each commit reports its own
// device's error code, and what the library prints never reaches the tool's
// output.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "output/JsonPrinter.h"
#include "KxconfigRun.h"
#include "platform/Platform.h"
#include "ProcessRun.h"
#include "session/Session.h"
#include "SimLogin.h"
#include "platform/StdoutGuard.h"

namespace {

using namespace kxconfig;

// Points the process's standard output at a file, as a shell would when it
// starts the tool, and back when destroyed. The file is new: appending to
// it writes it from the start.
class StdoutToFile {
public:
    explicit StdoutToFile(const std::string& path) {
        using namespace platform;
        std::fflush(stdout);
        m_saved = Duplicate(kStandardOutput);
        const int file = OpenForAppend(path);
        if (m_saved < 0 || file < 0 || !Redirect(file, kStandardOutput)) throw std::runtime_error("cannot redirect");
        Close(file);
    }
    ~StdoutToFile() {
        std::fflush(stdout);
        platform::Redirect(m_saved, platform::kStandardOutput);
        platform::Close(m_saved);
    }

private:
    int m_saved = -1;
};

// Lets the threads start their commits together, waiting a bounded time.
class StartLine {
public:
    explicit StartLine(int threads) : m_waiting(threads) {}
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (--m_waiting == 0) m_all.notify_all();
        m_all.wait_for(lock, std::chrono::seconds(10), [this] { return m_waiting <= 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_all;
    int m_waiting;
};

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

struct Thread {
    int code;                           // the code its device refuses commits with
    std::vector<CommitResult> results;  // one per round
    std::string failure;                // what went wrong outside the commits
};

TEST(SessionThreads, EachCommitCarriesItsOwnCodeAndNoPrintReachesTheOutput) {
    constexpr int kRounds = 25;
    kxtest::TempDir dir;
    kxtest::SimLogin logins[2];
    Thread threads[2] = {{1901, {}, ""}, {1902, {}, ""}};
    for (int i = 0; i < 2; ++i) logins[i].FailCommits(threads[i].code, -1);
    {
        StdoutToFile started(dir.Path("out"));
        StdoutGuard guard(dir.Path("sink"));
        StartLine start(2);
        auto commit = [&](int i) {
            try {
                Session session(logins[i].Handle(), StreamArgs());
                session.Set(*FindItem("BitRate"), "2048", false);
                start.Wait();
                for (int round = 0; round < kRounds; ++round) threads[i].results.push_back(session.Commit(false));
            } catch (const std::exception& error) {
                threads[i].failure = error.what();
            }
        };
        std::thread first(commit, 0);
        std::thread second(commit, 1);
        first.join();
        second.join();
        JsonPrinter printer(guard.Out(), std::cerr);
        for (const Thread& thread : threads) printer.Commit({thread.results.at(0)});
        printer.End("", 0);
    }

    std::ostringstream expected;
    JsonPrinter printer(expected, std::cerr);
    for (const Thread& thread : threads) {
        EXPECT_EQ("", thread.failure);
        ASSERT_EQ(static_cast<std::size_t>(kRounds), thread.results.size());
        for (const CommitResult& result : thread.results) {
            EXPECT_FALSE(result.accepted);
            EXPECT_EQ(thread.code, result.errorCode);
        }
        printer.Commit({thread.results[0]});
    }
    printer.End("", 0);
    // The tool's output is its document of two commits alone; the library printed
    // every refused commit's code, into the sink.
    EXPECT_EQ(expected.str(), kxtest::TextOutput(kxtest::ReadFile(dir.Path("out"))));
    const std::string sink = kxtest::ReadFile(dir.Path("sink"));
    EXPECT_EQ(static_cast<std::size_t>(kRounds), Occurrences(sink, "1901")) << sink;
    EXPECT_EQ(static_cast<std::size_t>(kRounds), Occurrences(sink, "1902")) << sink;
    EXPECT_EQ(2u * kRounds * 4, sink.size()) << sink;
}

}  // namespace
