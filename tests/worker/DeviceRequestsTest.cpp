// The three device requests as the device receives them, and the commit.
#include <string>

#include "worker/EncodeConfigConvert.h"
#include "SimFixture.h"

using testsupport::DeviceFixture;
using testsupport::ParseJson;

namespace {

using DeviceRequestsTest = DeviceFixture;

TEST_F(DeviceRequestsTest, FetchRequest) {
    CEncodeConfigConvert worker(handle);
    ASSERT_NE(nullptr, worker.LookUpOrFetch(1));
    const auto fetches = Requests("configManager.getConfig");
    ASSERT_EQ(1u, fetches.size());
    EXPECT_EQ(ParseJson(R"({"method":"configManager.getConfig",
                            "params":{"channel":1,"name":"Encode","onlyLocal":true}})"),
              fetches[0].request);
    EXPECT_EQ(3000, fetches[0].timeoutMs);
    EXPECT_EQ(10240, fetches[0].replySize);
    EXPECT_EQ(handle, fetches[0].loginHandle);
}

TEST_F(DeviceRequestsTest, CapabilityRequestAfterTheSupportQuery) {
    CEncodeConfigConvert worker(handle);
    Json::Value item;
    worker.QuerySub1BitRate(1, 0, item);
    const auto support = Requests("system.listMethod");
    ASSERT_EQ(1u, support.size());
    EXPECT_EQ("encode.getConfigCaps", support[0].request["params"]["name"].asString());
    EXPECT_EQ(10000, support[0].timeoutMs);

    const auto caps = Requests("encode.getConfigCaps");
    ASSERT_EQ(1u, caps.size());
    Json::Value expected = ParseJson(R"({"method":"encode.getConfigCaps","params":{"channel":1,"stream":"Main"}})");
    expected["params"]["config"][0] = device->Table(1);
    EXPECT_EQ(expected, caps[0].request);
    EXPECT_EQ(5000, caps[0].timeoutMs);
    EXPECT_EQ(32768, caps[0].replySize);
}

// Readers hand their parsed document to the capability request: it must
// carry the whole table of the text the reader used, the cached one with its
// changes, or the device's current one for the readers that fetch anew.
TEST_F(DeviceRequestsTest, CapabilityRequestCarriesTheTableTheReaderRead) {
    CKXConfigDevice config(handle);
    Json::Value frame = Query(config, "Frame");
    frame["Frame"]["nFrameRate"] = 12;
    Set(config, "Frame", frame);
    Json::Value edited = device->Table(0);
    edited["MainFormat"][0]["Video"]["FPS"] = 12;
    edited["MainFormat"][0]["Video"]["GOP"] = 24;

    const struct {
        const char* item;
        bool fetchesAnew;
    } readers[] = {{"Resolution", false},  {"Sub1Resolution", false}, {"Sub1EncodeMode", false},
                   {"Frame", false},       {"BitRate", false},        {"Sub1Frame", false},
                   {"Sub1BitRate", false}, {"AudioEncode", true},     {"Sub1AudioEncode", true},
                   {"EncodeMode", true}};
    for (const auto& r : readers) {
        SCOPED_TRACE(r.item);
        log->ClearLog();
        Query(config, r.item);
        const auto caps = Requests("encode.getConfigCaps");
        ASSERT_EQ(1u, caps.size());
        EXPECT_EQ(r.fetchesAnew ? device->Table(0) : edited, caps[0].request["params"]["config"][0]);
        EXPECT_EQ(1u, caps[0].request["params"]["config"].size());
    }
}

TEST_F(DeviceRequestsTest, CapabilityRequestWithoutATableOmitsTheConfiguration) {
    CEncodeConfigConvert worker(handle);
    char reply[CEncodeConfigConvert::kCapsBufferSize];
    // What a text that does not parse leaves, a table that is no object, a
    // document that is no object.
    for (const char* text : {"null", R"({"params":{"table":[1]}})", R"({"params":[1]})", R"([1,2])"}) {
        SCOPED_TRACE(text);
        log->ClearLog();
        ASSERT_TRUE(worker.RequestCaps(0, reply, ParseJson(text)));
        const auto caps = Requests("encode.getConfigCaps");
        ASSERT_EQ(1u, caps.size());
        EXPECT_FALSE(caps[0].request["params"].isMember("config"));
    }
    // No buffer, or no support: nothing is sent.
    log->ClearLog();
    EXPECT_FALSE(worker.RequestCaps(0, nullptr, Json::Value(Json::objectValue)));
    EXPECT_TRUE(log->Log().empty());
    device->SetMethodSupported("encode.getConfigCaps", false);
    EXPECT_FALSE(worker.RequestCaps(0, reply, Json::Value(Json::objectValue)));
    EXPECT_EQ(0u, log->CountOf("encode.getConfigCaps"));
    device->SetMethodSupported("encode.getConfigCaps", true);
    faults->FailCalls("system.listMethod", SDK_ERR_TIMEOUT);
    EXPECT_FALSE(worker.RequestCaps(0, reply, Json::Value(Json::objectValue)));
    EXPECT_EQ(0u, log->CountOf("encode.getConfigCaps"));
}

// A reader without a configuration text makes no capability request.
TEST_F(DeviceRequestsTest, NoCapabilityRequestWithoutAConfigurationText) {
    CKXConfigDevice config(handle);
    faults->FailCalls("configManager.getConfig", SDK_ERR_TIMEOUT, -1);
    for (const char* item : {"EncodeMode", "Resolution", "Frame", "BitRate", "AudioEncode", "Sub1AudioEncode"}) {
        SCOPED_TRACE(item);
        log->ClearLog();
        Query(config, item);
        EXPECT_EQ(1u, log->CountOf("configManager.getConfig"));
        EXPECT_EQ(0u, log->CountOf("system.listMethod"));
        EXPECT_EQ(0u, log->CountOf("encode.getConfigCaps"));
    }
}

TEST_F(DeviceRequestsTest, CommitSendsEveryChannelInAscendingOrder) {
    CEncodeConfigConvert worker(handle);
    ASSERT_NE(nullptr, worker.LookUpOrFetch(1));
    ASSERT_NE(nullptr, worker.LookUpOrFetch(0));
    const Json::Value table0 = device->Table(0);
    const Json::Value table1 = device->Table(1);
    ASSERT_TRUE(worker.Commit());
    const auto commits = Requests("configManager.setConfig");
    ASSERT_EQ(2u, commits.size());
    for (int channel : {0, 1}) {
        Json::Value expected;
        expected["method"] = "configManager.setConfig";
        expected["params"]["channel"] = channel;
        expected["params"]["name"] = "Encode";
        expected["params"]["table"] = channel == 0 ? table0 : table1;
        EXPECT_EQ(expected, commits[channel].request);
        EXPECT_EQ(7000, commits[channel].timeoutMs);
        EXPECT_EQ(10240, commits[channel].replySize);
    }
}

TEST_F(DeviceRequestsTest, FailingChannelPrintsItsCodeOnceAndTheNextIsStillSent) {
    CEncodeConfigConvert worker(handle);
    ASSERT_NE(nullptr, worker.LookUpOrFetch(0));
    ASSERT_NE(nullptr, worker.LookUpOrFetch(1));
    faults->FailCalls("configManager.setConfig", SDK_ERR_REFUSED);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(worker.Commit());
    EXPECT_EQ("1009", ::testing::internal::GetCapturedStdout());
    const auto commits = Requests("configManager.setConfig");
    ASSERT_EQ(2u, commits.size());
    EXPECT_EQ(1, commits[1].request["params"]["channel"].asInt());
    // The entries stay: the next commit sends them again.
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(worker.Commit());
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
}

TEST_F(DeviceRequestsTest, EmptyCacheSendsNothing) {
    CEncodeConfigConvert worker(handle);
    EXPECT_TRUE(worker.Commit());
    EXPECT_TRUE(worker.CommitByLoginID(handle));
    EXPECT_TRUE(log->Log().empty());
}

TEST_F(DeviceRequestsTest, TextWithoutATableStopsTheCommitAtOnce) {
    // The last is nested deeper than the parser goes.
    const std::string deep =
        R"({"params":{"table":{"MainFormat":)" + std::string(1200, '[') + std::string(1200, ']') + "}}}";
    for (const std::string& reply : {std::string("{broken"), std::string(R"({"params":{"table":null},"result":true})"),
                                     std::string("[1]"), deep}) {
        SCOPED_TRACE(reply.substr(0, 60));
        UseProfile(simdevice::CSimDevice::BuiltInProfile());
        CEncodeConfigConvert worker(handle);
        faults->ReplaceReplies("configManager.getConfig", reply);
        ASSERT_NE(nullptr, worker.LookUpOrFetch(0));  // the device answered
        ASSERT_NE(nullptr, worker.LookUpOrFetch(1));
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(worker.Commit());
        EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
        EXPECT_EQ(0u, log->CountOf("configManager.setConfig"));
    }
}

}  // namespace
