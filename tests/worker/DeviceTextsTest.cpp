// A device's texts through the library: members that no item touches go
// back with the commit byte for byte, whatever their encoding, and ASCII
// documents are written exactly as JsonCpp's own writers write them.
#include <string>

#include "worker/JsonText.h"
#include "DeviceTexts.h"
#include "SimFixture.h"

// The writers the texts were first written with, for comparison.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif

using testsupport::DeviceFixture;
using testsupport::DeviceText;
using testsupport::ParseJson;

namespace {

using DeviceTextsTest = DeviceFixture;

TEST_F(DeviceTextsTest, UntouchedMembersGoBackByteForByte) {
    for (const DeviceText& text : testsupport::kDeviceTexts) {
        SCOPED_TRACE(text.what);
        Json::Value profile = simdevice::CSimDevice::BuiltInProfile();
        Json::Value& table = profile["channels"][0]["table"];
        table["Title"] = ParseJson(text.json);
        ASSERT_EQ(text.bytes, table["Title"].asString());
        table["MainFormat"][0]["Video"][text.bytes] = text.bytes;
        UseProfile(profile);

        CKXConfigDevice config(handle);
        Json::Value item = Query(config, "BitRate");
        item["BitRate"]["nBitRate"] = 2048;
        Set(config, "BitRate", item);
        ASSERT_TRUE(config.CommitConfig());

        const auto sent = Requests("configManager.setConfig");
        ASSERT_EQ(1u, sent.size());
        for (const Json::Value& held : {sent[0].request["params"]["table"], device->Table(0)}) {
            EXPECT_EQ(2048, held["MainFormat"][0]["Video"]["BitRate"].asInt());
            EXPECT_EQ(text.bytes, held["Title"].asString());
            EXPECT_EQ(text.bytes, held["MainFormat"][0]["Video"][text.bytes].asString());
        }
    }
}

TEST(JsonText, AsciiDocumentsAreWrittenAsJsonCppWritesThem) {
    // clang-format off
    const char* const documents[] = {
        R"({"a":[1,2,3],"b":{},"c":[],"d":null,"e":1.5,"f":-0.0,"g":1e300,"h":18446744073709551615,
            "i":-9223372036854775808,"j":"x\u0001\u001f\u007f\"\\/\b\f\n\r\t","k\u0000z":"a\u0000b"})",
        "// before\n{/* in */ \"a\" : 1 // after\n, \"b\" : [[1, 2], [3, [4]], {\"q\" : []}]}\n/* end */",
        "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34]",
        R"({"params":{"table":{"MainFormat":[{"Video":{"Compression":"H.264","Width":1920,"FPS":25}}]}}})",
        "\"text\"", "12", "null",
    };
    // clang-format on
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        for (const bool comments : {false, true}) {
            Json::Reader reader;
            Json::Value value;
            ASSERT_TRUE(reader.parse(document, value, comments));
            EXPECT_EQ(value.toStyledString(), configdevice::StyledText(value));
            EXPECT_EQ(Json::FastWriter().write(value), configdevice::CompactText(value));
        }
    }
}

TEST(JsonText, BytesOutsideAsciiAreWrittenAsTheyAre) {
    for (const DeviceText& text : testsupport::kDeviceTexts) {
        SCOPED_TRACE(text.what);
        Json::Value value;
        value[text.bytes] = text.bytes;
        const std::string quoted = testsupport::Quoted(text.bytes);
        EXPECT_EQ("{" + quoted + ":" + quoted + "}\n", configdevice::CompactText(value));
        EXPECT_EQ("{\n\t" + quoted + " : " + quoted + "\n}\n", configdevice::StyledText(value));
    }
}

}  // namespace
