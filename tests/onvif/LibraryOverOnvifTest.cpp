// The library's items read and written through the translation: each item
// ONVIF can express reads as it does on the library's own devices and keeps
// what is set, and the others are absent or refused in words.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ConfigDevice.h"
#include "DeviceNetSdk.h"
#include "MediaFixture.h"

namespace {

using onviftest::TranslatingEndpoint;

Json::Value Parsed(const std::string& text) {
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
}

// The member at a dotted path ("Frame.nFrameRate").
Json::Value At(const Json::Value& item, const std::string& path) {
    Json::Value value = item;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t dot = path.find('.', start);
        const std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        value = value.isObject() ? value[name] : Json::Value();
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return value;
}

class LibraryOverOnvif : public ::testing::Test {
protected:
    void SetUp() override { Login(onviftest::Camera()); }
    void TearDown() override { SdkLogout(handle); }

    void Login(onvif::MediaSnapshot media) {
        if (handle != 0) SdkLogout(handle);
        endpoint = std::make_shared<TranslatingEndpoint>(std::move(media));
        handle = SdkLoginEndpoint(endpoint);
        ASSERT_NE(0, handle);
    }

    Json::Value Query(CKXConfigDevice& device, const std::string& name, const char* mainMode = "H.264H",
                      const char* extraMode = "H.264") {
        Json::Value item;
        device.QueryConfig(0, 0, mainMode, 0, 0, 0, extraMode, 0, name, item);
        return item;
    }
    Json::Value Query(const std::string& name, const char* mainMode = "H.264H", const char* extraMode = "H.264") {
        CKXConfigDevice device(handle);
        return Query(device, name, mainMode, extraMode);
    }

    // Reads an item (the library sets only a channel it holds), sets one
    // and commits; the commit's outcome.
    bool SetAndCommit(const std::string& name, const std::string& itemText, const std::string& read = "Frame") {
        CKXConfigDevice device(handle);
        Query(device, read);
        device.SetConfig(0, 0, 0, 0, 0, name, Parsed(itemText));
        return device.CommitConfig();
    }

    std::string LastDetail() {
        char text[512] = {0};
        SdkGetLastErrorDetail(text, sizeof text);
        return text;
    }

    std::shared_ptr<TranslatingEndpoint> endpoint;
    long handle = 0;
};

struct ReadCase {
    const char* item;
    const char* path;
    const char* expected;  // JSON
};

// As the library reads the fixture camera: the main stream from Profile_1,
// the extra stream from Profile_2.
const ReadCase kReads[] = {
    {"EncodeMode", "EncodeMode.Select", R"({"key": 8, "value": "H.264H"})"},
    {"EncodeMode", "EncodeMode.Size", "5"},
    {"EncodeMode", "EncodeMode.3", R"({"key": 10, "value": "H.265"})"},
    {"EncodeMode", "EncodeMode.4", R"({"key": 5, "value": "MJPG"})"},
    {"Resolution", "Resolution.Select", R"({"key": 27, "value": "1080P"})"},
    {"Resolution", "Resolution.Size", "4"},
    {"Resolution", "Resolution.2", R"({"key": 0, "value": "D1"})"},
    {"Resolution", "Resolution.3", R"({"key": 5, "value": "NHD"})"},
    {"Frame", "Frame", R"({"nFrameRate": 25, "abFrameRate": 1, "Max": 25})"},
    {"BitRate", "BitRate", R"({"nBitRate": 4096, "abBitRate": 1, "nMinBitRate": 256, "nMaxBitRate": 8192})"},
    {"BitRateControl", "BitRateControl.emBitRateControl", "0"},
    {"ImageQuality", "ImageQuality", R"({"emImageQuality": 4, "abImageQuality": 1, "nQualityRange": 6})"},
    {"GOP", "IFrameInterval.nIFrameInterval", "50"},
    {"SVCTLayer", "SVCTLayer.nSVCTLayer", "0"},
    {"AudioEnable", "MainStream.AudioEnable", "true"},
    {"AudioEncode", "AudioEncode.Select", R"({"key": 2, "value": "G.711A"})"},
    {"AudioEncode", "AudioEncode.Size", "4"},
    {"AudioEncode", "AudioFrequency.Select.value", "8000"},
    {"Sub1VideoEnable", "Sub1Stream.bVideoEnable", "true"},
    {"Sub1EncodeMode", "Sub1EncodeMode.Select", R"({"key": 7, "value": "H.264"})"},
    {"Sub1Resolution", "Sub1Resolution.Select", R"({"key": 0, "value": "D1"})"},
    {"Sub1Frame", "Sub1Frame.nFrameRate", "15"},
    {"Sub1BitRate", "Sub1BitRate.nBitRate", "1024"},
    {"Sub1BitRateControl", "Sub1BitRateControl.emBitRateControl", "1"},
    {"Sub1ImageQuality", "Sub1ImageQuality.emImageQuality", "3"},
    {"Sub1GOP", "Sub1IFrameInterval.nSub1IFrameInterval", "30"},
    {"Sub1AudioEnable", "Sub1Stream.Sub1AudioEnable", "false"},
    {"Sub1AudioEncode", "Sub1AudioEncode.Select.value", R"("")"},
};

TEST_F(LibraryOverOnvif, ItemsReadAsOnTheLibrarysDevices) {
    for (const ReadCase& c : kReads) {
        EXPECT_EQ(Parsed(c.expected), At(Query(c.item), c.path)) << c.item << " " << c.path;
    }
}

struct WriteCase {
    const char* item;
    const char* written;
    const char* readItem;
    const char* path;
    const char* expected;  // JSON
};

// Set, committed, and read by a new object from the device.
const WriteCase kWrites[] = {
    {"Frame", R"({"Frame": {"nFrameRate": 15}})", "Frame", "Frame.nFrameRate", "15"},
    {"BitRate", R"({"BitRate": {"nBitRate": 2048}})", "BitRate", "BitRate.nBitRate", "2048"},
    {"BitRateControl", R"({"BitRateControl": {"emBitRateControl": 1}})", "BitRateControl",
     "BitRateControl.emBitRateControl", "1"},
    {"ImageQuality", R"({"ImageQuality": {"emImageQuality": 2}})", "ImageQuality", "ImageQuality.emImageQuality", "2"},
    {"GOP", R"({"IFrameInterval": {"nIFrameInterval": 40}})", "GOP", "IFrameInterval.nIFrameInterval", "40"},
    {"Resolution", R"({"Resolution": {"Select": {"key": 26}}})", "Resolution", "Resolution.Select.key", "26"},
    {"EncodeMode", R"({"EncodeMode": {"Select": {"key": 9}}})", "EncodeMode", "EncodeMode.Select.key", "9"},
    {"EncodeMode", R"({"EncodeMode": {"Select": {"key": 10}}})", "EncodeMode", "EncodeMode.Select.key", "10"},
    {"AudioEnable", R"({"MainStream": {"AudioEnable": false}})", "AudioEnable", "MainStream.AudioEnable", "false"},
    {"AudioEncode", R"({"AudioEncode": {"Select": {"key": 3}}})", "AudioEncode", "AudioEncode.Select.key", "3"},
    {"AudioEncode", R"({"AudioEncode": {"Select": {"key": 8}}})", "AudioEncode", "AudioEncode.Select.key", "8"},
    {"AudioSF", R"({"AudioFrequency": {"Select": {"value": 16000}}, "Sub1AudioFrequency": {"Select": {"value": 0}}})",
     "AudioEncode", "AudioFrequency.Select.value", "16000"},
    {"Sub1Frame", R"({"Sub1Frame": {"nFrameRate": 10}})", "Sub1Frame", "Sub1Frame.nFrameRate", "10"},
    {"Sub1BitRate", R"({"Sub1BitRate": {"nBitRate": 512}})", "Sub1BitRate", "Sub1BitRate.nBitRate", "512"},
    {"Sub1BitRateControl", R"({"Sub1BitRateControl": {"emBitRateControl": 0}})", "Sub1BitRateControl",
     "Sub1BitRateControl.emBitRateControl", "0"},
    {"Sub1ImageQuality", R"({"Sub1ImageQuality": {"emImageQuality": 5}})", "Sub1ImageQuality",
     "Sub1ImageQuality.emImageQuality", "5"},
    {"Sub1GOP", R"({"Sub1IFrameInterval": {"nSub1IFrameInterval": 20}})", "Sub1GOP",
     "Sub1IFrameInterval.nSub1IFrameInterval", "20"},
    {"Sub1Resolution", R"({"Sub1Resolution": {"Select": {"key": 5}}})", "Sub1Resolution", "Sub1Resolution.Select.key",
     "5"},
    {"Sub1EncodeMode", R"({"Sub1EncodeMode": {"Select": {"key": 5}}})", "Sub1EncodeMode", "Sub1EncodeMode.Select.key",
     "5"},
    {"Sub1AudioEnable", R"({"Sub1Stream": {"Sub1AudioEnable": true}})", "Sub1AudioEnable", "Sub1Stream.Sub1AudioEnable",
     "true"},
};

TEST_F(LibraryOverOnvif, ItemsSetAreReadBackFromTheDevice) {
    for (const WriteCase& c : kWrites) {
        Login(onviftest::Camera());
        EXPECT_TRUE(SetAndCommit(c.item, c.written, c.readItem)) << c.item << ": " << LastDetail();
        EXPECT_EQ(1, endpoint->sets) << c.item;
        EXPECT_EQ(Parsed(c.expected), At(Query(c.readItem), c.path)) << c.item << " " << c.written;
    }
}

TEST_F(LibraryOverOnvif, EveryQualityLevelReadsBackAsSet) {
    for (int level = 1; level <= 6; ++level) {
        const std::string written = R"({"ImageQuality": {"emImageQuality": )" + std::to_string(level) + "}}";
        ASSERT_TRUE(SetAndCommit("ImageQuality", written)) << LastDetail();
        EXPECT_EQ(level, Query("ImageQuality")["ImageQuality"]["emImageQuality"].asInt());
    }
}

struct RefusalCase {
    const char* item;
    const char* written;
    const char* sentence;  // within the refusal's detail
};

const RefusalCase kRefusals[] = {
    {"SVCTLayer", R"({"SVCTLayer": {"nSVCTLayer": 2}})", "ONVIF has no setting for SVCTLayer"},
    {"Sub1SVCTLayer", R"({"Sub1SVCTLayer": {"nSub1SVCTLayer": 2}})", "ONVIF has no setting for SVCTLayer"},
    {"Sub1VideoEnable", R"({"Sub1Stream": {"bVideoEnable": false}})", "VideoEnable of ExtraFormat stays true"},
    {"Resolution", R"({"Resolution": {"Select": {"key": 33}}})", "offers no resolution 2048x1536 for H.264 on VEC_1"},
    {"BitRate", R"({"BitRate": {"nBitRate": 100000}})", "bit rates from 256 to 8192 kbit/s"},
    {"Frame", R"({"Frame": {"nFrameRate": 12}})", "offers no frame rate 12 for H.264 on VEC_1"},
    {"GOP", R"({"IFrameInterval": {"nIFrameInterval": 500}})", "GOP from 1 to 100"},
    {"ImageQuality", R"({"ImageQuality": {"emImageQuality": 7}})", "image quality levels 1 to 6"},
    {"EncodeMode", R"({"EncodeMode": {"Select": {"key": 0}}})", "the device offers no MPEG4 on VEC_1"},
    {"EncodeMode", R"({"EncodeMode": {"Select": {"key": 11}}})", "ONVIF has no video encoding SVAC"},
    {"AudioEncode", R"({"AudioEncode": {"Select": {"key": 5}}})", "ONVIF has no audio encoding G.729"},
    {"AudioSF", R"({"AudioFrequency": {"Select": {"value": 44100}}})", "whole kHz"},
    {"AudioSF", R"({"AudioFrequency": {"Select": {"value": 32000}}})", "no sample rate 32000 Hz for G.711A on AEC_1"},
};

TEST_F(LibraryOverOnvif, WhatOnvifCannotExpressIsRefusedInWordsAndNothingIsSent) {
    for (const RefusalCase& c : kRefusals) {
        Login(onviftest::Camera());
        EXPECT_FALSE(SetAndCommit(c.item, c.written)) << c.item;
        EXPECT_EQ(SDK_ERR_REFUSED, SdkGetLastError()) << c.item;
        EXPECT_NE(std::string::npos, LastDetail().find(c.sentence)) << c.item << ": " << LastDetail();
        EXPECT_EQ(0, endpoint->sets) << c.item;
    }
}

TEST_F(LibraryOverOnvif, AnUnchangedTableSendsNothing) {
    onvif::MediaSnapshot media = onviftest::Camera();
    media.videoConfigs["VEC_1"].bitrateLimit = onvif::kNoBitrateLimit;
    Login(media);
    for (const char* item : {"EncodeMode", "Sub1EncodeMode", "BitRate", "AudioEncode"}) {
        CKXConfigDevice device(handle);
        Query(device, item);
        EXPECT_TRUE(device.CommitConfig()) << item << ": " << LastDetail();
    }
    EXPECT_EQ(0, endpoint->sets);
    EXPECT_EQ(onvif::kNoBitrateLimit, endpoint->media.videoConfigs["VEC_1"].bitrateLimit);
}

// The library writes twice the frame rate as the GOP; the frame rate's
// limit follows the encoding the library holds before it commits.
TEST_F(LibraryOverOnvif, FrameRatesComeFromTheEncodingHeld) {
    CKXConfigDevice device(handle);
    Query(device, "EncodeMode");
    device.SetConfig(0, 0, 0, 0, 0, "EncodeMode", Parsed(R"({"EncodeMode": {"Select": {"key": 5}}})"));
    EXPECT_EQ(15, Query(device, "Frame")["Frame"]["Max"].asInt());
    device.SetConfig(0, 0, 0, 0, 0, "Resolution", Parsed(R"({"Resolution": {"Select": {"key": 26}}})"));
    device.SetConfig(0, 0, 0, 0, 0, "Frame", Parsed(R"({"Frame": {"nFrameRate": 15}})"));
    ASSERT_TRUE(device.CommitConfig()) << LastDetail();
    const onvif::VideoEncoderConfig& vec = endpoint->media.videoConfigs["VEC_1"];
    EXPECT_EQ("JPEG", vec.encoding);
    EXPECT_EQ(15, vec.frameRateLimit);
    EXPECT_FALSE(vec.govLength.has_value());
}

// After a commit the library keeps the text it sent, not what the device
// made of it (a profile H.265 does not have, a frequency the new audio
// encoding does not take): the next commit of the same object goes through.
TEST_F(LibraryOverOnvif, ASecondCommitAfterTheDeviceAdjustedGoesThrough) {
    CKXConfigDevice device(handle);
    Query(device, "Frame");
    device.SetConfig(0, 0, 0, 0, 0, "EncodeMode", Parsed(R"({"EncodeMode": {"Select": {"key": 10}}})"));
    device.SetConfig(0, 0, 0, 0, 0, "AudioEnable", Parsed(R"({"MainStream": {"AudioEnable": false}})"));
    ASSERT_TRUE(device.CommitConfig()) << LastDetail();
    EXPECT_EQ("Main", endpoint->media.videoConfigs["VEC_1"].profile);
    device.SetConfig(0, 0, 0, 0, 0, "BitRate", Parsed(R"({"BitRate": {"nBitRate": 3000}})"));
    ASSERT_TRUE(device.CommitConfig()) << LastDetail();
    EXPECT_EQ(3000, endpoint->media.videoConfigs["VEC_1"].bitrateLimit);
    EXPECT_EQ(2, endpoint->sets);
}

// With audio off the "Audio" members have no configuration to go to.
TEST_F(LibraryOverOnvif, AudioMembersOfAStreamWithoutAudioSendNothing) {
    EXPECT_TRUE(SetAndCommit("Sub1AudioEncode", R"({"Sub1AudioEncode": {"Select": {"key": 2}}})")) << LastDetail();
    EXPECT_EQ(0, endpoint->sets);
}

// The commit stands, as the camera answered it; a read-back finds the
// settings kept, and the warning names the configuration that kept them.
TEST_F(LibraryOverOnvif, ADeviceThatKeepsItsSettingsIsReported) {
    endpoint->applies = false;
    EXPECT_TRUE(SetAndCommit("BitRate", R"({"BitRate": {"nBitRate": 2048}})")) << LastDetail();
    ASSERT_EQ(1u, endpoint->warnings.size());
    EXPECT_NE(std::string::npos, endpoint->warnings[0].find("did not apply it: ")) << endpoint->warnings[0];
}

TEST_F(LibraryOverOnvif, MediaVer10HasNoBitRateControlAndNoH265) {
    Login(onviftest::Camera(onvif::MediaVersion::Ver10));
    const Json::Value modes = Query("EncodeMode")["EncodeMode"];
    EXPECT_EQ(4, modes["Size"].asInt());
    for (int i = 0; i < 4; ++i) EXPECT_NE("H.265", modes[std::to_string(i)]["value"].asString());
    EXPECT_FALSE(SetAndCommit("BitRateControl", R"({"BitRateControl": {"emBitRateControl": 1}})"));
    EXPECT_NE(std::string::npos, LastDetail().find("no setting for BitRateControl")) << LastDetail();
    EXPECT_TRUE(SetAndCommit("BitRate", R"({"BitRate": {"nBitRate": 2048}})")) << LastDetail();
}

TEST_F(LibraryOverOnvif, ChannelsPastTheVideoSourcesReadNothing) {
    CKXConfigDevice device(handle);
    Json::Value item;
    device.QueryConfig(1, 0, "H.264", 0, 0, 0, "H.264", 0, "BitRate", item);
    EXPECT_TRUE(item.empty() || item.isNull());
}

}  // namespace
