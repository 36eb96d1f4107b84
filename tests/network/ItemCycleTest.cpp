// The whole item cycle over the network for every item the library
// dispatches: query, write of the reference's example, commit, and read-back
// through a fresh object. The same cycle on the in-process simulated device
// gives the same item objects: the network carries what the library sends
// and what the device answers, and nothing else.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceNetSdk.h"
#include "DeviceNetSdkSim.h"
#include "DispatchedItems.h"
#include "ItemReference.h"
#include "NetworkDevice.h"

namespace {

using namespace nettest;
using testsupport::DispatchedNames;

// The reference's example write of an item, or null.
Json::Value WriteObject(const std::string& name) {
    const itemsdoc::ItemEntry* entry = itemsdoc::FindItem(name);
    return entry != nullptr && entry->writeExample != nullptr ? testsupport::ParseJson(entry->writeExample)
                                                              : Json::Value();
}

// Every readable item of the channel, each on a fresh object.
Json::Value QueryAll(long handle, const Call& call) {
    Json::Value items(Json::objectValue);
    for (const std::string& name : DispatchedNames(true)) {
        CKXConfigDevice config(handle);
        items[name] = Query(config, name, call);
    }
    return items;
}

Json::Value QueryEach(CKXConfigDevice& config, const std::vector<std::string>& names, const Call& call) {
    Json::Value items(Json::objectValue);
    for (const std::string& name : names) items[name] = Query(config, name, call);
    return items;
}

// What one device shows over the cycles on one channel: every readable item
// first, then for each written item its read-back items before the write,
// the commit's result, and the read-back items on a fresh object after it;
// every readable item again at the end. The writes follow one another, so
// two devices that start alike stay alike.
Json::Value RunCycles(long handle, int channel) {
    Call call;
    call.channel = channel;
    Json::Value seen;
    seen["queries"] = QueryAll(handle, call);
    for (const std::string& name : DispatchedNames(false)) {
        const configdevice::ItemDescriptor* item = configdevice::FindItemDescriptor(name);
        const Json::Value write = WriteObject(name);
        if (item == nullptr || write.isNull()) continue;  // reported by the test
        const std::vector<std::string> readBack = itemsdoc::ReadBackItems(*item);
        Json::Value& cycle = seen["writes"][name];
        CKXConfigDevice config(handle);
        // The read-back items' queries also put the channel in the cache.
        cycle["before"] = QueryEach(config, readBack, call);
        Set(config, name, write, call);
        cycle["committed"] = config.CommitConfig();
        CKXConfigDevice fresh(handle);
        cycle["after"] = QueryEach(fresh, readBack, call);
    }
    seen["final"] = QueryAll(handle, call);
    return seen;
}

// The built-in camera with channel 0's table and capabilities on both
// channels: the built-in channel 1 already holds several of the example
// values, which would then show nothing.
Json::Value CycleProfile() {
    Json::Value profile = simdevice::CSimDevice::BuiltInProfile();
    profile["channels"][1]["table"] = profile["channels"][0]["table"];
    profile["channels"][1]["caps"] = profile["channels"][0]["caps"];
    return profile;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

class ItemCycle : public ::testing::TestWithParam<int> {};

TEST_P(ItemCycle, EveryItemGoesRoundOverTheNetworkAsOnTheSimulatedDevice) {
    const int channel = GetParam();
    const int otherChannel = 1 - channel;
    const std::string profile = testsupport::Compact(CycleProfile());
    const kxtest::TempDir dir;
    std::ofstream(dir.Path("profile.json")) << profile;
    ServedDevice served({"--profile", dir.Path("profile.json")});
    ASSERT_TRUE(served.Started());
    const Login network(served.Login(800));
    ASSERT_NE(network.Handle(), 0);
    const Login simulated(SdkLoginSimulated(profile.c_str()));
    ASSERT_NE(simulated.Handle(), 0);

    Call other;
    other.channel = otherChannel;
    const Json::Value otherBefore = QueryAll(network.Handle(), other);
    const Json::Value overNetwork = RunCycles(network.Handle(), channel);
    const Json::Value inProcess = RunCycles(simulated.Handle(), channel);
    // The commits reached the channel they name and no other.
    EXPECT_EQ(QueryAll(network.Handle(), other), otherBefore);

    std::vector<std::string> mismatches;
    for (const char* phase : {"queries", "final"}) {
        for (const std::string& name : inProcess[phase].getMemberNames()) {
            const Json::Value& expected = inProcess[phase][name];
            if (expected.empty())
                mismatches.push_back(std::string(phase) + " " + name + ": empty on the simulated device");
            if (overNetwork[phase][name] != expected)
                mismatches.push_back(std::string(phase) + " " + name + ": " +
                                     testsupport::Compact(overNetwork[phase][name]) + " over the network, " +
                                     testsupport::Compact(expected) + " in process");
        }
    }
    for (const std::string& name : DispatchedNames(false)) {
        if (WriteObject(name).isNull()) {
            mismatches.push_back(name + ": the reference has no example write");
            continue;
        }
        const Json::Value& net = overNetwork["writes"][name];
        const Json::Value& sim = inProcess["writes"][name];
        if (!net["committed"].asBool()) mismatches.push_back(name + ": the commit over the network failed");
        if (sim["after"] == sim["before"])
            mismatches.push_back(name + ": the example write shows in none of " + testsupport::Compact(sim["before"]));
        for (const char* step : {"before", "after"}) {
            if (net[step] != sim[step])
                mismatches.push_back(name + " " + step + ": " + testsupport::Compact(net[step]) +
                                     " over the network, " + testsupport::Compact(sim[step]) + " in process");
        }
    }
    EXPECT_TRUE(mismatches.empty()) << Joined(mismatches);
}

INSTANTIATE_TEST_SUITE_P(Channels, ItemCycle, ::testing::Values(0, 1), [](const ::testing::TestParamInfo<int>& info) {
    return "Channel" + std::to_string(info.param);
});

}  // namespace
