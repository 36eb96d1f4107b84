// The simulated device: the model's answers on their own, and the device
// behind the stand-in SDK (replies, errors, faults).
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "SimFixture.h"

using testsupport::DeviceFixture;
using testsupport::ParseJson;

namespace {

using SimDeviceTest = DeviceFixture;

// Tests read the result as zero for failure, with the reason then in SdkGetLastError. The length
// goes along explicitly, without the terminating null, and `size` is the room the callee is told
// of, which may be less than the real buffer. The 1000 ms default matters: ScriptedFaults finds it
// again in the request log.
int Send(long handle, const std::string& request, char* reply, int size, int timeoutMs = 1000) {
    return SdkTransmitJson(handle, request.c_str(), static_cast<int>(request.size()), reply, size, nullptr, timeoutMs);
}

// "configManager.setConfig" of `table` for channel 0.
Json::Value SetConfigRequest(const Json::Value& table) {
    // Returned as a JSON value rather than text, so that a caller can still change the table and
    // send the request again, as AdaptingAddsNoMembers does.
    Json::Value request;
    request["method"] = "configManager.setConfig";
    request["params"]["channel"] = 0;
    request["params"]["name"] = "Encode";
    request["params"]["table"] = table;
    return request;
}

// "configManager.getConfig" of the "Encode" table of `channel`.
std::string GetConfigRequest(int channel) {
    // The channel goes in as a bare number, because the model answers a quoted one ("0") with
    // BadRequest. It is not checked here, so a test can ask for a channel the device does not
    // have.
    return R"({"method":"configManager.getConfig","params":{"channel":)" + std::to_string(channel) +
           R"(,"name":"Encode"}})";
}

// Goes straight to the device, past the SDK. Only the text is set; the handle, timeout and reply
// size keep the defaults of Request.
simdevice::Reply Ask(simdevice::IDevice& device, const std::string& text) {
    simdevice::Request request;
    request.text = text;
    return device.Answer(request);
}

// The model answers from the text alone, with a status and nothing the
// carrier decides (no delay, no code).
TEST(SimDeviceModelTest, AnswersWithAStatus) {
    using simdevice::Status;
    simdevice::CSimDevice device(simdevice::CSimDevice::BuiltInProfile());
    // Switching the method off makes a direct call to it an UnknownMethod, while
    // "system.listMethod" about the same name still answers Ok; the rows below hold one case of
    // each.
    device.SetMethodSupported("encode.getConfigCaps", false);
    const struct {
        // Held as std::string rather than a pointer because the deeply nested row is put together
        // at run time and the row has to own its text.
        std::string request;
        Status status;
        // clang-format off
    } cases[] = {
        {R"({"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}})", Status::Ok},
        {R"({"method":"no.such.method","params":{}})", Status::UnknownMethod},
        {R"({"method":"encode.getConfigCaps","params":{"channel":0}})", Status::UnknownMethod},
        {R"({"method":"configManager.getConfig","params":{"channel":9,"name":"Encode"}})", Status::BadChannel},
        {R"({"method":"configManager.getConfig","params":{"channel":"0","name":"Encode"}})", Status::BadRequest},
        {R"({"method":"configManager.getConfig","params":{"channel":0,"name":"Other"}})", Status::Refused},
        {R"({"method":"configManager.setConfig","params":{"channel":0,"name":"Encode","table":3}})", Status::Refused},
        {R"({"method":"system.listMethod","params":{"name":"encode.getConfigCaps"}})", Status::Ok},
        {R"({"method":"system.listMethod","params":{}})", Status::BadRequest},
        {R"({"method":7})", Status::BadRequest},
        {"not a request", Status::BadRequest},
        {"", Status::BadRequest},
        // Nested deeper than the JSON reader goes: still just a bad request.
        {std::string(2000, '[') + std::string(2000, ']'), Status::BadRequest},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Cut to 80 characters so that the nested row, 4000 brackets long, does not flood a
        // failure message.
        SCOPED_TRACE(c.request.substr(0, 80));
        const simdevice::Reply reply = Ask(device, c.request);
        EXPECT_EQ(c.status, reply.status);
        // Comparing the two booleans checks both directions: an Ok reply must have text, and a
        // reply with any other status must have none.
        EXPECT_EQ(c.status == Status::Ok, !reply.text.empty());
        EXPECT_EQ(0, reply.errorCode);
        EXPECT_EQ(0, reply.delayMs);
    }
}

// Lack of support is an answer and not a failure: "result" stays true and only "supported" turns
// false.
TEST(SimDeviceModelTest, ListMethodAnswersSupport) {
    simdevice::CSimDevice device(simdevice::CSimDevice::BuiltInProfile());
    const std::string request = R"({"method":"system.listMethod","params":{"name":"encode.getConfigCaps"}})";
    EXPECT_TRUE(ParseJson(Ask(device, request).text)["params"]["supported"].asBool());
    device.SetMethodSupported("encode.getConfigCaps", false);
    const Json::Value answer = ParseJson(Ask(device, request).text);
    EXPECT_TRUE(answer["result"].asBool());
    EXPECT_TRUE(answer["id"].isIntegral());
    // Compared with a JSON false instead of through asBool, which gives false for a null too; a
    // reply that left "supported" out would otherwise pass.
    EXPECT_EQ(Json::Value(false), answer["params"]["supported"]);
    EXPECT_FALSE(
        ParseJson(Ask(device, R"({"method":"system.listMethod","params":{"name":"x.y"}})").text)["params"]["supported"]
            .asBool());
}

// Several threads at once, as a server would call it: every write lands and
// every reply has an id of its own.
TEST(SimDeviceModelTest, AnswersFromSeveralThreadsAtOnce) {
    simdevice::CSimDevice device(simdevice::CSimDevice::BuiltInProfile());
    const int kThreads = 4;
    const int kCalls = 200;
    // Sized before any thread starts, so the outer vector never reallocates. Each thread appends
    // only to its own inner list, which is why no lock is needed here.
    std::vector<std::vector<Json::Int64>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop goes on changing it; `device` and `ids` are
        // captured by reference and outlive the threads, which are joined below.
        threads.emplace_back([&device, &ids, t] {
            Json::Value table;
            table["Writer"] = t;
            const std::string write = SetConfigRequest(table).toStyledString();
            for (int i = 0; i < kCalls; ++i) {
                // Even rounds write channel 0 and odd ones read channel 1, so each thread makes
                // 100 writes and 100 reads, and all threads compete for the same table.
                const simdevice::Reply reply = Ask(device, i % 2 == 0 ? write : GetConfigRequest(1));
                // A failed call adds no id, so it shows up after the join as a list shorter than
                // kCalls.
                if (reply.status == simdevice::Status::Ok) ids[t].push_back(ParseJson(reply.text)["id"].asInt64());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::set<Json::Int64> distinct;
    for (const auto& list : ids) {
        EXPECT_EQ(static_cast<std::size_t>(kCalls), list.size());
        distinct.insert(list.begin(), list.end());
    }
    // 4 threads with 200 calls each must give 800 different ids; one id handed out twice, within a
    // thread or across two, makes the set smaller.
    EXPECT_EQ(static_cast<std::size_t>(kThreads * kCalls), distinct.size());
    // Which thread wrote last is not fixed, so only the kind of the value is checked, not which
    // writer it names.
    EXPECT_TRUE(device.Table(0)["Writer"].isInt());
}

TEST_F(SimDeviceTest, AnswersTheThreeMethods) {
    // Must hold a whole configuration table, since a reply that does not fit fails the call
    // instead of being cut short.
    char reply[32768];
    ASSERT_NE(0, Send(handle, R"({"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}})", reply,
                      sizeof reply));
    Json::Value answer = ParseJson(reply);
    EXPECT_TRUE(answer["result"].asBool());
    EXPECT_EQ(device->Table(0), answer["params"]["table"]);

    ASSERT_NE(0, Send(handle, R"({"method":"encode.getConfigCaps","params":{"channel":1,"stream":"Main"}})", reply,
                      sizeof reply));
    EXPECT_EQ(device->Caps(1), ParseJson(reply)["params"]["caps"][0]);

    ASSERT_NE(0, Send(handle,
                      R"({"method":"configManager.setConfig","params":{"channel":1,"name":"Encode","table":{"A":1}}})",
                      reply, sizeof reply));
    // A write replaces the whole table and does not merge into it: {"A":1} is all that is left of
    // channel 1.
    EXPECT_EQ(ParseJson(R"({"A":1})"), device->Table(1));
}

// Each row leads the model to a different status, and the SDK has to turn that status into its own
// error code.
TEST_F(SimDeviceTest, FailuresCarryTheirCodes) {
    struct Case {
        const char* request;
        int error;
    };
    // clang-format off
    const Case cases[] = {
        {R"({"method":"no.such.method","params":{}})", SDK_ERR_UNKNOWN_METHOD},
        {R"({"method":"configManager.getConfig","params":{"channel":9,"name":"Encode"}})", SDK_ERR_BAD_CHANNEL},
        {"not a request", SDK_ERR_BAD_REQUEST},
        {R"({"method":"configManager.setConfig","params":{"channel":0,"name":"Encode","table":3}})", SDK_ERR_REFUSED},
    };
    // clang-format on
    char reply[1024];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(0, Send(handle, c.request, reply, sizeof reply));
        EXPECT_EQ(c.error, SdkGetLastError());
    }
    // The request is the unknown-method row again, so getting the invalid-handle code shows that
    // the handle is judged before the method.
    EXPECT_EQ(0, Send(handle + 100, cases[0].request, reply, sizeof reply));
    EXPECT_EQ(SDK_ERR_INVALID_HANDLE, SdkGetLastError());
}

TEST_F(SimDeviceTest, ReplyThatDoesNotFitIsAnErrorAndNothingIsWrittenPastTheBuffer) {
    char reply[64];
    // The buffer has 64 bytes but the call is told of 32, so the upper half keeps its '#' marks
    // unless something writes too far. What ends up in the first 32 bytes is left open.
    std::memset(reply, '#', sizeof reply);
    const char* request = R"({"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}})";
    EXPECT_EQ(0, Send(handle, request, reply, 32));
    EXPECT_EQ(SDK_ERR_REPLY_TOO_LARGE, SdkGetLastError());
    for (std::size_t i = 32; i < sizeof reply; ++i) ASSERT_EQ('#', reply[i]);
}

TEST_F(SimDeviceTest, ScriptedFaults) {
    char reply[32768];
    const char* request = R"({"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}})";
    // The count of 2 is used up by the next two calls, so the third gets through to the model.
    faults->FailCalls("configManager.getConfig", SDK_ERR_TIMEOUT, 2);
    EXPECT_EQ(0, Send(handle, request, reply, sizeof reply));
    EXPECT_EQ(0, Send(handle, request, reply, sizeof reply));
    EXPECT_NE(0, Send(handle, request, reply, sizeof reply));

    faults->ReplaceReplies("configManager.getConfig", "garbage");
    ASSERT_NE(0, Send(handle, request, reply, sizeof reply));
    EXPECT_STREQ("garbage", reply);

    // The delay is measured against each call's own timeout: 2000 ms is too long for a call that
    // allows 1000, but fits one that allows 3000.
    faults->SetDelay("configManager.getConfig", 2000);
    EXPECT_EQ(0, Send(handle, request, reply, sizeof reply, 1000));
    EXPECT_EQ(SDK_ERR_TIMEOUT, SdkGetLastError());
    EXPECT_NE(0, Send(handle, request, reply, sizeof reply, 3000));

    // The return value tells whether the question was answered, and `supported` holds the answer.
    // Starting at 0 proves that the first call really sets it.
    int supported = 0;
    ASSERT_NE(0, SdkIsMethodSupported(handle, "encode.getConfigCaps", &supported, 1000));
    EXPECT_NE(0, supported);
    device->SetMethodSupported("encode.getConfigCaps", false);
    ASSERT_NE(0, SdkIsMethodSupported(handle, "encode.getConfigCaps", &supported, 1000));
    EXPECT_EQ(0, supported);

    const auto logged = log->Log();
    // An assertion that stops the test, because front() on an empty vector is undefined.
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(1000, logged.front().timeoutMs);
    EXPECT_EQ(32768, logged.front().replySize);
}

TEST_F(SimDeviceTest, BehavioursAdaptAndIgnore) {
    simdevice::Behaviour behaviour;
    behaviour.adaptOutOfRange = true;
    behaviour.ignoreUnknownMembers = true;
    device->SetBehaviour(behaviour);
    // Starts from the device's own table, so that the three members changed below are the only
    // ones out of line.
    Json::Value table = device->Table(0);
    table["MainFormat"][0]["Video"]["BitRate"] = 999999;
    table["MainFormat"][0]["Video"]["FPS"] = 1000;
    table["MainFormat"][0]["Video"]["Unknown"] = 1;
    Json::Value request = SetConfigRequest(table);
    char reply[1024];
    ASSERT_NE(0, Send(handle, request.toStyledString(), reply, sizeof reply));
    const Json::Value video = device->Table(0)["MainFormat"][0]["Video"];
    const Json::Value caps = device->Caps(0)["MainFormat"][0]["Video"];
    // The second entry of BitRateOptions is the upper limit, so 999999 comes down to it, just as
    // an FPS of 1000 comes down to FPSMax.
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
    // The first entry has no "Video", the second has one without FPS or BitRate. Looking up a
    // missing member of a non-const Json::Value creates it as null, and the comparison below would
    // catch such a leftover.
    const Json::Value table = ParseJson(R"({"MainFormat":[{"Audio":{"Frequency":8000}},{"Video":{"GOP":50}}]})");
    Json::Value request = SetConfigRequest(table);
    char reply[1024];
    ASSERT_NE(0, Send(handle, request.toStyledString(), reply, sizeof reply));
    EXPECT_EQ(table, device->Table(0));
    // Capabilities that are no object give no limits.
    device->SetCaps(0, ParseJson("[1]"));
    // The same FPS that is clamped in BehavioursAdaptAndIgnore is now stored unchanged, although
    // adapting is still switched on.
    request["params"]["table"]["MainFormat"][1]["Video"]["FPS"] = 1000;
    ASSERT_NE(0, Send(handle, request.toStyledString(), reply, sizeof reply));
    EXPECT_EQ(request["params"]["table"], device->Table(0));
}

TEST(SimDeviceProfileTest, BuiltInAndBadProfiles) {
    // A null profile selects the built-in device. Zero is the failed login, so a valid handle is
    // never zero.
    const long login = SdkLoginSimulated(nullptr);
    ASSERT_NE(0, login);
    EXPECT_EQ(2u, simdevice::CSimDevice(simdevice::CSimDevice::BuiltInProfile()).Channels().size());
    // The login answers from the built-in device: its two channels, no third.
    char reply[32768];
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        ASSERT_NE(0, Send(login, GetConfigRequest(channel), reply, sizeof reply));
        EXPECT_EQ(simdevice::CSimDevice::BuiltInProfile()["channels"][channel]["table"],
                  ParseJson(reply)["params"]["table"]);
    }
    EXPECT_EQ(0, Send(login, GetConfigRequest(2), reply, sizeof reply));
    EXPECT_EQ(SDK_ERR_BAD_CHANNEL, SdkGetLastError());
    EXPECT_NE(0, SdkLogout(login));
    // The first logout ends the login, so the same handle is refused the second time.
    EXPECT_EQ(0, SdkLogout(login));
    EXPECT_EQ(0, SdkLoginSimulated("{not json"));
    EXPECT_EQ(SDK_ERR_BAD_PROFILE, SdkGetLastError());
    // This parses as JSON, but "channels" is a number where a list is needed, so the login fails
    // on the profile's shape rather than its syntax.
    EXPECT_EQ(0, SdkLoginSimulated(R"({"channels":3})"));
    // Past the JSON reader's depth limit the profile is refused as not
    // valid, like any other text that does not parse.
    const std::string deep = std::string(2000, '[') + std::string(2000, ']');
    // The exception type is part of the check: an error of another type escaping from the JSON
    // reader would fail here.
    EXPECT_THROW(simdevice::CSimDevice::ParseProfile(deep), std::invalid_argument);
}

}  // namespace
