// Capability requests against each fault kind of the served device: a
// request that fails leaves the readers without choices and limits, exactly
// as an in-process device whose capability requests fail; a reply that comes
// whole but does not parse reads as such a reply does in process. (A reply
// cut in half is left out: the readers keep what the parser made of the
// part that came, which moves with where the cut falls. Cut configuration
// texts are covered with the fetches.)
#include <chrono>
#include <ostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceNetSdk.h"
#include "DeviceNetSdkSim.h"
#include "NetworkDevice.h"
#include "device/ItemDispatch.h"

namespace {

using namespace nettest;
using Clock = std::chrono::steady_clock;

const int kCapMs = 300;
const char* const kCaps = "encode.getConfigCaps";

struct CapsCase {
    const char* name;
    const char* fault;
    int code;                 // SdkGetLastError after the query; SDK_OK where no call fails
    bool unreadable = false;  // the request succeeds with a reply that does not parse
};

void PrintTo(const CapsCase& c, std::ostream* out) { *out << c.fault; }

// clang-format off
const CapsCase kCases[] = {
    {"Unsupported", "encode.getConfigCaps=unsupported", SDK_OK},
    {"Error", "encode.getConfigCaps=error:77", SDK_ERR_DEVICE_ERROR},
    {"Garbage", "encode.getConfigCaps=garbage", SDK_OK, true},
    {"Close", "encode.getConfigCaps=close", SDK_ERR_CONNECTION_LOST},
    {"DelayBeyondTheTimeout", "encode.getConfigCaps=delay:2000", SDK_ERR_TIMEOUT},
    {"Drop", "encode.getConfigCaps=drop:100", SDK_ERR_TIMEOUT},
    {"Offline", "encode.getConfigCaps=offline:60", SDK_ERR_CONNECTION_LOST},
    // Larger than the library's capability buffer.
    {"Huge", "encode.getConfigCaps=huge:40000", SDK_ERR_REPLY_TOO_LARGE},
    {"SupportQueryError", "system.listMethod=error:77", SDK_ERR_DEVICE_ERROR},
};
// clang-format on

// Each readable item on a fresh object over `handle`.
std::map<std::string, Json::Value> ReadAll(long handle) {
    std::map<std::string, Json::Value> items;
    for (std::size_t i = 0; i < configdevice::g_queryItemCount; ++i) {
        CKXConfigDevice config(handle);
        items[configdevice::g_queryItems[i].name] = Query(config, configdevice::g_queryItems[i].name);
    }
    return items;
}

// The items of the built-in camera in process: with its capabilities, with
// every capability request failing, and with capability replies that do
// not parse.
struct Reference {
    std::map<std::string, Json::Value> withCaps;
    std::map<std::string, Json::Value> withoutCaps;
    std::map<std::string, Json::Value> unreadableCaps;
};

Reference InProcessReference() {
    auto device = std::make_shared<simdevice::CSimDevice>(simdevice::CSimDevice::BuiltInProfile());
    auto faults = std::make_shared<simdevice::CFaultyDevice>(device);
    const Login login(SdkLoginDevice(faults));
    Reference reference;
    reference.withCaps = ReadAll(login.Handle());
    faults->FailCalls(kCaps, 77, -1);
    reference.withoutCaps = ReadAll(login.Handle());
    faults->ClearFaults();
    faults->ReplaceReplies(kCaps, "<html>device busy</html>", -1);
    reference.unreadableCaps = ReadAll(login.Handle());
    return reference;
}

class CapsFaults : public ::testing::TestWithParam<CapsCase> {};

TEST_P(CapsFaults, ReadersGoWithoutChoicesAndLimits) {
    const Reference reference = InProcessReference();
    // The readers whose objects the capabilities shape.
    std::vector<std::string> readers;
    for (const auto& item : reference.withCaps)
        if (item.second != reference.withoutCaps.at(item.first)) readers.push_back(item.first);
    ASSERT_FALSE(readers.empty());

    ServedDevice served;
    ASSERT_TRUE(served.Started());
    const Login login(served.Login(kCapMs));
    ASSERT_NE(login.Handle(), 0);
    {
        // Unfaulted, the network shows the capabilities as the process does.
        CKXConfigDevice config(login.Handle());
        EXPECT_EQ(Query(config, readers.front()), reference.withCaps.at(readers.front()));
    }
    const std::map<std::string, Json::Value>& expected =
        GetParam().unreadable ? reference.unreadableCaps : reference.withoutCaps;
    // A login keeps the device's answers to support queries: the faulted
    // reads go through a login that has not asked yet.
    const Login faulted(served.Login(kCapMs));
    ASSERT_NE(faulted.Handle(), 0);
    served.AddFault(GetParam().fault);
    for (const std::string& name : readers) {
        CKXConfigDevice config(faulted.Handle());
        MarkLastError();
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(Query(config, name), expected.at(name)) << name;
        EXPECT_LT(MsSince(start), kCapMs + kMarginMs) << name;
        if (GetParam().code != SDK_OK) {
            EXPECT_EQ(SdkGetLastError(), GetParam().code) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CapsFaults, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CapsCase>& info) { return info.param.name; });

}  // namespace
