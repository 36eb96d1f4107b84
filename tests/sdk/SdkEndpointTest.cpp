// The stand-in SDK over endpoints: what it hands an endpoint, what it makes
// of the answer in the caller's buffer, and the in-process endpoint's
// mapping of a device's replies to SDK codes.
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SimFixture.h"

using testsupport::ParseJson;

namespace {

// An endpoint that records each call and answers as scripted.
class ScriptedEndpoint : public devicenetsdk::IEndpoint {
public:
    int error = SDK_OK;
    std::string reply;
    bool supported = true;

    std::vector<devicenetsdk::SdkCall> calls;
    std::vector<std::string> texts;  // request texts, or asked method names

    int Transmit(const devicenetsdk::SdkCall& call, const std::string& request, std::string& out) override {
        calls.push_back(call);
        texts.push_back(request);
        if (error == SDK_OK) out = reply;
        return error;
    }
    int IsMethodSupported(const devicenetsdk::SdkCall& call, const std::string& method, bool& out) override {
        calls.push_back(call);
        texts.push_back(method);
        if (error == SDK_OK) out = supported;
        return error;
    }
};

class SdkEndpointTest : public ::testing::Test {
protected:
    void SetUp() override { handle = SdkLoginEndpoint(endpoint); }
    void TearDown() override { SdkLogout(handle); }

    int Send(const std::string& request, char* reply, int size, int timeoutMs = 1000) {
        return SdkTransmitJson(handle, request.data(), static_cast<int>(request.size()), reply, size, nullptr,
                               timeoutMs);
    }

    std::shared_ptr<ScriptedEndpoint> endpoint = std::make_shared<ScriptedEndpoint>();
    long handle = 0;
};

TEST_F(SdkEndpointTest, EndpointGetsTheCallFacts) {
    ASSERT_NE(0, handle);
    endpoint->reply = "the reply";
    char reply[100];
    // The length counts, not a zero byte: the text is passed as sent.
    const std::string request("{\"method\":\"a.b\"}\0tail", 21);
    ASSERT_NE(0, Send(request, reply, sizeof reply, 1234));
    EXPECT_STREQ("the reply", reply);
    int supported = 0;
    ASSERT_NE(0, SdkIsMethodSupported(handle, "encode.getConfigCaps", &supported, 500));
    EXPECT_EQ(1, supported);

    ASSERT_EQ(2u, endpoint->calls.size());
    EXPECT_EQ(handle, endpoint->calls[0].loginHandle);
    EXPECT_EQ(1234, endpoint->calls[0].timeoutMs);
    EXPECT_EQ(100, endpoint->calls[0].replySize);
    EXPECT_EQ(request, endpoint->texts[0]);
    EXPECT_EQ(handle, endpoint->calls[1].loginHandle);
    EXPECT_EQ(500, endpoint->calls[1].timeoutMs);
    EXPECT_EQ(0, endpoint->calls[1].replySize);
    EXPECT_EQ("encode.getConfigCaps", endpoint->texts[1]);

    endpoint->supported = false;
    ASSERT_NE(0, SdkIsMethodSupported(handle, "encode.getConfigCaps", &supported, 500));
    EXPECT_EQ(0, supported);
}

TEST_F(SdkEndpointTest, EndpointErrorsReachTheCaller) {
    endpoint->error = SDK_ERR_TIMEOUT;
    char reply[16];
    std::memset(reply, '#', sizeof reply);
    EXPECT_EQ(0, Send("{}", reply, sizeof reply));
    EXPECT_EQ(SDK_ERR_TIMEOUT, SdkGetLastError());
    EXPECT_EQ('#', reply[0]);
    endpoint->error = 4242;
    int supported = 7;
    EXPECT_EQ(0, SdkIsMethodSupported(handle, "x", &supported, 500));
    EXPECT_EQ(4242, SdkGetLastError());
    EXPECT_EQ(7, supported);
}

// A reply lands whole with its zero byte, or not at all.
TEST_F(SdkEndpointTest, ReplyThatDoesNotFitIsRefusedAndNothingIsWritten) {
    const struct {
        std::size_t length;
        int size;
        bool fits;
    } cases[] = {{0, 1, true}, {9, 10, true}, {10, 10, false}, {11, 10, false}, {1, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " into " + std::to_string(c.size));
        endpoint->reply = std::string(c.length, 'r');
        char reply[32];
        std::memset(reply, '#', sizeof reply);
        if (c.fits) {
            ASSERT_NE(0, Send("{}", reply, c.size));
            EXPECT_EQ(endpoint->reply, std::string(reply));
        } else {
            EXPECT_EQ(0, Send("{}", reply, c.size));
            EXPECT_EQ(SDK_ERR_REPLY_TOO_LARGE, SdkGetLastError());
            for (std::size_t i = 0; i < c.length; ++i) ASSERT_EQ('#', reply[i]);
        }
        for (std::size_t i = c.size; i < sizeof reply; ++i) ASSERT_EQ('#', reply[i]);
    }
}

// Arguments the SDK refuses itself, without troubling the endpoint.
TEST_F(SdkEndpointTest, BadArgumentsNeverReachTheEndpoint) {
    char reply[16];
    int supported = 0;
    EXPECT_EQ(0, SdkTransmitJson(handle, nullptr, 0, reply, sizeof reply, nullptr, 1000));
    EXPECT_EQ(SDK_ERR_INVALID_ARGUMENT, SdkGetLastError());
    EXPECT_EQ(0, SdkTransmitJson(handle, "{}", -1, reply, sizeof reply, nullptr, 1000));
    EXPECT_EQ(SDK_ERR_INVALID_ARGUMENT, SdkGetLastError());
    EXPECT_EQ(0, SdkTransmitJson(handle, "{}", 2, nullptr, sizeof reply, nullptr, 1000));
    EXPECT_EQ(SDK_ERR_INVALID_ARGUMENT, SdkGetLastError());
    EXPECT_EQ(0, SdkTransmitJson(handle, "{}", 2, reply, 0, nullptr, 1000));
    EXPECT_EQ(SDK_ERR_INVALID_ARGUMENT, SdkGetLastError());
    EXPECT_EQ(0, SdkIsMethodSupported(handle, nullptr, &supported, 1000));
    EXPECT_EQ(SDK_ERR_INVALID_ARGUMENT, SdkGetLastError());
    EXPECT_EQ(0, SdkIsMethodSupported(handle, "x", nullptr, 1000));
    EXPECT_EQ(SDK_ERR_INVALID_ARGUMENT, SdkGetLastError());
    EXPECT_TRUE(endpoint->calls.empty());
    EXPECT_EQ(0, SdkLoginEndpoint(nullptr));
    EXPECT_EQ(SDK_ERR_INVALID_ARGUMENT, SdkGetLastError());
}

// The SDK lets go of the endpoint at logout, and the handle leads nowhere.
TEST_F(SdkEndpointTest, LogoutReleasesTheEndpoint) {
    EXPECT_EQ(2, endpoint.use_count());
    ASSERT_NE(0, SdkLogout(handle));
    EXPECT_EQ(1, endpoint.use_count());
    char reply[16];
    EXPECT_EQ(0, Send("{}", reply, sizeof reply));
    EXPECT_EQ(SDK_ERR_INVALID_HANDLE, SdkGetLastError());
    EXPECT_TRUE(endpoint->calls.empty());
}

TEST_F(SdkEndpointTest, LastErrorIsPerThread) {
    char reply[16];
    EXPECT_EQ(0, SdkTransmitJson(handle + 1000, "{}", 2, reply, sizeof reply, nullptr, 1000));
    ASSERT_EQ(SDK_ERR_INVALID_HANDLE, SdkGetLastError());
    int before = -1;
    int after = -1;
    endpoint->error = SDK_ERR_REFUSED;
    std::thread other([&] {
        before = SdkGetLastError();
        Send("{}", reply, sizeof reply);
        after = SdkGetLastError();
    });
    other.join();
    EXPECT_EQ(SDK_OK, before);
    EXPECT_EQ(SDK_ERR_REFUSED, after);
    EXPECT_EQ(SDK_ERR_INVALID_HANDLE, SdkGetLastError());
}

// Threads that end holding a long detail. On Windows the SDK's thread-local
// storage is emulated; a variable with a destructor there is destroyed
// after its memory is freed, which the run under Wine's heap checks
// (tests/CMakeLists.txt) reports.
TEST(SdkLastErrorTest, ThreadsEndCleanlyAfterALongDetail) {
    const int kRounds = 8;
    const int kThreads = 8;
    std::vector<int> lengths(kRounds * kThreads, -1);
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&lengths, slot = round * kThreads + t] {
                devicenetsdk::RecordErrorDetail(std::string(100 + slot, 'd'));
                devicenetsdk::FailLogin(SDK_ERR_HTTP_STATUS);
                char text[512];
                lengths[slot] = SdkGetLastErrorDetail(text, sizeof text);
            });
        }
        for (std::thread& thread : threads) thread.join();
    }
    for (int slot = 0; slot < kRounds * kThreads; ++slot) EXPECT_EQ(100 + slot, lengths[slot]);
}

// A device that answers as scripted and keeps the request it was handed.
class ScriptedDevice : public simdevice::IDevice {
public:
    simdevice::Reply reply;
    std::vector<simdevice::Request> requests;

    simdevice::Reply Answer(const simdevice::Request& request) override {
        requests.push_back(request);
        return reply;
    }
};

devicenetsdk::SdkCall CallOf(int timeoutMs, int replySize = 64, long handle = 5) {
    devicenetsdk::SdkCall call;
    call.loginHandle = handle;
    call.timeoutMs = timeoutMs;
    call.replySize = replySize;
    return call;
}

TEST(DeviceEndpointTest, StatusesBecomeSdkCodes) {
    using simdevice::Status;
    auto device = std::make_shared<ScriptedDevice>();
    devicenetsdk::CDeviceEndpoint endpoint(device);
    const struct {
        Status status;
        int errorCode;
        int expected;
        // clang-format off
    } cases[] = {
        {Status::Ok, 0, SDK_OK},
        {Status::BadRequest, 0, SDK_ERR_BAD_REQUEST},
        {Status::UnknownMethod, 0, SDK_ERR_UNKNOWN_METHOD},
        {Status::BadChannel, 0, SDK_ERR_BAD_CHANNEL},
        {Status::Refused, 0, SDK_ERR_REFUSED},
        {Status::Failed, SDK_ERR_TIMEOUT, SDK_ERR_TIMEOUT},
        {Status::Failed, 4242, 4242},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        device->reply.status = c.status;
        device->reply.errorCode = c.errorCode;
        device->reply.text = "answer";
        std::string reply = "untouched";
        EXPECT_EQ(c.expected, endpoint.Transmit(CallOf(1000), "request", reply));
        EXPECT_EQ(c.expected == SDK_OK ? "answer" : "untouched", reply);
    }
    ASSERT_FALSE(device->requests.empty());
    const simdevice::Request& handed = device->requests.back();
    EXPECT_EQ("request", handed.text);
    EXPECT_EQ(1000, handed.timeoutMs);
    EXPECT_EQ(64, handed.replySize);
    EXPECT_EQ(5, handed.loginHandle);
}

// A delay up to the time-out answers; beyond it the caller has given up,
// whatever the device would have said, as it has when no answer comes.
TEST(DeviceEndpointTest, DelayBeyondTheTimeOutIsATimeOut) {
    using simdevice::Status;
    auto device = std::make_shared<ScriptedDevice>();
    devicenetsdk::CDeviceEndpoint endpoint(device);
    const struct {
        int delayMs;
        int timeoutMs;
        Status status;
        int expected;
        // clang-format off
    } cases[] = {
        {0, 0, Status::Ok, SDK_OK},
        {999, 1000, Status::Ok, SDK_OK},
        {1000, 1000, Status::Ok, SDK_OK},
        {1001, 1000, Status::Ok, SDK_ERR_TIMEOUT},
        {1001, 1000, Status::Refused, SDK_ERR_TIMEOUT},
        {1000, 1000, Status::Refused, SDK_ERR_REFUSED},
        {0, 1000, Status::Unanswered, SDK_ERR_TIMEOUT},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.delayMs) + " against " + std::to_string(c.timeoutMs));
        device->reply.status = c.status;
        device->reply.delayMs = c.delayMs;
        std::string reply;
        EXPECT_EQ(c.expected, endpoint.Transmit(CallOf(c.timeoutMs), "request", reply));
    }
    // Through the SDK too, with a scripted delay in front of the model.
    auto model = std::make_shared<simdevice::CSimDevice>(simdevice::CSimDevice::BuiltInProfile());
    auto faults = std::make_shared<simdevice::CFaultyDevice>(model);
    faults->SetDelay("system.listMethod", 700);
    const long handle = SdkLoginDevice(faults);
    int supported = 0;
    EXPECT_EQ(0, SdkIsMethodSupported(handle, "encode.getConfigCaps", &supported, 699));
    EXPECT_EQ(SDK_ERR_TIMEOUT, SdkGetLastError());
    EXPECT_NE(0, SdkIsMethodSupported(handle, "encode.getConfigCaps", &supported, 700));
    EXPECT_EQ(1, supported);
    SdkLogout(handle);
}

TEST(DeviceEndpointTest, SupportIsAskedWithAListMethodRequest) {
    auto device = std::make_shared<ScriptedDevice>();
    devicenetsdk::CDeviceEndpoint endpoint(device);
    device->reply.text = R"({"id":1,"params":{"supported":true},"result":true})";
    bool supported = false;
    ASSERT_EQ(SDK_OK, endpoint.IsMethodSupported(CallOf(500, 0), "encode.getConfigCaps", supported));
    EXPECT_TRUE(supported);
    ASSERT_EQ(1u, device->requests.size());
    EXPECT_EQ(ParseJson(R"({"method":"system.listMethod","params":{"name":"encode.getConfigCaps"}})"),
              ParseJson(device->requests[0].text));
    EXPECT_EQ(500, device->requests[0].timeoutMs);
    EXPECT_EQ(0, device->requests[0].replySize);
    // Answers the SDK cannot read.
    for (const std::string& text :
         {std::string("garbage"), std::string(R"({"params":{"supported":1}})"), std::string(R"({"params":[]})"),
          std::string("[1]"), std::string(2000, '[') + std::string(2000, ']')}) {
        SCOPED_TRACE(text.substr(0, 40));
        device->reply.text = text;
        supported = true;
        EXPECT_EQ(SDK_ERR_BAD_REPLY, endpoint.IsMethodSupported(CallOf(500, 0), "encode.getConfigCaps", supported));
    }
    EXPECT_THROW(devicenetsdk::CDeviceEndpoint(nullptr), std::invalid_argument);
}

}  // namespace
