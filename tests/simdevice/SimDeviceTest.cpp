// The simulated device behind the stand-in SDK: replies, errors, faults.
#include <cstring>
#include <string>

#include "SimFixture.h"

using testsupport::DeviceFixture;
using testsupport::ParseJson;

namespace {

using SimDeviceTest = DeviceFixture;

int Send(long handle, const std::string& request, char* reply, int size, int timeoutMs = 1000) {
    return SdkTransmitJson(handle, request.c_str(), static_cast<int>(request.size()), reply, size, nullptr,
                           timeoutMs);
}

// "configManager.setConfig" of `table` for channel 0.
Json::Value SetConfigRequest(const Json::Value& table) {
    Json::Value request;
    request["method"] = "configManager.setConfig";
    request["params"]["channel"] = 0;
    request["params"]["name"] = "Encode";
    request["params"]["table"] = table;
    return request;
}

TEST_F(SimDeviceTest, AnswersTheThreeMethods) {
    char reply[32768];
    ASSERT_NE(0, Send(handle, R"({"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}})",
                      reply, sizeof reply));
    Json::Value answer = ParseJson(reply);
    EXPECT_TRUE(answer["result"].asBool());
    EXPECT_EQ(device->Table(0), answer["params"]["table"]);

    ASSERT_NE(0, Send(handle, R"({"method":"encode.getConfigCaps","params":{"channel":1,"stream":"Main"}})", reply,
                      sizeof reply));
    EXPECT_EQ(device->Caps(1), ParseJson(reply)["params"]["caps"][0]);

    ASSERT_NE(0, Send(handle,
                      R"({"method":"configManager.setConfig","params":{"channel":1,"name":"Encode","table":{"A":1}}})",
                      reply, sizeof reply));
    EXPECT_EQ(ParseJson(R"({"A":1})"), device->Table(1));
}

TEST_F(SimDeviceTest, FailuresCarryTheirCodes) {
    struct Case {
        const char* request;
        int error;
    };
    const Case cases[] = {
        {R"({"method":"no.such.method","params":{}})", SDK_ERR_UNKNOWN_METHOD},
        {R"({"method":"configManager.getConfig","params":{"channel":9,"name":"Encode"}})", SDK_ERR_BAD_CHANNEL},
        {"not a request", SDK_ERR_BAD_REQUEST},
        {R"({"method":"configManager.setConfig","params":{"channel":0,"name":"Encode","table":3}})", SDK_ERR_REFUSED},
    };
    char reply[1024];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(0, Send(handle, c.request, reply, sizeof reply));
        EXPECT_EQ(c.error, SdkGetLastError());
    }
    EXPECT_EQ(0, Send(handle + 100, cases[0].request, reply, sizeof reply));
    EXPECT_EQ(SDK_ERR_INVALID_HANDLE, SdkGetLastError());
}

TEST_F(SimDeviceTest, ReplyThatDoesNotFitIsAnErrorAndNothingIsWrittenPastTheBuffer) {
    char reply[64];
    std::memset(reply, '#', sizeof reply);
    const char* request = R"({"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}})";
    EXPECT_EQ(0, Send(handle, request, reply, 32));
    EXPECT_EQ(SDK_ERR_REPLY_TOO_LARGE, SdkGetLastError());
    for (std::size_t i = 32; i < sizeof reply; ++i) ASSERT_EQ('#', reply[i]);
}

TEST_F(SimDeviceTest, ScriptedFaults) {
    char reply[32768];
    const char* request = R"({"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}})";
    device->FailCalls("configManager.getConfig", SDK_ERR_TIMEOUT, 2);
    EXPECT_EQ(0, Send(handle, request, reply, sizeof reply));
    EXPECT_EQ(0, Send(handle, request, reply, sizeof reply));
    EXPECT_NE(0, Send(handle, request, reply, sizeof reply));

    device->ReplaceReplies("configManager.getConfig", "garbage");
    ASSERT_NE(0, Send(handle, request, reply, sizeof reply));
    EXPECT_STREQ("garbage", reply);

    device->SetDelay("configManager.getConfig", 2000);
    EXPECT_EQ(0, Send(handle, request, reply, sizeof reply, 1000));
    EXPECT_EQ(SDK_ERR_TIMEOUT, SdkGetLastError());
    EXPECT_NE(0, Send(handle, request, reply, sizeof reply, 3000));

    int supported = 0;
    ASSERT_NE(0, SdkIsMethodSupported(handle, "encode.getConfigCaps", &supported, 1000));
    EXPECT_NE(0, supported);
    device->SetMethodSupported("encode.getConfigCaps", false);
    ASSERT_NE(0, SdkIsMethodSupported(handle, "encode.getConfigCaps", &supported, 1000));
    EXPECT_EQ(0, supported);

    const auto log = device->Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(1000, log.front().timeoutMs);
    EXPECT_EQ(32768, log.front().replySize);
}

TEST_F(SimDeviceTest, BehavioursAdaptAndIgnore) {
    simdevice::Behaviour behaviour;
    behaviour.adaptOutOfRange = true;
    behaviour.ignoreUnknownMembers = true;
    device->SetBehaviour(behaviour);
    Json::Value table = device->Table(0);
    table["MainFormat"][0]["Video"]["BitRate"] = 999999;
    table["MainFormat"][0]["Video"]["FPS"] = 1000;
    table["MainFormat"][0]["Video"]["Unknown"] = 1;
    Json::Value request = SetConfigRequest(table);
    char reply[1024];
    ASSERT_NE(0, Send(handle, request.toStyledString(), reply, sizeof reply));
    const Json::Value video = device->Table(0)["MainFormat"][0]["Video"];
    const Json::Value caps = device->Caps(0)["MainFormat"][0]["Video"];
    EXPECT_EQ(caps["BitRateOptions"][1], video["BitRate"]);
    EXPECT_EQ(caps["FPSMax"], video["FPS"]);
    EXPECT_FALSE(video.isMember("Unknown"));
}

// Clamping touches only numbers that are there: a written table without a
// stream, a "Video" object or its limited members is stored as it came.
TEST_F(SimDeviceTest, AdaptingAddsNoMembers) {
    simdevice::Behaviour behaviour;
    behaviour.adaptOutOfRange = true;
    device->SetBehaviour(behaviour);
    const Json::Value table = ParseJson(R"({"MainFormat":[{"Audio":{"Frequency":8000}},{"Video":{"GOP":50}}]})");
    Json::Value request = SetConfigRequest(table);
    char reply[1024];
    ASSERT_NE(0, Send(handle, request.toStyledString(), reply, sizeof reply));
    EXPECT_EQ(table, device->Table(0));
    // Capabilities that are no object give no limits.
    device->SetCaps(0, ParseJson("[1]"));
    request["params"]["table"]["MainFormat"][1]["Video"]["FPS"] = 1000;
    ASSERT_NE(0, Send(handle, request.toStyledString(), reply, sizeof reply));
    EXPECT_EQ(request["params"]["table"], device->Table(0));
}

TEST(SimDeviceProfileTest, BuiltInAndBadProfiles) {
    const long login = SdkLoginSimulated(nullptr);
    ASSERT_NE(0, login);
    EXPECT_EQ(2u, SdkDeviceOf(login)->Channels().size());
    EXPECT_NE(0, SdkLogout(login));
    EXPECT_EQ(0, SdkLogout(login));
    EXPECT_EQ(0, SdkLoginSimulated("{not json"));
    EXPECT_EQ(SDK_ERR_BAD_PROFILE, SdkGetLastError());
    EXPECT_EQ(0, SdkLoginSimulated(R"({"channels":3})"));
}

}  // namespace
