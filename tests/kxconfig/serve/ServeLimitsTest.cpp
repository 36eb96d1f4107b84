// The page's server among slow peers: connections that never finish a
// request do not keep the page from another client.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Elapsed.h"
#include "LoopbackPeers.h"
#include "ServedApi.h"

namespace {

TEST(ServeLimits, FortySlowConnectionsLeaveThePageToOthers) {
    kxtest::ServedApi served;
    testsupport::SlowPeers tricklers("127.0.0.1", served.Port(), 20, true);
    testsupport::SlowPeers silent("127.0.0.1", served.Port(), 20, false);
    ASSERT_EQ(tricklers.Connected() + silent.Connected(), 40);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (const char* path : {"/", "/page.js", "/api/items"}) {
        const auto start = std::chrono::steady_clock::now();
        const kxtest::Answer answer = served.Get(path);
        EXPECT_EQ(answer.status, 200) << path;
        EXPECT_LT(testsupport::MsSince(start), 1000) << path;
    }
}

}  // namespace
