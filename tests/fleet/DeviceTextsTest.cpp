// A device's own texts through the tools: kxdevice serves and keeps them,
// and a fleet change with a backup, its restore, a capture over the
// network and a replay of the capture with a state file all leave them as
// the device sent them, whatever their encoding.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceTexts.h"
#include "FleetHarness.h"

namespace fleettest {
namespace {

using testsupport::DeviceText;
using testsupport::kDeviceTexts;

const int kTexts = static_cast<int>(sizeof kDeviceTexts / sizeof kDeviceTexts[0]);

// Inserts `fields` at the start of the first object after `key` in `text`.
void InsertAfter(std::string& text, const std::string& key, const std::string& fields) {
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    text.insert(text.find('{', at) + 1, fields);
}

// The built-in camera whose channel 0 has the text as its "Title" and as
// the name and value of a member of its first main-stream format, written
// as the device writes it.
std::string ProfileWith(const DeviceText& text) {
    std::string profile = ReadFile(SIM_PROFILE_PATH);
    InsertAfter(profile, "\"table\"", "\"Title\":" + text.json + ",");
    InsertAfter(profile, "\"Video\"", text.json + ":" + text.json + ",");
    return profile;
}

// Channel 0's table in a profile or state file.
Json::Value TableIn(const std::string& path) {
    const Json::Value profile = ParseJson(ReadFile(path));
    for (const Json::Value& channel : profile["channels"]) {
        if (channel["channel"].asInt() == 0) return channel["table"];
    }
    ADD_FAILURE() << "no channel 0 in " << path;
    return Json::Value();
}

TEST(DeviceTexts, KeptThroughChangeRestoreCaptureAndReplay) {
    TempDir dir;
    std::vector<std::string> profiles;
    for (int i = 0; i < kTexts; ++i) {
        const std::string path = dir.Path("profile" + std::to_string(i) + ".json");
        WriteFile(path, ProfileWith(kDeviceTexts[i]));
        profiles.insert(profiles.end(), {"--device-profile", std::to_string(i + 1) + ":" + path});
    }
    DeviceFleet fleet(kTexts, profiles);
    ASSERT_TRUE(fleet.Started());
    const std::vector<std::string> common{"--inventory", fleet.Inventory(), "--timeout", "5000"};
    std::vector<std::string> change = common;
    change.insert(change.end(), {"--backup", dir.Path("backup"), "set", "BitRate", "2048", "commit"});
    const Outcome changed = Kxconfig(change);
    ASSERT_EQ(changed.status, 0) << changed.out << changed.err;
    std::vector<std::string> restore = common;
    restore.insert(restore.end(), {"restore", dir.Path("backup")});
    const Outcome restored = Kxconfig(restore);
    ASSERT_EQ(restored.status, 0) << restored.out << restored.err;

    for (int i = 0; i < kTexts; ++i) {
        const DeviceText& text = kDeviceTexts[i];
        SCOPED_TRACE(text.what);
        const std::string url = "http://127.0.0.1:" + std::to_string(fleet.Port(i + 1));
        const std::string captured = dir.Path("captured" + std::to_string(i) + ".json");
        const Outcome capture = Kxconfig({"--device", url, "--user", "admin", "capture", captured});
        ASSERT_EQ(capture.status, 0) << capture.err;
        const Json::Value table = TableIn(captured);
        EXPECT_EQ(table["Title"].asString(), text.bytes);
        EXPECT_EQ(table["MainFormat"][0]["Video"][text.bytes].asString(), text.bytes);
        EXPECT_EQ(table["MainFormat"][0]["Video"]["BitRate"].asInt(), 4096) << "not restored";

        const std::string state = dir.Path("state" + std::to_string(i) + ".json");
        const Outcome replay = Kxconfig({"--profile", captured, "--state", state, "set", "Frame", "20", "commit"});
        ASSERT_EQ(replay.status, 0) << replay.err;
        const Json::Value kept = TableIn(state);
        EXPECT_EQ(kept["Title"].asString(), text.bytes);
        EXPECT_EQ(kept["MainFormat"][0]["Video"][text.bytes].asString(), text.bytes);
        EXPECT_EQ(kept["MainFormat"][0]["Video"]["FPS"].asInt(), 20);
    }
}

}  // namespace
}  // namespace fleettest
