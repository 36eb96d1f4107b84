// Network logins of the stand-in SDK against a scripted HTTP device on
// 127.0.0.1: replies, every failure with its own code, time-outs that hold
// against devices that stall or trickle, digest credentials and calls on
// several logins at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "DeviceNetSdk.h"
#include "ScriptedHttpServer.h"
#include "Elapsed.h"

namespace {

using testsupport::ReceivedRequest;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedReply;
using Shape = testsupport::ScriptedReply::Shape;
using Clock = std::chrono::steady_clock;
using testsupport::MsSince;

const char* const kUser = "admin";
const char* const kPassword = "s3cret-pass";
const char* const kGetConfig = R"({"id":7,"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}})";
// How late past its time-out a call may return: scheduling on a loaded
// machine, never the device.
const long kMarginMs = 1500;

struct CallResult {
    int ok = 0;
    int error = SDK_OK;
    std::string reply;
    long elapsedMs = 0;
};

ScriptedReply Body(const std::string& body, int status = 200) {
    ScriptedReply reply;
    reply.body = body;
    reply.status = status;
    return reply;
}

ScriptedReply Shaped(Shape shape, const std::string& body) {
    ScriptedReply reply = Body(body);
    reply.shape = shape;
    return reply;
}

ScriptedReply Delayed(int delayMs) {
    ScriptedReply reply = Body(R"({"id":7,"result":true})");
    reply.delayMs = delayMs;
    return reply;
}

// A free port with nothing listening on it.
int ClosedPort() {
    ScriptedHttpServer server;
    EXPECT_TRUE(server.Start());
    const int port = server.Port();
    server.Stop();
    return port;
}

class NetworkLoginTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }

    void TearDown() override {
        for (long handle : handles) SdkLogout(handle);
        server.Stop();
    }

    long Login(int capTimeoutMs = 0, const char* password = kPassword) {
        const long handle = SdkLoginNetwork("127.0.0.1", server.Port(), kUser, password, capTimeoutMs);
        if (handle != 0) handles.push_back(handle);
        return handle;
    }

    // A login that must succeed.
    long LoggedIn(int capTimeoutMs = 0) {
        const long handle = Login(capTimeoutMs);
        EXPECT_NE(handle, 0) << "error " << SdkGetLastError();
        return handle;
    }

    static CallResult Call(long handle, const std::string& request, int timeoutMs, int replySize = 4096) {
        std::vector<char> buffer(static_cast<std::size_t>(replySize), '\0');
        CallResult result;
        const Clock::time_point start = Clock::now();
        result.ok = SdkTransmitJson(handle, request.c_str(), static_cast<int>(request.size()), buffer.data(), replySize,
                                    nullptr, timeoutMs);
        result.elapsedMs = MsSince(start);
        result.error = result.ok ? SDK_OK : SdkGetLastError();
        if (result.ok) result.reply = buffer.data();
        return result;
    }

    // The requests of one method that reached the server.
    std::vector<ReceivedRequest> Received(const std::string& method) const {
        std::vector<ReceivedRequest> found;
        for (const ReceivedRequest& request : server.Requests()) {
            if (request.method == method) found.push_back(request);
        }
        return found;
    }

    ScriptedHttpServer server;
    std::vector<long> handles;
};

TEST_F(NetworkLoginTest, CallPostsTheRequestAndReturnsTheDeviceReply) {
    const long handle = LoggedIn();
    const std::string body = R"({"id":7,"params":{"table":[{"MainFormat":[]}]},"result":true})";
    server.Script("configManager.getConfig", Body(body));

    const CallResult result = Call(handle, kGetConfig, 3000);
    ASSERT_EQ(result.ok, 1) << "error " << result.error;
    EXPECT_EQ(result.reply, body);

    const std::vector<ReceivedRequest> received = Received("configManager.getConfig");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].path, "/jsonrpc");
    EXPECT_EQ(received[0].body, kGetConfig);
    EXPECT_EQ(received[0].contentType, "application/json");
    EXPECT_EQ(received[0].requestTimeout, "3000");

    EXPECT_EQ(SdkLogout(handle), 1);
    handles.clear();
    EXPECT_EQ(Call(handle, kGetConfig, 3000).error, SDK_ERR_INVALID_HANDLE);
}

// Each method is asked once a login: later questions are answered from the
// device's first answer, which the device's own change does not reach.
TEST_F(NetworkLoginTest, SupportQueryAsksOnceForEachMethodAndReadsTheAnswer) {
    const long handle = LoggedIn();
    const struct {
        const char* method;
        bool answer;
    } cases[] = {{"encode.getConfigCaps", true}, {"configManager.getConfigCaps", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        server.Script("system.listMethod", Body(std::string(R"({"id":1,"params":{"supported":)") +
                                                (c.answer ? "true" : "false") + R"(},"result":true})"));
        const std::size_t before = Received("system.listMethod").size();
        for (int i = 0; i < 3; ++i) {
            int supported = -1;
            ASSERT_EQ(SdkIsMethodSupported(handle, c.method, &supported, 3000), 1) << "error " << SdkGetLastError();
            EXPECT_EQ(supported, c.answer ? 1 : 0);
        }
        const std::vector<ReceivedRequest> received = Received("system.listMethod");
        ASSERT_EQ(received.size(), before + 1);
        EXPECT_EQ(received.back().body,
                  std::string(R"({"method":"system.listMethod","params":{"name":")") + c.method + R"("}})");
    }
}

TEST_F(NetworkLoginTest, SupportQueryWithoutAnAnswerIsADeviceError) {
    const long handle = LoggedIn();
    for (const char* body : {"not json", R"({"id":1,"result":true})", R"({"id":1,"params":{"supported":"yes"}})",
                             R"({"id":1,"result":false,"error":{"code":404,"message":"unknown method"}})"}) {
        SCOPED_TRACE(body);
        server.Script("system.listMethod", Body(body));
        int supported = -1;
        EXPECT_EQ(SdkIsMethodSupported(handle, "encode.getConfigCaps", &supported, 3000), 0);
        EXPECT_EQ(SdkGetLastError(), SDK_ERR_DEVICE_ERROR);
        EXPECT_EQ(supported, -1);
    }
    // None of the failed answers stays: the next question is asked again.
    const std::size_t before = Received("system.listMethod").size();
    int supported = -1;
    EXPECT_EQ(SdkIsMethodSupported(handle, "encode.getConfigCaps", &supported, 3000), 1);
    EXPECT_EQ(supported, 1);
    EXPECT_EQ(Received("system.listMethod").size(), before + 1);
}

// Each way a device can answer a call, and what the caller gets.
TEST_F(NetworkLoginTest, EachReplyMapsToItsOwnCode) {
    const std::string errorReply = R"({"id":7,"result":false,"error":{"code":405,"message":"no such channel"}})";
    const struct {
        const char* name;
        ScriptedReply reply;
        int error;  // SDK_OK: the body comes back as it is
        // clang-format off
    } cases[] = {
        {"error reply", Body(errorReply), SDK_ERR_DEVICE_ERROR},
        {"scripted error code", Body(R"({"id":7,"result":false,"error":{"code":1234,"message":"x"}})"),
         SDK_ERR_DEVICE_ERROR},
        {"result false without an error object", Body(R"({"id":7,"result":false,"error":"text"})"), SDK_OK},
        {"text that is not JSON", Body("<<garbage \x01\x02>>"), SDK_OK},
        {"401", Body("unauthorized", 401), SDK_ERR_LOGIN_REFUSED},
        {"404", Body("not found", 404), SDK_ERR_HTTP_STATUS},
        {"413", Body(errorReply, 413), SDK_ERR_HTTP_STATUS},
        {"body shorter than its Content-Length", Shaped(Shape::ShortOfLength, R"({"id":7,"result":true})"),
         SDK_ERR_CONNECTION_LOST},
        {"connection closed mid-reply", Shaped(Shape::CutMidChunks, std::string(4000, 'x')),
         SDK_ERR_CONNECTION_LOST},
        {"stall past the time-out", Delayed(1500), SDK_ERR_TIMEOUT},
    };
    // clang-format on
    const long handle = LoggedIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Script("configManager.getConfig", c.reply);
        const CallResult result = Call(handle, kGetConfig, 300);
        EXPECT_EQ(result.error, c.error);
        if (c.error == SDK_OK) {
            EXPECT_EQ(result.reply, c.reply.body);
        }
        // A status says what it was: its line is the error's detail.
        char detail[128] = "";
        SdkGetLastErrorDetail(detail, sizeof detail);
        if (c.error == SDK_ERR_HTTP_STATUS) {
            EXPECT_EQ(std::string(detail).rfind(std::string("HTTP/1.1 ") + c.name, 0), 0u) << detail;
        }
        EXPECT_LT(result.elapsedMs, 300 + kMarginMs);
    }
}

// A device that never answers, or keeps every single read short of the
// read time-out while never finishing, still ends the call on time.
TEST_F(NetworkLoginTest, StalledOrTricklingDeviceFailsWithinTheTimeout) {
    ScriptedReply trickle = Shaped(Shape::Trickle, std::string(100, ' '));
    trickle.trickleMs = 40;
    const struct {
        const char* name;
        ScriptedReply reply;
    } cases[] = {{"never answers", Delayed(60000)}, {"trickles", trickle}};
    const long handle = LoggedIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Script("configManager.getConfig", c.reply);
        const CallResult result = Call(handle, kGetConfig, 400);
        EXPECT_EQ(result.error, SDK_ERR_TIMEOUT);
        EXPECT_GE(result.elapsedMs, 350);
        EXPECT_LT(result.elapsedMs, 400 + kMarginMs);
    }
    // The login still works once the device answers again.
    EXPECT_EQ(Call(handle, kGetConfig, 3000).error, SDK_OK);
}

// Calls on one login take turns; the wait for a turn counts against the
// waiting call's own time-out.
TEST_F(NetworkLoginTest, CallWaitingForItsTurnOnTheSameLoginKeepsItsTimeout) {
    const long handle = LoggedIn();
    server.Script("configManager.getConfig", Delayed(60000));
    CallResult first;
    std::thread stalled([&] { first = Call(handle, kGetConfig, 1500); });
    for (int i = 0; i < 500 && Received("configManager.getConfig").empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const CallResult second = Call(handle, kGetConfig, 300);
    stalled.join();
    EXPECT_EQ(first.error, SDK_ERR_TIMEOUT);
    EXPECT_EQ(second.error, SDK_ERR_TIMEOUT);
    EXPECT_LT(second.elapsedMs, 300 + kMarginMs);
    EXPECT_EQ(Received("configManager.getConfig").size(), 1u);
}

TEST_F(NetworkLoginTest, LoginCapShortensALongerCallerTimeout) {
    const long handle = LoggedIn(300);
    server.Script("configManager.getConfig", Delayed(60000));
    const CallResult result = Call(handle, kGetConfig, 20000);
    EXPECT_EQ(result.error, SDK_ERR_TIMEOUT);
    EXPECT_LT(result.elapsedMs, 300 + kMarginMs);
    const std::vector<ReceivedRequest> received = Received("configManager.getConfig");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].requestTimeout, "300");

    // A shorter caller time-out stays as it is.
    EXPECT_EQ(Call(handle, kGetConfig, 200).error, SDK_OK);
    EXPECT_EQ(Received("configManager.getConfig").back().requestTimeout, "200");
}

TEST_F(NetworkLoginTest, ReplyLargerThanTheBufferIsRefusedWithoutWritingPastIt) {
    const long handle = LoggedIn();
    const int replySize = 64;
    const struct {
        std::size_t bodySize;
        int error;
    } cases[] = {{63, SDK_OK}, {64, SDK_ERR_REPLY_TOO_LARGE}, {8u << 20, SDK_ERR_REPLY_TOO_LARGE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bodySize);
        server.Script("configManager.getConfig", Body(std::string(c.bodySize, 'r')));
        std::vector<char> buffer(replySize + 64, '#');
        const int ok = SdkTransmitJson(handle, kGetConfig, static_cast<int>(std::strlen(kGetConfig)), buffer.data(),
                                       replySize, nullptr, 5000);
        EXPECT_EQ(ok ? SDK_OK : SdkGetLastError(), c.error);
        // Nothing past replySize is touched, and a refused reply leaves the
        // buffer as it was.
        const std::size_t untouchedFrom = c.error == SDK_OK ? static_cast<std::size_t>(replySize) : 0;
        EXPECT_EQ(std::string(buffer.begin() + static_cast<long>(untouchedFrom), buffer.end()),
                  std::string(buffer.size() - untouchedFrom, '#'));
        if (c.error == SDK_OK) {
            EXPECT_EQ(std::string(buffer.data()), std::string(c.bodySize, 'r'));
        }
    }
}

TEST_F(NetworkLoginTest, ClosedPortIsConnectionRefused) {
    const int port = ClosedPort();
    EXPECT_EQ(SdkLoginNetwork("127.0.0.1", port, kUser, kPassword, 2000), 0);
    EXPECT_EQ(SdkGetLastError(), SDK_ERR_CONNECTION_REFUSED);

    // A device that goes away after the login.
    const long handle = LoggedIn();
    server.Stop();
    EXPECT_EQ(Call(handle, kGetConfig, 2000).error, SDK_ERR_CONNECTION_REFUSED);
}

// The login's own support query decides the login.
TEST_F(NetworkLoginTest, LoginFailsWithTheReasonOfItsCheck) {
    const struct {
        const char* name;
        ScriptedReply reply;
        int cap;
        int error;
        // clang-format off
    } cases[] = {
        {"error reply", Body(R"({"id":1,"result":false,"error":{"code":403,"message":"refused"}})"), 0,
         SDK_ERR_DEVICE_ERROR},
        {"401", Body("unauthorized", 401), 0, SDK_ERR_LOGIN_REFUSED},
        {"stall past the cap", Delayed(60000), 300, SDK_ERR_TIMEOUT},
        {"connection closed mid-reply", Shaped(Shape::CutMidChunks, std::string(4000, 'x')), 0,
         SDK_ERR_CONNECTION_LOST},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Script("system.listMethod", c.reply);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(Login(c.cap), 0);
        EXPECT_EQ(SdkGetLastError(), c.error);
        EXPECT_LT(MsSince(start), (c.cap > 0 ? c.cap : 5000) + kMarginMs);
    }
    EXPECT_EQ(SdkLoginNetwork("", server.Port(), kUser, kPassword, 0), 0);
    EXPECT_EQ(SdkGetLastError(), SDK_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(SdkLoginNetwork("127.0.0.1", 0, kUser, kPassword, 0), 0);
    EXPECT_EQ(SdkGetLastError(), SDK_ERR_INVALID_ARGUMENT);
}

TEST_F(NetworkLoginTest, DigestCredentialsAreAnsweredAndAWrongPasswordIsRefused) {
    server.RequireDigest(kUser, kPassword);
    EXPECT_EQ(Login(0, "wrong-password"), 0);
    EXPECT_EQ(SdkGetLastError(), SDK_ERR_LOGIN_REFUSED);
    EXPECT_EQ(Login(0, ""), 0);
    EXPECT_EQ(SdkGetLastError(), SDK_ERR_LOGIN_REFUSED);

    const long handle = LoggedIn();
    const CallResult result = Call(handle, kGetConfig, 3000);
    ASSERT_EQ(result.error, SDK_OK);
    EXPECT_EQ(result.reply, kGetConfig);

    const std::vector<ReceivedRequest> received = Received("configManager.getConfig");
    ASSERT_FALSE(received.empty());
    const std::string& authorization = received.back().authorization;
    EXPECT_EQ(authorization.rfind("Digest ", 0), 0u) << authorization;
    EXPECT_NE(authorization.find("username=\"admin\""), std::string::npos) << authorization;
    // The first algorithm the device offers.
    EXPECT_NE(authorization.find("algorithm=SHA-256"), std::string::npos) << authorization;
    // The password itself never goes over the wire.
    for (const ReceivedRequest& request : server.Requests()) {
        EXPECT_EQ((request.authorization + request.body).find(kPassword), std::string::npos);
    }
}

// Each thread's call runs on its own login while the others are in the
// device too, and each gets its own reply.
TEST_F(NetworkLoginTest, CallsOnEightLoginsRunAtOnce) {
    const int count = 8;
    std::vector<long> logins;
    for (int i = 0; i < count; ++i) logins.push_back(LoggedIn());
    ASSERT_EQ(handles.size(), static_cast<std::size_t>(count));

    ScriptedReply echoTogether;
    echoTogether.echo = true;
    echoTogether.waitForPeers = count;
    server.Script("configManager.getConfig", echoTogether, -1);

    std::vector<CallResult> results(count);
    std::vector<std::string> requests(count);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        requests[i] = R"({"id":)" + std::to_string(100 + i) +
                      R"(,"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}})";
        threads.emplace_back([&, i] { results[i] = Call(logins[i], requests[i], 8000); });
    }
    for (std::thread& thread : threads) thread.join();

    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i].error, SDK_OK);
        EXPECT_EQ(results[i].reply, requests[i]);
    }
    EXPECT_EQ(server.MaxInFlight(), count);
}

}  // namespace
