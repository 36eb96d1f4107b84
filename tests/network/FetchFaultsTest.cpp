// A channel's configuration fetch against each fault kind of the served
// device: a fetch that fails leaves no cache entry (the item object is empty
// and the next query fetches again); a refetching reader whose fetch fails
// keeps the cached text with its edits; a stall ends at the login's cap, or
// at the library's own fetch time-out when the login sets none.
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceNetSdk.h"
#include "NetworkDevice.h"

namespace {

using namespace nettest;
using Clock = std::chrono::steady_clock;

const int kCapMs = 500;
const char* const kBitRate = "BitRate";

struct FaultCase {
    const char* name;   // for the test's name
    const char* fault;  // as the control API takes it
    int code;           // SdkGetLastError after the failed call
};

std::string CaseName(const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; }
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.fault; }

// One served device and a login capped at kCapMs; `clean` holds what the
// BitRate reader shows without faults.
class FaultedLogin : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(served.Started());
        handle = served.Login(kCapMs);
        ASSERT_NE(handle, 0);
        CKXConfigDevice config(handle);
        clean = Query(config, kBitRate);
        ASSERT_TRUE(clean["BitRate"]["nBitRate"].isIntegral()) << testsupport::Compact(clean);
    }
    void TearDown() override {
        if (handle != 0) SdkLogout(handle);
    }

    ServedDevice served;
    long handle = 0;
    Json::Value clean;
};

class FetchFaults : public FaultedLogin, public ::testing::WithParamInterface<FaultCase> {};

// clang-format off
const FaultCase kFailedFetches[] = {
    {"DelayBeyondTheTimeout", "configManager.getConfig=delay:2000", SDK_ERR_TIMEOUT},
    {"Drop", "configManager.getConfig=drop:100", SDK_ERR_TIMEOUT},
    {"Error", "configManager.getConfig=error:77", SDK_ERR_DEVICE_ERROR},
    {"Unsupported", "configManager.getConfig=unsupported", SDK_ERR_DEVICE_ERROR},
    {"Close", "configManager.getConfig=close", SDK_ERR_CONNECTION_LOST},
    {"Offline", "configManager.getConfig=offline:60", SDK_ERR_CONNECTION_LOST},
    {"Huge", "configManager.getConfig=huge:12000", SDK_ERR_REPLY_TOO_LARGE},
};
// clang-format on

TEST_P(FetchFaults, FailedFetchLeavesNoCacheEntry) {
    served.AddFault(GetParam().fault);
    CKXConfigDevice config(handle);
    MarkLastError();
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(Query(config, kBitRate).empty());
    EXPECT_EQ(SdkGetLastError(), GetParam().code);
    EXPECT_LT(MsSince(start), kCapMs + kMarginMs);

    // Nothing was cached: the same object fetches again.
    served.ClearFaults();
    EXPECT_EQ(Query(config, kBitRate), clean);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FetchFaults, ::testing::ValuesIn(kFailedFetches), CaseName);

// A reply that arrives whole but is no configuration text is the device's
// answer: the library caches it, the readers that answer from the cache show
// nothing, and the first refetching reader replaces it.
class BrokenFetch : public FetchFaults {};

// clang-format off
const FaultCase kBrokenReplies[] = {
    // The calls succeed: no code to check.
    {"Garbage", "configManager.getConfig=garbage", SDK_OK},
    {"Truncate", "configManager.getConfig=truncate", SDK_OK},
};
// clang-format on

TEST_P(BrokenFetch, BrokenTextStaysCachedUntilARefetch) {
    served.AddFault(GetParam().fault);
    CKXConfigDevice config(handle);
    EXPECT_TRUE(Query(config, kBitRate).empty());
    served.ClearFaults();
    EXPECT_TRUE(Query(config, kBitRate).empty());
    EXPECT_FALSE(Query(config, "EncodeMode").empty());
    EXPECT_EQ(Query(config, kBitRate), clean);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BrokenFetch, ::testing::ValuesIn(kBrokenReplies), CaseName);

// The readers that always fetch again, each against a few failing
// refetches.
struct RefetchCase {
    std::string reader;
    FaultCase fault;
};

std::vector<RefetchCase> RefetchCases() {
    std::vector<RefetchCase> cases;
    for (const char* reader : {"EncodeMode", "AudioEncode", "Sub1AudioEncode"}) {
        for (const FaultCase& fault : kFailedFetches) {
            const std::string name = fault.name;
            if (name == "DelayBeyondTheTimeout" || name == "Error" || name == "Close") cases.push_back({reader, fault});
        }
    }
    return cases;
}

void PrintTo(const RefetchCase& c, std::ostream* out) { *out << c.reader << " with " << c.fault.fault; }

class RefetchFaults : public FaultedLogin, public ::testing::WithParamInterface<RefetchCase> {};

TEST_P(RefetchFaults, FailedRefetchKeepsTheCachedEditsForTheCommit) {
    const RefetchCase& c = GetParam();
    CKXConfigDevice config(handle);
    Query(config, kBitRate);
    Json::Value edit;
    edit["BitRate"]["nBitRate"] = 3000;
    Set(config, kBitRate, edit);

    served.AddFault(c.fault.fault);
    MarkLastError();
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(Query(config, c.reader).empty());
    EXPECT_EQ(SdkGetLastError(), c.fault.code);
    EXPECT_LT(MsSince(start), kCapMs + kMarginMs);

    served.ClearFaults();
    EXPECT_EQ(Query(config, kBitRate)["BitRate"]["nBitRate"], 3000);
    EXPECT_TRUE(config.CommitConfig());
    CKXConfigDevice fresh(handle);
    EXPECT_EQ(Query(fresh, kBitRate)["BitRate"]["nBitRate"], 3000);
}

INSTANTIATE_TEST_SUITE_P(Readers, RefetchFaults, ::testing::ValuesIn(RefetchCases()),
                         [](const ::testing::TestParamInfo<RefetchCase>& info) {
                             return info.param.reader + info.param.fault.name;
                         });

// The library's own fetch time-out (3 s) ends a stall when the login sets
// no cap.
TEST(FetchTimeout, StallEndsAtTheLibrarysFetchTimeout) {
    ServedDevice served;
    ASSERT_TRUE(served.Started());
    const Login login(served.Login(0));
    ASSERT_NE(login.Handle(), 0);
    served.AddFault("configManager.getConfig=delay:4000");
    CKXConfigDevice config(login.Handle());
    MarkLastError();
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(Query(config, kBitRate).empty());
    const long elapsed = MsSince(start);
    EXPECT_EQ(SdkGetLastError(), SDK_ERR_TIMEOUT);
    EXPECT_GE(elapsed, 2500);
    EXPECT_LT(elapsed, 3000 + kMarginMs);
}

}  // namespace
