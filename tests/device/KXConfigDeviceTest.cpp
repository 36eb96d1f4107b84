// The exported class: name dispatch, the caller's objects, worker ownership
// and the two commits.
#include <cctype>
#include <string>

#include "device/ItemDispatch.h"
#include "SimFixture.h"

using testsupport::Call;
using testsupport::DeviceFixture;
using testsupport::ParseJson;

namespace {

using KXConfigDeviceTest = DeviceFixture;

const char* const kCallerObject = R"({"caller":{"n":1},"Sub1Stream":{"bVideoEnable":true}})";

// Names that differ from a known one by case or blanks are unknown.
std::string Variants(const std::string& name, int which) {
    switch (which) {
        case 0: {
            std::string lower = name;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return lower;
        }
        case 1: return name + " ";
        default: return " " + name;
    }
}

TEST_F(KXConfigDeviceTest, NamesMatchWholeAndByteForByte) {
    CKXConfigDevice config(handle);
    for (std::size_t i = 0; i < configdevice::g_queryItemCount; ++i) {
        for (int v = 0; v < 3; ++v) {
            const std::string name = Variants(configdevice::g_queryItems[i].name, v);
            SCOPED_TRACE(name);
            Json::Value item = ParseJson(kCallerObject);
            EXPECT_TRUE(config.QueryConfig(0, 0, "H.264", 0, 0, 0, "H.264", 0, name, item));
            EXPECT_EQ(ParseJson(kCallerObject), item);
        }
    }
    for (const char* name : {"", "NoSuchItem", "AudioSF"}) {
        Json::Value item = ParseJson(kCallerObject);
        EXPECT_TRUE(config.QueryConfig(0, 0, "", 0, 0, 0, "", 0, name, item));
        EXPECT_EQ(ParseJson(kCallerObject), item);
    }
    EXPECT_TRUE(log->Log().empty());
}

TEST_F(KXConfigDeviceTest, UnknownSetNamesChangeNothing) {
    CKXConfigDevice config(handle);
    Query(config, "Sub1VideoEnable");
    for (const char* name : {"sub1videoenable", "Sub1VideoEnable ", "Sub1Ability", ""})
        EXPECT_TRUE(config.SetConfig(0, 0, 0, 0, 0, name, ParseJson(R"({"Sub1Stream":{"bVideoEnable":false}})")));
    const Json::Value before = device->Table(0);
    ASSERT_TRUE(config.CommitConfig());
    EXPECT_EQ(before, device->Table(0));
}

TEST_F(KXConfigDeviceTest, SetConfigLeavesTheCallersObjectAndReportsTrue) {
    CKXConfigDevice config(handle);
    // Channel 1 is never queried: every writer refuses, SetConfig still says true.
    for (int channel : {0, 1}) {
        if (channel == 0) Query(config, "GOP");
        for (std::size_t i = 0; i < configdevice::g_setItemCount; ++i) {
            SCOPED_TRACE(configdevice::g_setItems[i].name);
            const Json::Value item = ParseJson(kCallerObject);
            Json::Value passed = item;
            EXPECT_TRUE(config.SetConfig(channel, 0, 0, 0, 1, configdevice::g_setItems[i].name, passed));
            EXPECT_EQ(item, passed);
        }
    }
    EXPECT_EQ(1u, log->CountOf("configManager.getConfig"));
}

TEST_F(KXConfigDeviceTest, AssignmentHandsTheWorkerOver) {
    CKXConfigDevice source(handle);
    Query(source, "BitRate");
    Set(source, "BitRate", ParseJson(R"({"BitRate":{"nBitRate":777}})"));

    CKXConfigDevice target(handle);
    Query(target, "GOP");  // the target's own worker and cache go away
    target = source;

    Json::Value item = ParseJson(kCallerObject);
    EXPECT_FALSE(source.QueryConfig(0, 0, "", 0, 0, 0, "", 0, "Sub1Ability", item));
    EXPECT_EQ(ParseJson(kCallerObject), item);
    EXPECT_FALSE(source.SetConfig(0, 0, 0, 0, 0, "BitRate", item));
    EXPECT_FALSE(source.CommitConfig());
    EXPECT_FALSE(source.CommitConfigByLoginID(handle));

    target = target;  // self-assignment keeps the worker
    EXPECT_EQ(777, Query(target, "BitRate")["BitRate"]["nBitRate"].asInt());
    ASSERT_TRUE(target.CommitConfig());
    EXPECT_EQ(777, device->Table(0)["MainFormat"][0]["Video"]["BitRate"].asInt());
    EXPECT_EQ(1u, log->CountOf("configManager.setConfig"));
}

TEST_F(KXConfigDeviceTest, DestroyingSendsNothing) {
    const Json::Value before = device->Table(0);
    {
        CKXConfigDevice config(handle);
        Query(config, "BitRate");
        Set(config, "BitRate", ParseJson(R"({"BitRate":{"nBitRate":777}})"));
    }
    EXPECT_EQ(0u, log->CountOf("configManager.setConfig"));
    CKXConfigDevice fresh(handle);
    EXPECT_EQ(before["MainFormat"][0]["Video"]["BitRate"].asInt(),
              Query(fresh, "BitRate")["BitRate"]["nBitRate"].asInt());
    EXPECT_EQ(2u, log->CountOf("configManager.getConfig"));
}

TEST_F(KXConfigDeviceTest, CommitByAnotherHandleKeepsTheStoredOne) {
    const long other = SdkLoginDevice(log);
    CKXConfigDevice config(handle);
    Query(config, "GOP");
    ASSERT_TRUE(config.CommitConfigByLoginID(other));
    ASSERT_TRUE(config.CommitConfig());
    const auto commits = Requests("configManager.setConfig");
    ASSERT_EQ(2u, commits.size());
    EXPECT_EQ(other, commits[0].loginHandle);
    EXPECT_EQ(handle, commits[1].loginHandle);
    // A handle that is not logged in fails the commit.
    SdkLogout(other);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(config.CommitConfigByLoginID(other));
    EXPECT_EQ(std::to_string(SDK_ERR_INVALID_HANDLE), ::testing::internal::GetCapturedStdout());
}

}  // namespace
