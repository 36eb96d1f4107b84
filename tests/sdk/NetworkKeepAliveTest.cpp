// A network login keeps one connection and one digest nonce for its calls,
// and its calls end by the shortest of their limits: the caller's time-out,
// the login's cap and the login's deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "DeviceNetSdk.h"
#include "Elapsed.h"
#include "ScriptedHttpServer.h"

namespace {

using testsupport::ReceivedRequest;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedReply;
using Clock = std::chrono::steady_clock;
using testsupport::MsSince;

const char* const kUser = "admin";
const char* const kPassword = "kept-s3cret";
const char* const kGetConfig = R"({"id":7,"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}})";
const long kMarginMs = 1500;

int Call(long handle, int timeoutMs) {
    char reply[4096];
    const int ok = SdkTransmitJson(handle, kGetConfig, static_cast<int>(std::strlen(kGetConfig)), reply, sizeof reply,
                                   nullptr, timeoutMs);
    return ok ? SDK_OK : SdkGetLastError();
}

// The value of `name` in a digest Authorization header.
std::string Field(const std::string& authorization, const std::string& name) {
    const std::size_t at = authorization.find(name + "=");
    if (at == std::string::npos) return "";
    std::size_t from = at + name.size() + 1;
    const bool quoted = from < authorization.size() && authorization[from] == '"';
    if (quoted) ++from;
    const std::size_t end = authorization.find(quoted ? "\"" : ",", from);
    return authorization.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

class KeptLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        server.RequireDigest(kUser, kPassword);
    }
    void TearDown() override {
        if (handle != 0) SdkLogout(handle);
        server.Stop();
    }

    long LogIn(const SdkNetworkOptions& options) {
        handle = SdkLoginNetworkWith("127.0.0.1", server.Port(), kUser, kPassword, &options);
        EXPECT_NE(handle, 0) << "error " << SdkGetLastError();
        return handle;
    }

    ScriptedHttpServer server;
    long handle = 0;
};

TEST_F(KeptLoginTest, CallsShareOneConnectionAndOneNonceWithOneExchangeEach) {
    ASSERT_NE(LogIn(SdkNetworkOptions{}), 0);
    const std::size_t atLogin = server.Requests().size();
    const int calls = 20;
    for (int i = 0; i < calls; ++i) ASSERT_EQ(Call(handle, 3000), SDK_OK) << "call " << i;

    const std::vector<ReceivedRequest> all = server.Requests();
    const std::vector<ReceivedRequest> after(all.begin() + static_cast<long>(atLogin), all.end());
    EXPECT_EQ(after.size(), static_cast<std::size_t>(calls));
    std::set<std::string> connections;
    for (const ReceivedRequest& request : all) connections.insert(request.connection);
    EXPECT_EQ(connections.size(), 1u);
    // The login's challenge answered once, then counted up on the same
    // nonce with the algorithm the device offered first.
    const std::string nonce = Field(all.back().authorization, "nonce");
    long previous = 0;
    for (const ReceivedRequest& request : after) {
        EXPECT_EQ(Field(request.authorization, "nonce"), nonce);
        EXPECT_EQ(Field(request.authorization, "algorithm"), "SHA-256");
        const long nc = std::strtol(Field(request.authorization, "nc").c_str(), nullptr, 16);
        EXPECT_GT(nc, previous);
        previous = nc;
    }
}

TEST_F(KeptLoginTest, ConnectionTheDeviceClosedIsOpenedAgainUnseen) {
    ASSERT_NE(LogIn(SdkNetworkOptions{}), 0);
    ScriptedReply closing;
    closing.echo = true;
    closing.closeConnection = true;
    server.Script("configManager.getConfig", closing);
    const std::size_t atLogin = server.Requests().size();
    EXPECT_EQ(Call(handle, 3000), SDK_OK);
    EXPECT_EQ(Call(handle, 3000), SDK_OK);

    const std::vector<ReceivedRequest> all = server.Requests();
    ASSERT_EQ(all.size(), atLogin + 2);
    EXPECT_NE(all[atLogin].connection, all[atLogin + 1].connection);
}

// Whichever limit is shortest ends a stalled call, and SdkGetLastTimeoutLimit
// names it with its whole length.
TEST_F(KeptLoginTest, TimedOutCallNamesTheLimitThatEndedIt) {
    const struct {
        const char* name;
        int timeoutMs;
        int capMs;
        int deadlineMs;
        int limit;
        int limitMs;
    } cases[] = {
        {"the call's own", 300, 0, 0, SDK_LIMIT_CALL, 300},
        {"the cap", 5000, 300, 0, SDK_LIMIT_CAP, 300},
        {"the call's, under the cap", 300, 2000, 0, SDK_LIMIT_CALL, 300},
        {"the deadline", 5000, 4000, 1200, SDK_LIMIT_DEADLINE, 1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SdkNetworkOptions options{};
        options.capTimeoutMs = c.capMs;
        options.deadlineMs = c.deadlineMs;
        const Clock::time_point loginStart = Clock::now();
        ASSERT_NE(LogIn(options), 0);
        ScriptedReply stall;
        stall.delayMs = 60000;
        server.Script("configManager.getConfig", stall);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(Call(handle, c.timeoutMs), SDK_ERR_TIMEOUT);
        const long ends = c.limit == SDK_LIMIT_DEADLINE ? MsSince(loginStart) : MsSince(start);
        EXPECT_GE(ends, c.limitMs - 50);
        EXPECT_LT(ends, c.limitMs + kMarginMs);
        int limitMs = -1;
        EXPECT_EQ(SdkGetLastTimeoutLimit(&limitMs), c.limit);
        EXPECT_EQ(limitMs, c.limitMs);
        SdkLogout(handle);
        handle = 0;
    }
}

TEST_F(KeptLoginTest, CallAfterTheDeadlineFailsAtOnceWithoutReachingTheDevice) {
    SdkNetworkOptions options{};
    options.deadlineMs = 400;
    ASSERT_NE(LogIn(options), 0);
    EXPECT_EQ(Call(handle, 3000), SDK_OK);
    ScriptedReply stall;
    stall.delayMs = 60000;
    server.Script("configManager.getConfig", stall);
    EXPECT_EQ(Call(handle, 3000), SDK_ERR_TIMEOUT);
    const std::size_t seen = server.Requests().size();
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(Call(handle, 3000), SDK_ERR_TIMEOUT);
    EXPECT_LT(MsSince(start), 100);
    EXPECT_EQ(SdkGetLastTimeoutLimit(nullptr), SDK_LIMIT_DEADLINE);
    EXPECT_EQ(server.Requests().size(), seen);
    // A failure that is no time-out names no limit.
    EXPECT_EQ(SdkLogout(handle), 1);
    EXPECT_EQ(Call(handle, 3000), SDK_ERR_INVALID_HANDLE);
    EXPECT_EQ(SdkGetLastTimeoutLimit(nullptr), SDK_LIMIT_NONE);
    handle = 0;
}

}  // namespace
