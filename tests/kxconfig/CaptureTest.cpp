// kxconfig capture, through the built program: the profile it writes
// replays the device it was taken from.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KxconfigRun.h"

namespace {

using kxtest::Kxconfig;
using kxtest::Outcome;
using Args = std::vector<std::string>;

Args With(Args first, const Args& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

std::string DumpOf(const Args& device) {
    const Outcome outcome = Kxconfig(With(device, {"--json", "dump"}));
    EXPECT_EQ(0, outcome.status) << outcome.err;
    return outcome.out;
}

// Built-in, from a profile whose only channel is 1, and from a state file
// after a commit: each channel's dump on the captured profile is the
// device's own.
TEST(KxconfigCapture, ProfileReplaysTheDevice) {
    kxtest::TempDir dir;
    const std::string state = dir.Path("state.json");
    ASSERT_EQ(0, Kxconfig({"--state", state, "set", "BitRate", "2048", "set", "Resolution", "720P", "commit"}).status);
    struct Row {
        Args device;
        std::vector<int> channels;
        const char* notice;
    };
    // clang-format off
    const Row rows[] = {
        {{}, {0, 1}, "captured channels 0, 1 of "},
        {{"--profile", kxtest::CameraProfilePath()}, {1}, "captured channel 1 of "},
        {{"--state", state}, {0, 1}, "captured channels 0, 1 of "},
    };
    // clang-format on
    for (const Row& row : rows) {
        const std::string captured = dir.Path("captured.json");
        const Outcome capture = Kxconfig(With(row.device, {"capture", captured}));
        ASSERT_EQ(0, capture.status) << capture.err;
        EXPECT_NE(std::string::npos, capture.err.find(row.notice)) << capture.err;
        const Json::Value profile = kxtest::ParseJson(kxtest::ReadFile(captured));
        ASSERT_EQ(row.channels.size(), profile["channels"].size()) << kxtest::ReadFile(captured);
        for (std::size_t i = 0; i < row.channels.size(); ++i) {
            const std::string channel = std::to_string(row.channels[i]);
            EXPECT_EQ(row.channels[i], profile["channels"][static_cast<int>(i)]["channel"].asInt());
            EXPECT_EQ(DumpOf(With(row.device, {"--channel", channel})),
                      DumpOf({"--profile", captured, "--channel", channel}))
                << channel;
        }
    }
    // The committed values are the state's, not the built-in device's.
    const Json::Value replayed =
        kxtest::ResultOf(kxtest::ParseJson(DumpOf({"--profile", dir.Path("captured.json")})), "dump")["items"];
    EXPECT_EQ(2048, kxtest::At(replayed, "BitRate.BitRate.nBitRate").asInt());
}

// The supported methods are recorded: a device without capabilities gives
// a profile without them, which still replays; one without getConfig has
// nothing to capture and leaves the file as it was.
TEST(KxconfigCapture, MethodsTheDeviceSupports) {
    kxtest::TempDir dir;
    Json::Value camera = kxtest::ParseJson(kxtest::ReadFile(kxtest::CameraProfilePath()));
    camera["methods"] = Json::Value(Json::arrayValue);
    camera["methods"].append("configManager.getConfig");
    camera["methods"].append("configManager.setConfig");
    const std::string noCaps = dir.Path("no-caps.json");
    kxtest::WriteFile(noCaps, camera.toStyledString());
    const std::string captured = dir.Path("captured.json");
    ASSERT_EQ(0, Kxconfig({"--profile", noCaps, "capture", captured}).status);
    const Json::Value profile = kxtest::ParseJson(kxtest::ReadFile(captured));
    EXPECT_EQ(camera["methods"], profile["methods"]);
    EXPECT_FALSE(profile["channels"][0].isMember("caps"));
    EXPECT_EQ(DumpOf({"--profile", noCaps, "--channel", "1"}), DumpOf({"--profile", captured, "--channel", "1"}));

    camera["methods"] = Json::Value(Json::arrayValue);
    kxtest::WriteFile(noCaps, camera.toStyledString());
    const std::string before = kxtest::ReadFile(captured);
    const Outcome refused = Kxconfig({"--profile", noCaps, "capture", captured});
    EXPECT_EQ(1, refused.status);
    EXPECT_NE(std::string::npos, refused.err.find("does not support configManager.getConfig")) << refused.err;
    EXPECT_EQ(before, kxtest::ReadFile(captured));

    const Outcome unwritable = Kxconfig({"capture", dir.Path("missing/captured.json")});
    EXPECT_EQ(1, unwritable.status);
    EXPECT_NE(std::string::npos, unwritable.err.find("cannot write profile file")) << unwritable.err;
}

}  // namespace
