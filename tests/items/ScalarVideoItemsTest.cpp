// Scalar video items of both streams: the reading rules, the writing rules
// and the cycle through the cache to the device.
#include <string>
#include <vector>

#include "SimFixture.h"

using testsupport::Call;
using testsupport::Compact;
using testsupport::DeviceFixture;
using testsupport::ParseJson;

namespace {

// Values in the other stream's entry, so that reading the wrong array shows.
const char* const kDecoyVideo =
    R"({"FPS":99,"FPSMax":99,"BitRate":99,"BitRateControl":"CBR","Quality":99,"QualityRange":99,)"
    R"("GOP":99,"SVCTLayer":99,"BitRateOptions":[99,99]})";

bool IsExtra(const std::string& item) { return item.rfind("Sub1", 0) == 0; }

// A one-channel table whose `item` stream has `video` in entry 0.
Json::Value TableFor(const std::string& item, const std::string& video) {
    Json::Value table;
    table["MainFormat"][0]["Video"] = ParseJson(IsExtra(item) ? kDecoyVideo : video);
    table["ExtraFormat"][0]["Video"] = ParseJson(IsExtra(item) ? video : kDecoyVideo);
    return table;
}

Call StreamCall(const std::string& item, int format) {
    Call call;
    (IsExtra(item) ? call.extraFormat : call.mainFormat) = format;
    return call;
}

struct ReadCase {
    const char* item;
    const char* video;     // the entry's "Video" object
    const char* caps;      // the caps entry's "Video" object, or null for no capability reply
    const char* expected;  // the item object
};

// clang-format off
const ReadCase kReadCases[] = {
    // Frame rate: integer, real truncated, boolean, missing; the maximum only as an integer.
    {"Frame", R"({"FPS":25})", R"({"FPSMax":30})", R"({"Frame":{"nFrameRate":25,"abFrameRate":1,"Max":30}})"},
    {"Frame", R"({"FPS":12.5})", R"({"FPSMax":30.0})", R"({"Frame":{"nFrameRate":12,"abFrameRate":1,"Max":30}})"},
    {"Frame", R"({"FPS":25.9})", R"({"FPSMax":29.97})", R"({"Frame":{"nFrameRate":25,"abFrameRate":1,"Max":0}})"},
    {"Frame", R"({"FPS":true})", R"({"FPSMax":"30"})", R"({"Frame":{"nFrameRate":1,"abFrameRate":1,"Max":0}})"},
    {"Frame", R"({})", R"({})", R"({"Frame":{"nFrameRate":0,"abFrameRate":1,"Max":0}})"},
    {"Sub1Frame", R"({"FPS":15})", R"({"FPSMax":25})", R"({"Sub1Frame":{"nFrameRate":15,"abFrameRate":1,"Max":25}})"},
    {"Sub1Frame", R"({"FPS":7.5})", R"({})", R"({"Sub1Frame":{"nFrameRate":7,"abFrameRate":1,"Max":0}})"},
    {"Sub1Frame", R"({"FPS":true})", R"({})", R"({"Sub1Frame":{"nFrameRate":0,"abFrameRate":1,"Max":0}})"},
    {"Sub1Frame", R"({"FPS":"15"})", R"({})", R"({"Sub1Frame":{"nFrameRate":0,"abFrameRate":1,"Max":0}})"},
    // Bit rate: integer only; limits from the options array, missing elements 0.
    {"BitRate", R"({"BitRate":4096})", R"({"BitRateOptions":[1024,8192]})",
     R"({"BitRate":{"nBitRate":4096,"abBitRate":1,"nMinBitRate":1024,"nMaxBitRate":8192}})"},
    {"BitRate", R"({"BitRate":4096.5})", R"({"BitRateOptions":[1024]})",
     R"({"BitRate":{"nBitRate":0,"abBitRate":1,"nMinBitRate":1024,"nMaxBitRate":0}})"},
    {"Sub1BitRate", R"({"BitRate":512})", R"({"BitRateOptions":[]})",
     R"({"Sub1BitRate":{"nBitRate":512,"abBitRate":1,"nMinBitRate":0,"nMaxBitRate":0}})"},
    // Without a capability reply only the document members are written.
    {"Frame", R"({"FPS":25})", nullptr, R"({"Frame":{"nFrameRate":25,"abFrameRate":1}})"},
    {"Sub1BitRate", R"({"BitRate":512})", nullptr, R"({"Sub1BitRate":{"nBitRate":512,"abBitRate":1}})"},
    // Control: "CBR" alone is 0.
    {"BitRateControl", R"({"BitRateControl":"CBR"})", nullptr,
     R"({"BitRateControl":{"emBitRateControl":0,"abBitRateControl":1}})"},
    {"BitRateControl", R"({"BitRateControl":"VBR"})", nullptr,
     R"({"BitRateControl":{"emBitRateControl":1,"abBitRateControl":1}})"},
    {"Sub1BitRateControl", R"({"BitRateControl":"cbr"})", nullptr,
     R"({"Sub1BitRateControl":{"emBitRateControl":1,"abBitRateControl":1}})"},
    {"Sub1BitRateControl", R"({})", nullptr, R"({"Sub1BitRateControl":{"emBitRateControl":1,"abBitRateControl":1}})"},
    // Quality and its range.
    {"ImageQuality", R"({"Quality":4,"QualityRange":6})", nullptr,
     R"({"ImageQuality":{"emImageQuality":4,"abImageQuality":1,"nQualityRange":6}})"},
    {"Sub1ImageQuality", R"({"Quality":3})", nullptr,
     R"({"Sub1ImageQuality":{"emImageQuality":3,"abImageQuality":1,"nQualityRange":0}})"},
    // Interval and layers: own parent and child names, no flag.
    {"GOP", R"({"GOP":50})", nullptr, R"({"IFrameInterval":{"nIFrameInterval":50}})"},
    {"Sub1GOP", R"({"GOP":50})", nullptr, R"({"Sub1IFrameInterval":{"nSub1IFrameInterval":50}})"},
    {"SVCTLayer", R"({"SVCTLayer":2})", nullptr, R"({"SVCTLayer":{"nSVCTLayer":2}})"},
    {"Sub1SVCTLayer", R"({})", nullptr, R"({"Sub1SVCTLayer":{"nSub1SVCTLayer":0}})"},
};
// clang-format on

class ScalarVideoItemsTest : public DeviceFixture {
protected:
    // The channel's entry 0 of the item's stream, as the device holds it.
    Json::Value DeviceVideo(const std::string& item, int format = 0) const {
        return device->Table(0)[IsExtra(item) ? "ExtraFormat" : "MainFormat"][format]["Video"];
    }
};

TEST_F(ScalarVideoItemsTest, ReadersFollowTheirRules) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.video);
        Json::Value caps;
        const char* stream = IsExtra(c.item) ? "ExtraFormat" : "MainFormat";
        if (c.caps != nullptr) caps[stream][0]["Video"] = ParseJson(c.caps);
        UseTable(TableFor(c.item, c.video), caps);
        if (c.caps == nullptr) device->SetMethodSupported("encode.getConfigCaps", false);
        CKXConfigDevice config(handle);
        Json::Value item = ParseJson(R"({"left":"by the caller"})");
        ASSERT_TRUE(config.QueryConfig(0, 0, "H.264", 0, 0, 0, "H.264", 0, c.item, item));
        EXPECT_EQ(ParseJson(c.expected), item);
    }
}

TEST_F(ScalarVideoItemsTest, ReadersUseTheirStreamsFormatIndex) {
    Json::Value table;
    table["MainFormat"][0]["Video"]["GOP"] = 10;
    table["MainFormat"][1]["Video"]["GOP"] = 11;
    table["ExtraFormat"][0]["Video"]["GOP"] = 20;
    table["ExtraFormat"][1]["Video"]["GOP"] = 21;
    UseTable(table);
    CKXConfigDevice config(handle);
    Call call;
    call.mainFormat = 1;
    call.extraFormat = 0;
    EXPECT_EQ(11, Query(config, "GOP", call)["IFrameInterval"]["nIFrameInterval"].asInt());
    EXPECT_EQ(20, Query(config, "Sub1GOP", call)["Sub1IFrameInterval"]["nSub1IFrameInterval"].asInt());
    // Past the end or negative: members read as missing.
    call.mainFormat = 5;
    call.extraFormat = -1;
    EXPECT_EQ(ParseJson(R"({"IFrameInterval":{"nIFrameInterval":0}})"), Query(config, "GOP", call));
    EXPECT_EQ(ParseJson(R"({"Sub1BitRateControl":{"emBitRateControl":1,"abBitRateControl":1}})"),
              Query(config, "Sub1BitRateControl", call));
}

TEST_F(ScalarVideoItemsTest, CapabilityRequestCarriesTheConfigurationAndIsMadeEveryTime) {
    CKXConfigDevice config(handle);
    Query(config, "BitRate");
    Query(config, "Sub1Frame");
    Query(config, "GOP");
    const auto requests = Requests("encode.getConfigCaps");
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(device->Table(0), requests[1].request["params"]["config"][0]);
    EXPECT_EQ(1u, log->CountOf("configManager.getConfig"));
}

TEST_F(ScalarVideoItemsTest, CapabilityReplyFaults) {
    struct Case {
        const char* reply;  // replaced reply text, or null for a failed request
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {nullptr, R"({"BitRate":{"nBitRate":4096,"abBitRate":1}})"},
        {"not json at all", R"({"BitRate":{"nBitRate":4096,"abBitRate":1,"nMinBitRate":0,"nMaxBitRate":0}})"},
        {R"({"params":{"caps":[{"MainFormat":[{"Video":{"BitRateOptions":[512,640]}}]}]})",
         R"({"BitRate":{"nBitRate":4096,"abBitRate":1,"nMinBitRate":512,"nMaxBitRate":640}})"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply == nullptr ? "failure" : c.reply);
        UseProfile(simdevice::CSimDevice::BuiltInProfile());
        if (c.reply == nullptr)
            faults->FailCalls("encode.getConfigCaps", SDK_ERR_TIMEOUT);
        else
            faults->ReplaceReplies("encode.getConfigCaps", c.reply);
        CKXConfigDevice config(handle);
        EXPECT_EQ(ParseJson(c.expected), Query(config, "BitRate"));
    }
}

TEST_F(ScalarVideoItemsTest, UnparsableTextOrFailedFetch) {
    CKXConfigDevice config(handle);
    // A failed fetch: empty item, and the next query fetches again.
    faults->FailCalls("configManager.getConfig", SDK_ERR_TIMEOUT);
    Json::Value item = ParseJson(R"({"x":1})");
    config.QueryConfig(0, 0, "", 0, 0, 0, "", 0, "Frame", item);
    EXPECT_EQ(Json::Value(Json::objectValue), item);
    EXPECT_EQ(0u, log->CountOf("encode.getConfigCaps"));
    EXPECT_EQ(25, Query(config, "Frame")["Frame"]["nFrameRate"].asInt());
    EXPECT_EQ(2u, log->CountOf("configManager.getConfig"));

    // A reply that is no JSON is cached as it came; the readers refuse it
    // and ask for no capabilities.
    CKXConfigDevice other(handle);
    faults->ReplaceReplies("configManager.getConfig", "{broken");
    log->ClearLog();
    EXPECT_TRUE(Query(other, "BitRate").empty());
    EXPECT_EQ(0u, log->CountOf("encode.getConfigCaps"));
}

TEST_F(ScalarVideoItemsTest, TypeErrorsEmptyTheItem) {
    // clang-format off
    const char* const videos[] = {
        R"({"FPS":"25"})",         // a text where the main frame rate reads an integer
        R"({"FPS":1e20})",         // a real no int holds
        R"({"FPS":{"v":1}})",      // an object
    };
    // clang-format on
    for (const char* video : videos) {
        SCOPED_TRACE(video);
        UseTable(TableFor("Frame", video));
        CKXConfigDevice config(handle);
        Json::Value item = ParseJson(R"({"x":1})");
        config.QueryConfig(0, 0, "", 0, 0, 0, "", 0, "Frame", item);
        EXPECT_EQ(Json::Value(Json::objectValue), item);
    }
    // A format array that is not an array.
    UseTable(ParseJson(R"({"MainFormat":"none","ExtraFormat":[]})"));
    CKXConfigDevice config(handle);
    EXPECT_TRUE(Query(config, "GOP").empty());
}

struct WriteCase {
    const char* item;
    int format;
    const char* object;  // the item object handed to SetConfig
    const char* video;   // expected "Video" members of the entry after the write
};

// clang-format off
const WriteCase kWriteCases[] = {
    {"Frame", 0, R"({"Frame":{"nFrameRate":20,"abFrameRate":1,"Max":25}})", R"({"FPS":20,"GOP":40})"},
    {"Frame", 1, R"({"Frame":{"nFrameRate":12.9}})", R"({"FPS":12,"GOP":24})"},
    {"Frame", 0, R"({"Frame":{"nFrameRate":-5}})", R"({"FPS":-5,"GOP":-10})"},
    {"Sub1Frame", 1, R"({"Sub1Frame":{"nFrameRate":15}})", R"({"FPS":15,"GOP":30})"},
    {"Sub1Frame", 0, R"({})", R"({"FPS":0,"GOP":0})"},
    {"BitRate", 0, R"({"BitRate":{"nBitRate":768,"nMaxBitRate":1}})", R"({"BitRate":768})"},
    {"Sub1BitRate", 2, R"({"Sub1BitRate":{"nBitRate":-1}})", R"({"BitRate":-1})"},
    {"BitRateControl", 0, R"({"BitRateControl":{"emBitRateControl":1}})", R"({"BitRateControl":"VBR"})"},
    {"BitRateControl", 0, R"({"BitRateControl":{"emBitRateControl":-1}})", R"({"BitRateControl":"VBR"})"},
    {"Sub1BitRateControl", 0, R"({"Sub1BitRateControl":{}})", R"({"BitRateControl":"CBR"})"},
    {"ImageQuality", 0, R"({"ImageQuality":{"emImageQuality":2}})", R"({"Quality":2})"},
    {"Sub1ImageQuality", 0, R"({"Sub1ImageQuality":{"emImageQuality":-1}})", R"({"Quality":4})"},
    {"GOP", 0, R"({"IFrameInterval":{"nIFrameInterval":75}})", R"({"GOP":75})"},
    {"GOP", 0, R"({"GOP":{"nIFrameInterval":75}})", R"({"GOP":0})"},
    {"GOP", 0, R"({"IFrameInterval":{"nIFrameInterval":-3}})", R"({"GOP":50})"},
    {"Sub1GOP", 0, R"({"Sub1IFrameInterval":{"nSub1IFrameInterval":50}})", R"({"GOP":50})"},
    {"Sub1GOP", 0, R"({"Sub1IFrameInterval":{"nIFrameInterval":50}})", R"({"GOP":0})"},
    {"SVCTLayer", 0, R"({"SVCTLayer":{"nSVCTLayer":3}})", R"({"SVCTLayer":3})"},
    {"Sub1SVCTLayer", 0, R"({"Sub1SVCTLayer":{"nSub1SVCTLayer":2}})", R"({"SVCTLayer":2})"},
};
// clang-format on

TEST_F(ScalarVideoItemsTest, WritersChangeOnlyTheirEntry) {
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.object);
        UseProfile(simdevice::CSimDevice::BuiltInProfile());
        const Json::Value before = device->Table(0);
        CKXConfigDevice config(handle);
        Query(config, "GOP");  // caches the channel
        Set(config, c.item, ParseJson(c.object), StreamCall(c.item, c.format));
        ASSERT_TRUE(config.CommitConfig());

        Json::Value expected = before;
        Json::Value& video = expected[IsExtra(c.item) ? "ExtraFormat" : "MainFormat"][c.format]["Video"];
        const Json::Value changes = ParseJson(c.video);
        for (const auto& name : changes.getMemberNames()) video[name] = changes[name];
        EXPECT_EQ(expected, device->Table(0));
    }
}

TEST_F(ScalarVideoItemsTest, FrameRateWrittenAsIntegerOverARealOne) {
    UseTable(TableFor("Frame", R"({"FPS":25.0,"GOP":50})"));
    CKXConfigDevice config(handle);
    Query(config, "Frame");
    Set(config, "Frame", ParseJson(R"({"Frame":{"nFrameRate":25}})"));
    ASSERT_TRUE(config.CommitConfig());
    EXPECT_TRUE(DeviceVideo("Frame")["FPS"].isIntegral());
}

TEST_F(ScalarVideoItemsTest, WritesBuildOnEachOtherInTheCache) {
    CKXConfigDevice config(handle);
    Query(config, "BitRate");
    Set(config, "BitRate", ParseJson(R"({"BitRate":{"nBitRate":768}})"));
    EXPECT_EQ(768, Query(config, "BitRate")["BitRate"]["nBitRate"].asInt());
    EXPECT_EQ(1u, log->CountOf("configManager.getConfig"));

    // The interval written last wins over the one a frame rate implies.
    Set(config, "Frame", ParseJson(R"({"Frame":{"nFrameRate":20}})"));
    Set(config, "GOP", ParseJson(R"({"IFrameInterval":{"nIFrameInterval":60}})"));
    EXPECT_EQ(60, Query(config, "GOP")["IFrameInterval"]["nIFrameInterval"].asInt());
    Set(config, "Frame", ParseJson(R"({"Frame":{"nFrameRate":15}})"));
    EXPECT_EQ(30, Query(config, "GOP")["IFrameInterval"]["nIFrameInterval"].asInt());

    // Nothing reaches the device before the commit.
    EXPECT_EQ(4096, DeviceVideo("BitRate")["BitRate"].asInt());
    ASSERT_TRUE(config.CommitConfig());
    EXPECT_EQ(768, DeviceVideo("BitRate")["BitRate"].asInt());
    EXPECT_EQ(30, DeviceVideo("GOP")["GOP"].asInt());
}

TEST_F(ScalarVideoItemsTest, NegativeValueStoresTheCompactTextAgain) {
    UseTable(ParseJson(R"({ "MainFormat": [ { "Video": { "Quality": 4 } } ] })"));
    CKXConfigDevice config(handle);
    Query(config, "ImageQuality");
    Set(config, "ImageQuality", ParseJson(R"({"ImageQuality":{"emImageQuality":-1}})"));
    ASSERT_TRUE(config.CommitConfig());
    EXPECT_EQ(4, DeviceVideo("ImageQuality")["Quality"].asInt());
    // The commit carried the parsed table of the compact text.
    EXPECT_EQ(device->Table(0), Requests("configManager.setConfig")[0].request["params"]["table"]);
}

// A writer that changes nothing leaves the document as it was, even where a
// format entry has no "Video" object to change.
TEST_F(ScalarVideoItemsTest, NegativeValueOnAnEntryWithoutVideoAddsNothing) {
    // clang-format off
    const char* const objects[][2] = {
        {"ImageQuality", R"({"ImageQuality":{"emImageQuality":-1}})"},
        {"Sub1ImageQuality", R"({"Sub1ImageQuality":{"emImageQuality":-1}})"},
        {"GOP", R"({"IFrameInterval":{"nIFrameInterval":-5}})"},
        {"Sub1GOP", R"({"Sub1IFrameInterval":{"nSub1IFrameInterval":-5}})"},
        {"SVCTLayer", R"({"SVCTLayer":{"nSVCTLayer":-1}})"},
        {"Sub1SVCTLayer", R"({"Sub1SVCTLayer":{"nSub1SVCTLayer":-1}})"},
        {"EncodeMode", R"({"EncodeMode":{"Select":{"key":-1}}})"},
        {"Sub1EncodeMode", R"({"Sub1EncodeMode":{"Select":{"key":-1}}})"},
        {"AudioEncode", R"({"AudioEncode":{"Select":{"key":-1}}})"},
        {"Sub1AudioEncode", R"({"Sub1AudioEncode":{"Select":{"key":-1}}})"},
    };
    // clang-format on
    const char* const table = R"({"MainFormat":[{"VideoEnable":true}],"ExtraFormat":[{"VideoEnable":true}]})";
    for (const auto& object : objects) {
        SCOPED_TRACE(object[0]);
        UseTable(ParseJson(table));
        CKXConfigDevice config(handle);
        Query(config, "GOP");
        Set(config, object[0], ParseJson(object[1]));
        ASSERT_TRUE(config.CommitConfig());
        EXPECT_EQ(ParseJson(table), device->Table(0));
    }
}

TEST_F(ScalarVideoItemsTest, RefusedWritesStoreNothing) {
    struct Case {
        const char* item;
        int format;
        const char* object;
    };
    // clang-format off
    const Case cases[] = {
        {"BitRate", 3, R"({"BitRate":{"nBitRate":1}})"},    // past the end
        {"BitRate", -1, R"({"BitRate":{"nBitRate":1}})"},   // negative
        {"Sub1GOP", 3, R"({"Sub1IFrameInterval":{"nSub1IFrameInterval":1}})"},
        {"BitRate", 0, R"({"BitRate":{"nBitRate":"768"}})"},  // a text where a number is read
        {"Frame", 0, R"({"Frame":{"nFrameRate":1e20}})"},     // no int holds it
        {"Frame", 0, R"({"Frame":{"nFrameRate":1500000000}})"},  // twice of it no int holds
        {"ImageQuality", 0, R"({"ImageQuality":[1,2]})"},
        {"SVCTLayer", 0, R"("just a text")"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.object);
        UseProfile(simdevice::CSimDevice::BuiltInProfile());
        const Json::Value before = device->Table(0);
        CKXConfigDevice config(handle);
        Query(config, "GOP");
        Set(config, c.item, ParseJson(c.object), StreamCall(c.item, c.format));
        ASSERT_TRUE(config.CommitConfig());
        EXPECT_EQ(before, device->Table(0));
    }
}

TEST_F(ScalarVideoItemsTest, WriterOnADocumentOfTheWrongShapeStoresNothing) {
    // clang-format off
    const char* const tables[] = {
        R"({"MainFormat":{"0":{}}})",            // format array that is not an array
        R"({"MainFormat":[{"Video":"text"}]})",  // "Video" that is not an object
        R"({"MainFormat":[7]})",                 // entry that is not an object
    };
    // clang-format on
    for (const char* table : tables) {
        SCOPED_TRACE(table);
        UseTable(ParseJson(table));
        CKXConfigDevice config(handle);
        Query(config, "GOP");
        Set(config, "BitRate", ParseJson(R"({"BitRate":{"nBitRate":768}})"));
        ASSERT_TRUE(config.CommitConfig());
        EXPECT_EQ(ParseJson(table), device->Table(0));
    }
}

TEST_F(ScalarVideoItemsTest, WriterOnANeverQueriedChannelSendsNothing) {
    CKXConfigDevice config(handle);
    Set(config, "BitRate", ParseJson(R"({"BitRate":{"nBitRate":768}})"));
    EXPECT_TRUE(config.CommitConfig());
    EXPECT_EQ(0u, log->CountOf("configManager.setConfig"));
    EXPECT_EQ(0u, log->CountOf("configManager.getConfig"));
}

}  // namespace
