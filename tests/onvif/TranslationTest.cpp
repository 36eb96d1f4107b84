// The translation's calls on snapshots built in code: the replies' shapes,
// the errors the library's devices give, the plan of a set, and the names
// against the library's vocabulary.
#include <string>

#include <gtest/gtest.h>
#include <json/json.h>

#include "DeviceNetSdk.h"
#include "MediaFixture.h"
#include "Translation.h"
#include "TranslationShared.h"
#include "vocabulary/CompressionNames.h"
#include "vocabulary/ResolutionNames.h"

namespace {

using namespace onvif;

LibraryRequest Request(const std::string& text) {
    LibraryRequest request;
    EXPECT_TRUE(ReadLibraryRequest(text, request)) << text;
    return request;
}

LibraryRequest GetConfig(int channel = 0) {
    return Request(R"({"method": "configManager.getConfig", "params": {"channel": )" + std::to_string(channel) +
                   R"(, "name": "Encode", "onlyLocal": true}})");
}

Json::Value ParsedReply(const Answer& answer) {
    Json::Value reply;
    EXPECT_EQ(SDK_OK, answer.error) << answer.detail;
    Json::Reader().parse(answer.reply, reply);
    return reply;
}

Json::Value Table(const MediaSnapshot& media) {
    return ParsedReply(ConfigReply(GetConfig(), media))["params"]["table"];
}

LibraryRequest SetConfig(const Json::Value& table) {
    Json::Value request;
    request["method"] = "configManager.setConfig";
    request["params"]["channel"] = 0;
    request["params"]["name"] = "Encode";
    request["params"]["table"] = table;
    return Request(Json::FastWriter().write(request));
}

Answer Plan(const Json::Value& table, const MediaSnapshot& media, MediaChanges& changes) {
    return PlanSet(SetConfig(table), media, changes);
}

// The changes of a set the translation takes.
MediaChanges Taken(const Json::Value& table, const MediaSnapshot& media) {
    MediaChanges changes;
    const Answer answer = Plan(table, media, changes);
    EXPECT_EQ(SDK_OK, answer.error) << answer.detail;
    return changes;
}

struct ErrorCase {
    const char* request;
    int error;
};

// In the order the library's devices check: method, channel given, channel
// there, name.
const ErrorCase kErrors[] = {
    {R"({"method": "magicBox.reboot", "params": {"channel": 0}})", SDK_ERR_UNKNOWN_METHOD},
    {R"({"method": "system.listMethod", "params": {"name": "encode.getConfigCaps"}})", SDK_ERR_UNKNOWN_METHOD},
    {R"({"method": "configManager.getConfig", "params": {"name": "Encode"}})", SDK_ERR_BAD_REQUEST},
    {R"({"method": "configManager.getConfig", "params": {"channel": "0", "name": "Encode"}})", SDK_ERR_BAD_REQUEST},
    {R"({"method": "configManager.getConfig", "params": {"channel": 1, "name": "Encode"}})", SDK_ERR_BAD_CHANNEL},
    {R"({"method": "configManager.getConfig", "params": {"channel": -1, "name": "Encode"}})", SDK_ERR_BAD_CHANNEL},
    {R"({"method": "encode.getConfigCaps", "params": {"channel": 2}})", SDK_ERR_BAD_CHANNEL},
    {R"({"method": "configManager.getConfig", "params": {"channel": 0, "name": "Network"}})", SDK_ERR_REFUSED},
    {R"({"method": "configManager.setConfig", "params": {"channel": 0, "name": "Record", "table": {}}})",
     SDK_ERR_REFUSED},
    {R"({"method": "configManager.setConfig", "params": {"channel": 0, "name": "Encode", "table": 3}})",
     SDK_ERR_REFUSED},
};

TEST(Translation, ErrorsAreTheLibrarysDevicesOwn) {
    const MediaSnapshot media = onviftest::Camera();
    for (const ErrorCase& c : kErrors) {
        const LibraryRequest request = Request(c.request);
        Answer answer;
        MediaChanges changes;
        switch (request.kind) {
            case RequestKind::GetCaps: answer = CapsReply(request, media); break;
            case RequestKind::SetConfig: answer = PlanSet(request, media, changes); break;
            default: answer = ConfigReply(request, media); break;
        }
        EXPECT_EQ(c.error, answer.error) << c.request;
        EXPECT_TRUE(changes.Empty()) << c.request;
    }
    LibraryRequest request;
    EXPECT_FALSE(ReadLibraryRequest("not json", request));
    EXPECT_FALSE(ReadLibraryRequest("[1, 2]", request));
}

TEST(Translation, TranslatesTheThreeCallsOnACameraWithAProfile) {
    MediaSnapshot media = onviftest::Camera();
    for (const char* method : {"configManager.getConfig", "encode.getConfigCaps", "configManager.setConfig"})
        EXPECT_TRUE(Translates(method, media)) << method;
    EXPECT_FALSE(Translates("system.listMethod", media));
    EXPECT_FALSE(Translates("configManager.getConfigX", media));
    for (MediaProfile& profile : media.profiles) profile.videoEncoderToken.clear();
    EXPECT_FALSE(Translates("configManager.getConfig", media));
    EXPECT_EQ(SDK_ERR_UNKNOWN_METHOD, ConfigReply(GetConfig(), media).error);
}

TEST(Translation, RepliesHaveTheLibrarysDeviceShape) {
    const Json::Value reply = ParsedReply(ConfigReply(GetConfig(), onviftest::Camera()));
    EXPECT_TRUE(reply["result"].asBool());
    EXPECT_TRUE(reply["id"].isIntegral());
    const Json::Value& table = reply["params"]["table"];
    ASSERT_EQ(3u, table["MainFormat"].size());
    EXPECT_EQ(table["MainFormat"][0], table["MainFormat"][2]);
    ASSERT_EQ(1u, table["ExtraFormat"].size());
    const Json::Value& video = table["MainFormat"][0]["Video"];
    EXPECT_EQ("H.264", video["Compression"].asString());
    EXPECT_EQ("High", video["Profile"].asString());
    EXPECT_EQ(1920, video["Width"].asInt());
    EXPECT_EQ(1080, video["Height"].asInt());
    EXPECT_EQ("CBR", video["BitRateControl"].asString());
    EXPECT_FALSE(video.isMember("SVCTLayer"));
    EXPECT_EQ(8000, table["MainFormat"][0]["Audio"]["Frequency"].asInt());
    EXPECT_FALSE(table["ExtraFormat"][0].isMember("Audio"));
    EXPECT_FALSE(table["ExtraFormat"][0]["AudioEnable"].asBool());

    const Json::Value caps =
        ParsedReply(CapsReply(Request(R"({"method": "encode.getConfigCaps", "params": {"channel": 0}})"),
                              onviftest::Camera()))["params"]["caps"];
    ASSERT_EQ(1u, caps.size());
    const Json::Value& capsVideo = caps[0]["MainFormat"][0]["Video"];
    EXPECT_EQ(Json::Value("H.265"), capsVideo["CompressionTypes"][1]);
    EXPECT_EQ(Json::Value("720P"), capsVideo["IndividualResolution"]["MJPG"][0]);
    EXPECT_EQ(3u, capsVideo["H264Profile"].size());
    EXPECT_EQ(256, capsVideo["BitRateOptions"][0].asInt());
}

TEST(Translation, OneProfileOnTheSourceHasNoExtraStream) {
    MediaSnapshot media = onviftest::Camera();
    media.profiles.pop_back();
    Json::Value table = Table(media);
    EXPECT_FALSE(table.isMember("ExtraFormat"));
    MediaChanges changes;
    // What the library's lookups leave behind is no change...
    table["ExtraFormat"][0]["Audio"]["Frequency"] = 0;
    EXPECT_EQ(SDK_OK, Plan(table, media, changes).error);
    // ...a value is.
    table["ExtraFormat"][0]["Video"]["BitRate"] = 512;
    const Answer answer = Plan(table, media, changes);
    EXPECT_EQ(SDK_ERR_REFUSED, answer.error);
    EXPECT_NE(std::string::npos, answer.detail.find("no extra stream"));
}

TEST(Translation, SecondVideoSourceIsChannelOne) {
    MediaSnapshot media = onviftest::Camera();
    media.videoSources.push_back("VS_2");
    media.profiles[1].videoSourceToken = "VS_2";
    const Json::Value reply = ParsedReply(ConfigReply(GetConfig(1), media));
    EXPECT_EQ(704, reply["params"]["table"]["MainFormat"][0]["Video"]["Width"].asInt());
    EXPECT_FALSE(reply["params"]["table"].isMember("ExtraFormat"));
}

TEST(Translation, OnlyTheChangedConfigurationIsSentWhole) {
    const MediaSnapshot media = onviftest::Camera();
    Json::Value table = Table(media);
    table["ExtraFormat"][0]["Video"]["BitRate"] = 2048;
    const MediaChanges changes = Taken(table, media);
    ASSERT_EQ(1u, changes.video.size());
    VideoEncoderConfig expected = media.videoConfigs.at("VEC_2");
    expected.bitrateLimit = 2048;
    EXPECT_TRUE(SameVideo(expected, changes.video[0]));
    EXPECT_TRUE(changes.audio.empty());
    EXPECT_TRUE(changes.warnings.empty());
}

TEST(Translation, AChangeToAnotherMainEntryIsNotDropped) {
    const MediaSnapshot media = onviftest::Camera();
    Json::Value table = Table(media);
    table["MainFormat"][2]["Video"]["BitRate"] = 2048;
    MediaChanges changes = Taken(table, media);
    ASSERT_EQ(1u, changes.video.size());
    EXPECT_EQ(2048, changes.video[0].bitrateLimit);

    table["MainFormat"][1]["Video"]["BitRate"] = 3072;
    const Answer answer = Plan(table, media, changes);
    EXPECT_EQ(SDK_ERR_REFUSED, answer.error);
    EXPECT_NE(std::string::npos, answer.detail.find("different values of Video.BitRate")) << answer.detail;
    EXPECT_TRUE(changes.Empty());
}

TEST(Translation, NoBitrateLimitShowsAsTheHighestTheDeviceTakes) {
    MediaSnapshot media = onviftest::Camera();
    media.videoConfigs["VEC_1"].bitrateLimit = kNoBitrateLimit;
    EXPECT_EQ(8192, Table(media)["MainFormat"][0]["Video"]["BitRate"].asInt());
    EXPECT_TRUE(Taken(Table(media), media).Empty());
    onviftest::OptionsFor(media, "VEC_1", "H264").bitrate.reset();
    EXPECT_EQ(0, Table(media)["MainFormat"][0]["Video"]["BitRate"].asInt());
}

TEST(Translation, ASharedConfigurationChangesWithAWarningNamingTheOthers) {
    MediaSnapshot media = onviftest::Camera();
    media.videoConfigs["VEC_1"].useCount = 3;
    MediaProfile third = media.profiles[0];
    third.token = "Profile_3";
    third.name = "Third";
    MediaProfile unnamed = third;
    unnamed.token = "P4";
    unnamed.name = "";
    unnamed.videoSourceToken = "VS_9";
    media.profiles.push_back(third);
    media.profiles.push_back(unnamed);
    Json::Value table = Table(media);
    table["MainFormat"][0]["Video"]["GOP"] = 25;
    const MediaChanges changes = Taken(table, media);
    ASSERT_EQ(1u, changes.warnings.size());
    EXPECT_EQ("the video encoder configuration VEC_1 is shared with the profiles Third, P4: they change too",
              changes.warnings[0]);
}

TEST(Translation, AGopThatFollowsTheFrameRateKeepsWithinTheRange) {
    MediaSnapshot media = onviftest::Camera();
    onviftest::OptionsFor(media, "VEC_1", "H264").govLength = IntRange{1, 30};
    Json::Value table = Table(media);
    table["MainFormat"][0]["Video"]["FPS"] = 20;
    table["MainFormat"][0]["Video"]["GOP"] = 40;
    MediaChanges changes = Taken(table, media);
    ASSERT_EQ(1u, changes.video.size());
    EXPECT_EQ(30, changes.video[0].govLength);
    ASSERT_EQ(1u, changes.warnings.size());
    EXPECT_NE(std::string::npos, changes.warnings[0].find("30 is sent"));
    table["MainFormat"][0]["Video"]["GOP"] = 41;
    EXPECT_EQ(SDK_ERR_REFUSED, Plan(table, media, changes).error);
}

TEST(Translation, AudioSwitchedOnAndOff) {
    MediaSnapshot media = onviftest::Camera();
    Json::Value table = Table(media);
    table["MainFormat"][0]["AudioEnable"] = false;
    table["ExtraFormat"][0]["AudioEnable"] = true;
    MediaChanges changes = Taken(table, media);
    ASSERT_EQ(1u, changes.removeAudio.size());
    EXPECT_EQ("Profile_1", changes.removeAudio[0]);
    ASSERT_EQ(1u, changes.addAudio.size());
    EXPECT_EQ(std::make_pair(std::string("Profile_2"), std::string("AEC_2")), changes.addAudio[0]);

    media.addableAudio.clear();
    const Answer answer = Plan(table, media, changes);
    EXPECT_EQ(SDK_ERR_REFUSED, answer.error);
    EXPECT_NE(std::string::npos, answer.detail.find("no audio encoder configuration to add to the profile Sub"));
}

TEST(Translation, MediaVer10ShowsNoBitRateControl) {
    const MediaSnapshot media = onviftest::Camera(MediaVersion::Ver10);
    Json::Value table = Table(media);
    EXPECT_FALSE(table["MainFormat"][0]["Video"].isMember("BitRateControl"));
    table["MainFormat"][0]["Video"]["BitRateControl"] = "CBR";
    MediaChanges changes;
    const Answer answer = Plan(table, media, changes);
    EXPECT_EQ(SDK_ERR_REFUSED, answer.error);
    EXPECT_NE(std::string::npos, answer.detail.find("ver10")) << answer.detail;
}

// Every name the translation gives is one the library's vocabulary holds
// for the same thing.
TEST(TranslationNames, AreTheLibrarysVocabulary) {
    MediaSnapshot media = onviftest::Camera();
    const Json::Value caps =
        ParsedReply(CapsReply(Request(R"({"method": "encode.getConfigCaps", "params": {"channel": 0}})"),
                              media))["params"]["caps"][0]["MainFormat"][0];
    for (const Json::Value& name : caps["Video"]["CompressionTypes"])
        EXPECT_LE(0, VideoCompressionIndex(name.asString())) << name;
    for (const Json::Value& name : caps["Audio"]["CompressionTypes"])
        EXPECT_LE(0, AudioCompressionIndex(name.asString())) << name;

    // Each size of the library's tables, offered by a device, reads as the
    // same row under either video standard.
    for (int standard = 0; standard <= 1; ++standard) {
        const char* const* rows = ResolutionTable(standard);
        for (int row = 0; row < kResolutionSizedRowCount; ++row) {
            VideoSize size;
            ResolutionSizeFromIndex(row, size.width, size.height, standard);
            media.videoOptions["VEC_1"] = {onviftest::OptionsFor(media, "VEC_1", "H264")};
            media.videoOptions["VEC_1"][0].resolutions = {size};
            const std::string text =
                ParsedReply(CapsReply(Request(R"({"method": "encode.getConfigCaps", "params": {"channel": 0}})"),
                                      media))["params"]["caps"][0]["MainFormat"][0]["Video"]["ResolutionTypes"][0]
                    .asString();
            const bool named = text == rows[row] || text == rows[kResolutionRowCount + row];
            EXPECT_TRUE(named) << "row " << row << " standard " << standard << " offered as " << text;
        }
    }
}

}  // namespace
