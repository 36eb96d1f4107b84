// Commits against each fault kind of the served device. A commit that fails
// prints the SDK's code on standard output, returns false and keeps every
// edit in the cache, and a retry once the fault is lifted delivers the whole
// edited table; a device that accepts and ignores or clamps the table shows
// that only in the read-back.
#include <chrono>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "DeviceNetSdk.h"
#include "DeviceNetSdkSim.h"
#include "NetworkDevice.h"

namespace {

using namespace nettest;
using Clock = std::chrono::steady_clock;

const int kCapMs = 500;

Json::Value Member(const char* parent, const char* member, int value) {
    Json::Value item;
    item[parent][member] = value;
    return item;
}

// Three edits of channel 0, in both streams (the frame rate also sets the
// I-frame interval).
void Edit(CKXConfigDevice& config) {
    Query(config, "BitRate");  // puts the channel in the cache
    Set(config, "BitRate", Member("BitRate", "nBitRate", 3000));
    Set(config, "Frame", Member("Frame", "nFrameRate", 10));
    Set(config, "Sub1BitRate", Member("Sub1BitRate", "nBitRate", 512));
}

// The table that the edits make of the built-in camera's channel 0, in
// process.
Json::Value EditedTable() {
    const Login login(SdkLoginSimulated(nullptr));
    CKXConfigDevice config(login.Handle());
    Edit(config);
    EXPECT_TRUE(config.CommitConfig());
    return DeviceTable(login.Handle(), 0);
}

struct FailedCommit {
    const char* name;
    const char* fault;
    int code;     // printed, and SdkGetLastError
    bool stored;  // the device took the table before the call failed
};

void PrintTo(const FailedCommit& c, std::ostream* out) { *out << c.fault; }

// clang-format off
const FailedCommit kFailedCommits[] = {
    {"Error", "configManager.setConfig=error:77", SDK_ERR_DEVICE_ERROR, false},
    {"Unsupported", "configManager.setConfig=unsupported", SDK_ERR_DEVICE_ERROR, false},
    {"DelayBeyondTheTimeout", "configManager.setConfig=delay:2000", SDK_ERR_TIMEOUT, true},
    {"Drop", "configManager.setConfig=drop:100", SDK_ERR_TIMEOUT, false},
    {"Close", "configManager.setConfig=close", SDK_ERR_CONNECTION_LOST, true},
    {"Offline", "configManager.setConfig=offline:60", SDK_ERR_CONNECTION_LOST, false},
    // A reply larger than the library's buffer fails the call, whatever
    // the device did with the table.
    {"Huge", "configManager.setConfig=huge:12000", SDK_ERR_REPLY_TOO_LARGE, true},
};
// clang-format on

class CommitFaults : public ::testing::TestWithParam<FailedCommit> {};

TEST_P(CommitFaults, FailedCommitKeepsTheEditsAndARetryDeliversTheWholeTable) {
    const FailedCommit& c = GetParam();
    const Json::Value edited = EditedTable();
    ServedDevice served;
    ASSERT_TRUE(served.Started());
    const Login login(served.Login(kCapMs));
    ASSERT_NE(login.Handle(), 0);
    const Json::Value original = DeviceTable(login.Handle(), 0);
    ASSERT_TRUE(original.isObject());
    ASSERT_NE(original, edited);

    CKXConfigDevice config(login.Handle());
    Edit(config);
    served.AddFault(c.fault);
    MarkLastError();
    const Clock::time_point start = Clock::now();
    ::testing::internal::CaptureStdout();
    const bool committed = config.CommitConfig();
    const int code = SdkGetLastError();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_LT(MsSince(start), kCapMs + kMarginMs);
    EXPECT_FALSE(committed);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(printed, std::to_string(c.code));
    EXPECT_EQ(DeviceTable(login.Handle(), 0), c.stored ? edited : original);

    // The edits stay in the cache, and all of them go with the retry.
    EXPECT_EQ(Query(config, "BitRate")["BitRate"]["nBitRate"], 3000);
    EXPECT_EQ(Query(config, "Sub1BitRate")["Sub1BitRate"]["nBitRate"], 512);
    served.ClearFaults();
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(config.CommitConfig());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    const Login fresh(served.Login(kCapMs));
    ASSERT_NE(fresh.Handle(), 0);
    EXPECT_EQ(DeviceTable(fresh.Handle(), 0), edited);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CommitFaults, ::testing::ValuesIn(kFailedCommits),
                         [](const ::testing::TestParamInfo<FailedCommit>& info) { return info.param.name; });

// Commits that the device accepts, and what it keeps of them.
struct AcceptedCommit {
    const char* name;
    const char* fault;
    int written;
    enum Shows { Written, Old, Highest } shows;
};

void PrintTo(const AcceptedCommit& c, std::ostream* out) { *out << c.fault; }

// clang-format off
const AcceptedCommit kAcceptedCommits[] = {
    {"Ignore", "configManager.setConfig=ignore", 3000, AcceptedCommit::Old},
    {"Adapt", "configManager.setConfig=adapt", 99999, AcceptedCommit::Highest},
    // The device stored the table before its reply was spoilt; the SDK
    // hands the spoilt reply over, and the library asks no more of it.
    {"Garbage", "configManager.setConfig=garbage", 3000, AcceptedCommit::Written},
    {"Truncate", "configManager.setConfig=truncate", 3000, AcceptedCommit::Written},
};
// clang-format on

class AcceptedCommits : public ::testing::TestWithParam<AcceptedCommit> {};

TEST_P(AcceptedCommits, CommitSucceedsAndTheReadBackShowsWhatTheDeviceKept) {
    const AcceptedCommit& c = GetParam();
    ServedDevice served;
    ASSERT_TRUE(served.Started());
    const Login login(served.Login(kCapMs));
    ASSERT_NE(login.Handle(), 0);
    CKXConfigDevice config(login.Handle());
    const Json::Value before = Query(config, "BitRate")["BitRate"];
    ASSERT_LT(before["nMaxBitRate"].asInt(), 99999);
    Set(config, "BitRate", Member("BitRate", "nBitRate", c.written));

    served.AddFault(c.fault);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(config.CommitConfig());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    CKXConfigDevice fresh(login.Handle());
    const Json::Value expected = c.shows == AcceptedCommit::Written ? Json::Value(c.written)
                                 : c.shows == AcceptedCommit::Old   ? before["nBitRate"]
                                                                    : before["nMaxBitRate"];
    EXPECT_EQ(Query(fresh, "BitRate")["BitRate"]["nBitRate"], expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AcceptedCommits, ::testing::ValuesIn(kAcceptedCommits),
                         [](const ::testing::TestParamInfo<AcceptedCommit>& info) { return info.param.name; });

// The login over the network with a wrong password is refused as such.
TEST(NetworkLogin, WrongPasswordIsRefused) {
    ServedDevice served;
    ASSERT_TRUE(served.Started());
    MarkLastError();
    EXPECT_EQ(SdkLoginNetwork("127.0.0.1", served.Port(), kUser, "not-the-password", kCapMs), 0);
    EXPECT_EQ(SdkGetLastError(), SDK_ERR_LOGIN_REFUSED);
}

}  // namespace
