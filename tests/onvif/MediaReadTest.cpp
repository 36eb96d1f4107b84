// The media client reading devices of several styles into a snapshot.
#include <gtest/gtest.h>

#include "DeviceNetSdk.h"
#include "DeviceNetSdkOnvif.h"
#include "MediaClient.h"
#include "MediaFixtures.h"
#include "MediaLimits.h"

using namespace onvif;
using namespace onvif_test;

namespace {

const auto kDeadline = std::chrono::steady_clock::now() + std::chrono::hours(1);

// The devices of fixtures/media2 and fixtures/ver10, as read.
const char kMedia2Device[] =
    "media2 sources VS_1,VS_2\n"
    "profile Profile_3 'Second camera' source VS_2 video VEC_3 audio -/-\n"
    "profile Profile_1 'Main stream' source VS_1 video VEC_1 audio ASC_1/AEC_1\n"
    "profile Profile_2 'Sub stream' source VS_1 video VEC_2 audio -/-\n"
    "video VEC_1 'Main' use 1 H264/Main 1920x1080 quality 4 fps 25/0 bitrate 4096 cbr false gov 50\n"
    "  options VEC_1 H264 res 1920x1080,1280x720,640x360 fps 5,10,15,25 gov 1-250 bitrate 64-8192 quality 0-6 profiles "
    "Baseline,Main,High cbr yes\n"
    "  options VEC_1 H265 res 1920x1080,640x360 fps 5,15,25 gov 1-250 bitrate 32-4096 quality 0-6 profiles Main cbr "
    "yes\n"
    "  options VEC_1 JPEG res 1280x720 fps 1,5,10 gov - bitrate 256-8192 quality 1-10 profiles - cbr no\n"
    "video VEC_2 'Sub' use 1 H265/Main 640x360 quality 3 fps 15/0 bitrate 512 cbr true gov 30\n"
    "  options VEC_2 H264 res 1920x1080,1280x720,640x360 fps 5,10,15,25 gov 1-250 bitrate 64-8192 quality 0-6 profiles "
    "Baseline,Main,High cbr yes\n"
    "  options VEC_2 H265 res 1920x1080,640x360 fps 5,15,25 gov 1-250 bitrate 32-4096 quality 0-6 profiles Main cbr "
    "yes\n"
    "  options VEC_2 JPEG res 1280x720 fps 1,5,10 gov - bitrate 256-8192 quality 1-10 profiles - cbr no\n"
    "video VEC_3 'Snapshot' use 1 JPEG/- 1280x720 quality 5 fps 10/0 bitrate 2048 cbr - gov -\n"
    "  options VEC_3 H264 res 1920x1080,1280x720,640x360 fps 5,10,15,25 gov 1-250 bitrate 64-8192 quality 0-6 profiles "
    "Baseline,Main,High cbr yes\n"
    "  options VEC_3 H265 res 1920x1080,640x360 fps 5,15,25 gov 1-250 bitrate 32-4096 quality 0-6 profiles Main cbr "
    "yes\n"
    "  options VEC_3 JPEG res 1280x720 fps 1,5,10 gov - bitrate 256-8192 quality 1-10 profiles - cbr no\n"
    "audio AEC_1 'Voice' use 1 PCMU 64kbit/s 8kHz\n"
    "  options AEC_1 PCMU bitrates 64 rates 8\n"
    "  options AEC_1 MP4A-LATM bitrates 32,64,128 rates 16,48\n"
    "audio AEC_2 'Music' use 0 MP4A-LATM 32kbit/s 16kHz\n"
    "  options AEC_2 PCMU bitrates 64 rates 8\n"
    "  options AEC_2 MP4A-LATM bitrates 32,64,128 rates 16,48\n"
    "addable Profile_2 AEC_2\n"
    "addable Profile_3 AEC_1,AEC_2\n";

const char kVer10Device[] =
    "ver10 sources VS_1,VS_2\n"
    "profile Profile_3 'Second camera' source VS_2 video VEC_3 audio -/-\n"
    "profile Profile_1 'Main stream' source VS_1 video VEC_1 audio ASC_1/AEC_1\n"
    "profile Profile_2 'Sub stream' source VS_1 video VEC_2 audio ASC_1/-\n"
    "video VEC_1 'Main' use 1 H264/Main 1920x1080 quality 4 fps 25/1 bitrate 4096 cbr - gov 50\n"
    "  options VEC_1 JPEG res 1280x720,640x480 fps 1,2,3,4,5 gov - bitrate - quality 0-10 profiles - cbr no\n"
    "  options VEC_1 MPEG4 res 640x480 fps 1,2,3 gov 1-60 bitrate - quality 0-10 profiles Simple,AdvancedSimple cbr "
    "no\n"
    "  options VEC_1 H264 res 1920x1080,1280x720 fps 1,2,3,4 gov 1-100 bitrate 64-8192 quality 0-10 profiles "
    "Baseline,Main,High cbr no\n"
    "video VEC_2 'Sub' use 1 JPEG/- 640x480 quality 5 fps 10/1 bitrate 2048 cbr - gov -\n"
    "  options VEC_2 JPEG res 1280x720,640x480 fps 1,2,3,4,5 gov - bitrate - quality 0-10 profiles - cbr no\n"
    "  options VEC_2 MPEG4 res 640x480 fps 1,2,3 gov 1-60 bitrate - quality 0-10 profiles Simple,AdvancedSimple cbr "
    "no\n"
    "  options VEC_2 H264 res 1920x1080,1280x720 fps 1,2,3,4 gov 1-100 bitrate 64-8192 quality 0-10 profiles "
    "Baseline,Main,High cbr no\n"
    "video VEC_3 'Legacy' use 1 MPEG4/AdvancedSimple 640x480 quality 3 fps 25/1 bitrate 1024 cbr - gov 25\n"
    "  options VEC_3 JPEG res 1280x720,640x480 fps 1,2,3,4,5 gov - bitrate - quality 0-10 profiles - cbr no\n"
    "  options VEC_3 MPEG4 res 640x480 fps 1,2,3 gov 1-60 bitrate - quality 0-10 profiles Simple,AdvancedSimple cbr "
    "no\n"
    "  options VEC_3 H264 res 1920x1080,1280x720 fps 1,2,3,4 gov 1-100 bitrate 64-8192 quality 0-10 profiles "
    "Baseline,Main,High cbr no\n"
    "audio AEC_1 'Voice' use 1 PCMU 64kbit/s 8kHz\n"
    "  options AEC_1 PCMU bitrates 64 rates 8\n"
    "  options AEC_1 MP4A-LATM bitrates 32,64 rates 16,48\n"
    "audio AEC_2 'Music' use 0 MP4A-LATM 32kbit/s 16kHz\n"
    "  options AEC_2 PCMU bitrates 64 rates 8\n"
    "  options AEC_2 MP4A-LATM bitrates 32,64 rates 16,48\n"
    "addable Profile_2 AEC_1,AEC_2\n"
    "addable Profile_3 AEC_1,AEC_2\n";

struct Device {
    std::vector<std::string> directories;
    MediaVersion version;
};

const Device kMedia2{{"media2"}, MediaVersion::Media2};
const Device kVer10{{"ver10"}, MediaVersion::Ver10};

class MediaRead : public ::testing::Test {
protected:
    int Read(const Device& device) {
        LoadDevice(channel, device.directories);
        CMediaClient client(channel, device.version);
        return client.Read(media, kDeadline);
    }

    CScriptedSoapChannel channel;
    MediaSnapshot media;
};

// A device that writes the same things in another style reads the same.
struct Style {
    const char* name;
    Device device;
    const char* expected;
};

const Style kStyles[] = {
    {"media2 tt: tr2: prefixes, GovLength and Profile attributes", kMedia2, kMedia2Device},
    {"media2 ns1: ns2: prefixes, GovLength and Profile elements, lists as elements",
     {{"media2", "media2-ns1"}, MediaVersion::Media2},
     kMedia2Device},
    {"media2 default namespaces", {{"media2", "media2-default"}, MediaVersion::Media2}, kMedia2Device},
    {"ver10 tt: trt: prefixes", kVer10, kVer10Device},
    {"ver10 ns1: ns2: prefixes in a SOAP 1.1 envelope", {{"ver10", "ver10-ns1"}, MediaVersion::Ver10}, kVer10Device},
};

}  // namespace

TEST(MediaReadStyles, EachStyleReadsAsTheSchemaMeansIt) {
    for (const Style& style : kStyles) {
        SCOPED_TRACE(style.name);
        CScriptedSoapChannel channel;
        LoadDevice(channel, style.device.directories);
        CMediaClient client(channel, style.device.version);
        MediaSnapshot read;
        ASSERT_EQ(SDK_OK, client.Read(read, kDeadline));
        EXPECT_EQ(style.expected, Describe(read));
    }
}

// Every element in its own default namespace; members the schema makes
// optional left out; BitrateLimit 2147483647 for "no limit".
TEST_F(MediaRead, MissingOptionalMembersAreAbsentAndNoLimitIsKept) {
    ASSERT_EQ(SDK_OK, Read({{"media2", "media2-each"}, MediaVersion::Media2}));
    const VideoEncoderConfig& main = media.videoConfigs.at("VEC_1");
    EXPECT_EQ("H264", main.encoding);
    EXPECT_FALSE(main.hasRateControl);
    EXPECT_FALSE(main.govLength);
    EXPECT_EQ("", main.profile);
    EXPECT_FALSE(main.constantBitRate);
    const VideoEncoderConfig& sub = media.videoConfigs.at("VEC_2");
    EXPECT_TRUE(sub.hasRateControl);
    EXPECT_EQ(kNoBitrateLimit, sub.bitrateLimit);
    EXPECT_EQ(2, sub.useCount);
    const VideoEncodingOptions& options = media.videoOptions.at("VEC_1").at(0);
    EXPECT_TRUE(options.frameRates.empty());
    EXPECT_FALSE(options.govLength);
    EXPECT_TRUE(options.profiles.empty());
    EXPECT_FALSE(options.constantBitRate);
    ASSERT_TRUE(options.bitrate);
    EXPECT_EQ(8192, options.bitrate->max);
}

// Channel N is the Nth video source; Media2 learns a profile's source
// through its video source configuration, even where the profile names
// only the configuration's token.
TEST_F(MediaRead, ProfilesFollowTheirVideoSources) {
    ASSERT_EQ(SDK_OK, Read(kMedia2));
    EXPECT_EQ((std::vector<std::string>{"VS_1", "VS_2"}), media.videoSources);
    ASSERT_EQ(3u, media.profiles.size());
    EXPECT_EQ("Profile_3", media.profiles[0].token);
    EXPECT_EQ("VS_2", media.profiles[0].videoSourceToken);
    EXPECT_EQ("VS_1", media.profiles[2].videoSourceToken);
}

TEST_F(MediaRead, AsksEachServiceForWhatTheSchemaNames) {
    ASSERT_EQ(SDK_OK, Read(kMedia2));
    const auto profiles = channel.RequestsOf("GetProfiles");
    ASSERT_EQ(1u, profiles.size());
    EXPECT_EQ(Service::Media2, profiles[0].service);
    EXPECT_EQ("http://www.onvif.org/ver20/media/wsdl/GetProfiles", profiles[0].action);
    EXPECT_NE(std::string::npos, profiles[0].body.find(">All</")) << profiles[0].body;
    const auto options = channel.RequestsOf("GetVideoEncoderConfigurationOptions");
    ASSERT_EQ(3u, options.size());
    EXPECT_EQ("VEC_1", TokenOfRequest(options[0].body));
    // The audio a profile without any may take, asked for that profile.
    const auto audio = channel.RequestsOf("GetAudioEncoderConfigurations");
    ASSERT_EQ(3u, audio.size());
    EXPECT_EQ("", TokenOfRequest(audio[0].body));
    EXPECT_EQ("Profile_3", TokenOfRequest(audio[1].body));

    CScriptedSoapChannel ver10;
    LoadDevice(ver10, kVer10.directories);
    CMediaClient client(ver10, MediaVersion::Ver10);
    ASSERT_EQ(SDK_OK, client.Read(media, kDeadline));
    for (const auto& request : ver10.Requests()) {
        EXPECT_EQ(Service::Media, request.service);
        EXPECT_EQ("http://www.onvif.org/ver10/media/wsdl/" + request.operation, request.action);
    }
    EXPECT_EQ(2u, ver10.RequestsOf("GetCompatibleAudioEncoderConfigurations").size());
}

// A device without audio answers its audio operations with faults.
TEST_F(MediaRead, AudioFaultsReadAsNoAudio) {
    LoadDevice(channel, kMedia2.directories);
    channel.Fail("GetAudioEncoderConfigurations", SDK_ERR_SOAP_FAULT);
    CMediaClient client(channel, MediaVersion::Media2);
    MediaSnapshot read;
    // Profile_1 names an audio configuration that no list describes.
    EXPECT_EQ(SDK_ERR_BAD_REPLY, client.Read(read, kDeadline));

    CScriptedSoapChannel silent;
    LoadDevice(silent, {"ver10"});
    silent.Fail("GetCompatibleAudioEncoderConfigurations", SDK_ERR_SOAP_FAULT);
    silent.Fail("GetAudioEncoderConfigurationOptions", SDK_ERR_SOAP_FAULT);
    CMediaClient ver10(silent, MediaVersion::Ver10);
    ASSERT_EQ(SDK_OK, ver10.Read(read, kDeadline));
    EXPECT_TRUE(read.addableAudio.empty());
    EXPECT_TRUE(read.audioOptions.empty());
    EXPECT_EQ(1u, read.audioConfigs.size());
}

// Errors of the channel end the reading with their own code; a reply that
// lacks what the snapshot needs is a bad reply.
TEST_F(MediaRead, ErrorsAndUnreadableReplies) {
    struct Case {
        const char* name;
        const char* operation;
        int failure;       // the channel's error, or SDK_OK for the reply below
        const char* body;  // the reply's Body content
        int expected;
    };
    const char* const envelope =
        "<s:Envelope xmlns:s='http://www.w3.org/2003/05/soap-envelope' "
        "xmlns:tr2='http://www.onvif.org/ver20/media/wsdl' "
        "xmlns:tt='http://www.onvif.org/ver10/schema'><s:Body>%s</s:Body></s:Envelope>";
    const Case cases[] = {
        {"time-out", "GetProfiles", SDK_ERR_TIMEOUT, "", SDK_ERR_TIMEOUT},
        {"fault on the video options", "GetVideoEncoderConfigurationOptions", SDK_ERR_SOAP_FAULT, "",
         SDK_ERR_SOAP_FAULT},
        {"another operation's response", "GetProfiles", SDK_OK, "<tr2:GetVideoSourceConfigurationsResponse/>",
         SDK_ERR_BAD_REPLY},
        {"a profile without a token", "GetProfiles", SDK_OK,
         "<tr2:GetProfilesResponse><tr2:Profiles><tr2:Name>x</tr2:Name></tr2:Profiles></tr2:GetProfilesResponse>",
         SDK_ERR_BAD_REPLY},
        {"a profile's configuration that no list describes", "GetVideoEncoderConfigurations", SDK_OK,
         "<tr2:GetVideoEncoderConfigurationsResponse/>", SDK_ERR_BAD_REPLY},
        {"a configuration without its resolution", "GetVideoEncoderConfigurations", SDK_OK,
         "<tr2:GetVideoEncoderConfigurationsResponse><tr2:Configurations token='VEC_1'><tt:Encoding>H264</"
         "tt:Encoding></tr2:Configurations></tr2:GetVideoEncoderConfigurationsResponse>",
         SDK_ERR_BAD_REPLY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedSoapChannel device;
        LoadDevice(device, kMedia2.directories);
        if (c.failure != SDK_OK) {
            device.Fail(c.operation, c.failure);
        } else {
            std::string reply(envelope);
            reply.replace(reply.find("%s"), 2, c.body);
            device.Reply(c.operation, reply);
        }
        CMediaClient client(device, MediaVersion::Media2);
        MediaSnapshot read;
        EXPECT_EQ(c.expected, client.Read(read, kDeadline));
    }
}

// A reply that lists more than a device has reason to is read up to the
// client's counts, and asks no more of the device.
TEST_F(MediaRead, CountsAreBounded) {
    std::string profiles;
    std::string configs;
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        profiles += "<tr2:Profiles token='P" + n + "'><tr2:Configurations><tr2:VideoSource token='VSC_1'/>" +
                    "<tr2:VideoEncoder token='V" + n + "'/><tr2:AudioEncoder token='AEC_1'/></tr2:Configurations>" +
                    "</tr2:Profiles>";
        configs += "<tr2:Configurations token='V" + n +
                   "'><tt:Encoding>H264</tt:Encoding><tt:Resolution><tt:Width>8</tt:Width><tt:Height>8</tt:Height>"
                   "</tt:Resolution></tr2:Configurations>";
    }
    std::string resolutions;
    for (int i = 1; i <= 300; ++i) {
        resolutions += "<tt:ResolutionsAvailable><tt:Width>" + std::to_string(i) +
                       "</tt:Width><tt:Height>8</tt:Height>"
                       "</tt:ResolutionsAvailable>";
    }
    const std::string head =
        "<s:Envelope xmlns:s='http://www.w3.org/2003/05/soap-envelope' "
        "xmlns:tr2='http://www.onvif.org/ver20/media/wsdl' "
        "xmlns:tt='http://www.onvif.org/ver10/schema'><s:Body>";
    const std::string tail = "</s:Body></s:Envelope>";
    LoadDevice(channel, kMedia2.directories);
    channel.Reply("GetProfiles", head + "<tr2:GetProfilesResponse>" + profiles + "</tr2:GetProfilesResponse>" + tail);
    channel.Reply("GetVideoEncoderConfigurations", head + "<tr2:GetVideoEncoderConfigurationsResponse>" + configs +
                                                       "</tr2:GetVideoEncoderConfigurationsResponse>" + tail);
    channel.Reply("GetVideoEncoderConfigurationOptions",
                  head +
                      "<tr2:GetVideoEncoderConfigurationOptionsResponse><tr2:Options><tt:Encoding>H264</tt:Encoding>" +
                      resolutions + "</tr2:Options></tr2:GetVideoEncoderConfigurationOptionsResponse>" + tail);
    CMediaClient client(channel, MediaVersion::Media2);
    ASSERT_EQ(SDK_OK, client.Read(media, kDeadline));
    EXPECT_EQ(kMaxProfiles, media.profiles.size());
    EXPECT_EQ(kMaxConfigurations, media.videoConfigs.size());
    EXPECT_EQ(kMaxResolutions, media.videoOptions.at("V0").at(0).resolutions.size());
    EXPECT_EQ(kMaxConfigurations, channel.RequestsOf("GetVideoEncoderConfigurationOptions").size());
}
