// The channel configuration cache: look-up-or-fetch, refresh, look-up,
// store-back, and reading texts from their buffers.
#include <cstring>
#include <string>

#include "worker/EncodeConfigConvert.h"
#include "worker/JsonText.h"
#include "SimFixture.h"

using testsupport::DeviceFixture;
using testsupport::ParseJson;

namespace {

using ChannelCacheTest = DeviceFixture;

Json::Value Parsed(const char* text) {
    Json::Value doc;
    EXPECT_TRUE(CEncodeConfigConvert::ParseConfigText(text, doc));
    return doc;
}

TEST_F(ChannelCacheTest, FetchesOncePerChannelAndRetriesAFailure) {
    CEncodeConfigConvert worker(handle);
    EXPECT_EQ(nullptr, worker.LookUp(0));
    faults->FailCalls("configManager.getConfig", SDK_ERR_TIMEOUT);
    EXPECT_EQ(nullptr, worker.LookUpOrFetch(0));
    EXPECT_EQ(0u, worker.CachedChannelCount());

    const char* text = worker.LookUpOrFetch(0);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(text, worker.LookUpOrFetch(0));
    EXPECT_EQ(text, worker.LookUp(0));
    EXPECT_EQ(device->Table(0), Parsed(text)["params"]["table"]);
    EXPECT_EQ(2u, log->CountOf("configManager.getConfig"));
    // The buffer is zero-filled past the text.
    const std::size_t length = std::strlen(text);
    for (std::size_t i = length; i < CEncodeConfigConvert::kConfigBufferSize; ++i) ASSERT_EQ('\0', text[i]);
}

TEST_F(ChannelCacheTest, RefreshReplacesUncommittedChangesAndAFailedOneKeepsThem) {
    CEncodeConfigConvert worker(handle);
    Json::Value item;
    worker.QueryBitRate(0, 0, item);
    Json::Value edit;
    edit["BitRate"]["nBitRate"] = 777;
    ASSERT_TRUE(worker.SetBitRate(0, 0, edit));

    faults->FailCalls("configManager.getConfig", SDK_ERR_TIMEOUT);
    EXPECT_EQ(nullptr, worker.Refresh(0));
    worker.QueryBitRate(0, 0, item);
    EXPECT_EQ(777, item["BitRate"]["nBitRate"].asInt());

    ASSERT_NE(nullptr, worker.Refresh(0));
    worker.QueryBitRate(0, 0, item);
    EXPECT_EQ(4096, item["BitRate"]["nBitRate"].asInt());
}

TEST_F(ChannelCacheTest, StoreBackNeedsRoomForTheTextAndItsZeroByte) {
    CEncodeConfigConvert worker(handle);
    EXPECT_FALSE(worker.StoreBack(0, Json::Value(Json::objectValue)));  // not cached
    ASSERT_NE(nullptr, worker.LookUpOrFetch(0));
    const std::string before = worker.LookUp(0);

    // {"s":"..."} and its line end are 9 bytes besides the padding.
    Json::Value doc;
    doc["s"] = std::string(CEncodeConfigConvert::kConfigBufferSize - 9, 'x');
    EXPECT_FALSE(worker.StoreBack(0, doc));
    EXPECT_EQ(before, worker.LookUp(0));

    doc["s"] = std::string(CEncodeConfigConvert::kConfigBufferSize - 10, 'x');
    ASSERT_TRUE(worker.StoreBack(0, doc));
    EXPECT_EQ(CEncodeConfigConvert::kConfigBufferSize - 1, std::strlen(worker.LookUp(0)));
}

TEST_F(ChannelCacheTest, WriteThatOutgrowsTheBufferIsRefused) {
    // A device text whose compact form leaves 4 bytes free; the write adds 9.
    Json::Value table = ParseJson(R"({"MainFormat":[{"Video":{"BitRate":1}}]})");
    table["Pad"] = "";
    UseTable(table);
    std::size_t length = 0;
    {
        CEncodeConfigConvert probe(handle);
        length = configdevice::CompactText(Parsed(probe.LookUpOrFetch(0))).size();
    }
    table["Pad"] = std::string(CEncodeConfigConvert::kConfigBufferSize - 1 - 4 - length, 'p');
    device->SetTable(0, table);

    CEncodeConfigConvert worker(handle);
    ASSERT_NE(nullptr, worker.LookUpOrFetch(0));
    Json::Value edit;
    edit["BitRate"]["nBitRate"] = 2;
    ASSERT_TRUE(worker.SetBitRate(0, 0, edit));
    const std::string before = worker.LookUp(0);
    EXPECT_EQ(CEncodeConfigConvert::kConfigBufferSize - 1 - 4, before.size());

    edit["BitRate"]["nBitRate"] = 1234567890;
    EXPECT_FALSE(worker.SetBitRate(0, 0, edit));
    EXPECT_EQ(before, worker.LookUp(0));
}

TEST(BufferTextTest, ReadsUpToTheZeroByteAndNeverPastTheBuffer) {
    Json::Value doc;
    // A buffer filled to its last byte has no zero byte: the text is the
    // whole buffer, which here is not a complete document.
    char full[8];
    std::memcpy(full, "[1,2,3,4", 8);
    EXPECT_FALSE(configdevice::ParseBufferText(full, sizeof full, doc, true));
    char exact[8];
    std::memcpy(exact, "[1,2,3]", 8);
    ASSERT_TRUE(configdevice::ParseBufferText(exact, sizeof exact, doc, true));
    EXPECT_EQ(3u, doc.size());
    // Bytes after the first zero byte are not part of the text.
    const char tail[] = "[1]\0garbage";
    ASSERT_TRUE(configdevice::ParseBufferText(tail, sizeof tail, doc, true));
    EXPECT_EQ(1u, doc.size());
    EXPECT_FALSE(configdevice::ParseBufferText(nullptr, 8, doc, true));
}

TEST_F(ChannelCacheTest, TextNestedDeeperThanTheParserGoesIsNotParsedAndNotWritten) {
    const std::string deep =
        R"({"params":{"table":{"MainFormat":[{"Video":)" + std::string(1200, '[') + std::string(1200, ']') + "}]}}}";
    Json::Value doc;
    EXPECT_FALSE(configdevice::ParseBufferText(deep.c_str(), deep.size() + 1, doc, true));

    CEncodeConfigConvert worker(handle);
    faults->ReplaceReplies("configManager.getConfig", deep);
    ASSERT_NE(nullptr, worker.LookUpOrFetch(0));
    Json::Value edit;
    edit["BitRate"]["nBitRate"] = 2;
    EXPECT_FALSE(worker.SetBitRate(0, 0, edit));
    EXPECT_EQ(deep, worker.LookUp(0));
}

TEST(BufferTextTest, CompactTextIsOneLine) {
    const Json::Value doc = ParseJson(R"({ "a" : [ 1, 2 ], "b" : { "c" : "d" } })");
    EXPECT_EQ("{\"a\":[1,2],\"b\":{\"c\":\"d\"}}\n", configdevice::CompactText(doc));
}

}  // namespace
