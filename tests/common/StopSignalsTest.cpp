// The stop signals: the first one runs the stop, and watching ends without
// waiting on a poll.
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "common/StopSignals.h"

namespace {

// Waits, boundedly, until `stops` is over 0.
void AwaitStop(const std::atomic<int>& stops) {
    for (int i = 0; i < 5000 && stops.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(StopSignals, TheFirstSignalRunsTheStopOnce) {
    std::atomic<int> stops{0};
    kxcommon::StopSignals signals;
    signals.Watch([&stops] { ++stops; });
    kill(getpid(), SIGTERM);
    AwaitStop(stops);
    kill(getpid(), SIGINT);
    signals.StopWatching();
    EXPECT_EQ(stops.load(), 1);
}

// A server ends once its stop has run and the watching is over: twenty such
// ends in a row take far less than a second when none waits on a poll.
TEST(StopSignals, WatchingEndsAtOnceAfterTheStop) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        std::atomic<int> stops{0};
        kxcommon::StopSignals signals;
        signals.Watch([&stops] { ++stops; });
        kill(getpid(), SIGTERM);
        AwaitStop(stops);
        ASSERT_EQ(stops.load(), 1);
        signals.StopWatching();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
