// "Sub1Ability" and "Sub1VideoEnable" in both directions.
#include "SimFixture.h"

using testsupport::Call;
using testsupport::DeviceFixture;
using testsupport::ParseJson;

namespace {

using Sub1StreamItemsTest = DeviceFixture;

TEST_F(Sub1StreamItemsTest, AbilityIsAddedToWhatTheCallerLeft) {
    // The fetch is set to fail and the log must stay empty at the end, so the item has to be
    // answered without any call to the device.
    faults->FailCalls("configManager.getConfig", SDK_ERR_TIMEOUT, -1);
    CKXConfigDevice config(handle);
    Json::Value item = ParseJson(R"({"kept":{"a":2},"Sub1Ability":{"other":3}})");
    ASSERT_TRUE(config.QueryConfig(7, 0, "", 0, 0, 0, "", 0, "Sub1Ability", item));
    // The reader merges: "other" survives inside "Sub1Ability" and "ability" is added next to it.
    // Assigning a new object to that member would lose "other".
    EXPECT_EQ(ParseJson(R"({"kept":{"a":2},"Sub1Ability":{"other":3,"ability":1}})"), item);
    EXPECT_TRUE(log->Log().empty());
}

TEST_F(Sub1StreamItemsTest, VideoEnableReadsTheEntrysOwnFlag) {
    struct Case {
        const char* entry;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {R"({"VideoEnable":true})", R"({"Sub1Stream":{"bVideoEnable":true}})"},
        {R"({"VideoEnable":1})", R"({"Sub1Stream":{"bVideoEnable":true}})"},
        {R"({"VideoEnable":false})", R"({"Sub1Stream":{"bVideoEnable":false}})"},
        {R"({})", R"({"Sub1Stream":{"bVideoEnable":false}})"},
        {R"({"Video":{"VideoEnable":true}})", R"({"Sub1Stream":{"bVideoEnable":false}})"},
        {R"({"VideoEnable":"yes"})", "null"},  // a text no boolean conversion takes
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Json::Value table;
        // The main stream's flag is true, so a reader of the wrong array would report true in the
        // rows that expect false.
        table["MainFormat"][0]["VideoEnable"] = true;
        table["ExtraFormat"][0] = ParseJson(c.entry);
        UseTable(table);
        CKXConfigDevice config(handle);
        // Unlike "Sub1Ability", this item replaces what the caller left: "left" must be gone
        // whether the read succeeds or fails.
        Json::Value item = ParseJson(R"({"left":1})");
        config.QueryConfig(0, 0, "", 0, 0, 0, "", 0, "Sub1VideoEnable", item);
        const Json::Value expected = ParseJson(c.expected);
        // The text "null" parses to a JSON null and marks the row whose conversion fails. empty()
        // accepts both a null and an empty object there.
        if (expected.isNull())
            EXPECT_TRUE(item.empty());
        else
            EXPECT_EQ(expected, item);
    }
}

TEST_F(Sub1StreamItemsTest, VideoEnableWriteChangesOneEntry) {
    struct Case {
        const char* object;
        bool written;
    };
    // clang-format off
    const Case cases[] = {
        {R"({"Sub1Stream":{"bVideoEnable":false}})", false},
        {R"({"Sub1Stream":{"bVideoEnable":1}})", true},
        {R"({"Sub1Stream":{"Sub1AudioEnable":true}})", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        UseProfile(simdevice::CSimDevice::BuiltInProfile());
        // Taken before the write, so that after the one flag is set below, the comparison shows a
        // change to any other member, entry or stream.
        Json::Value expected = device->Table(0);
        CKXConfigDevice config(handle);
        Call call;
        call.extraFormat = 1;
        // Caches the channel first; a write to a channel that was never queried sends nothing at
        // commit.
        Query(config, "Sub1VideoEnable", call);
        Set(config, "Sub1VideoEnable", ParseJson(c.object), call);
        // Read back before the commit, so the value comes from the cache. The third row has no
        // "bVideoEnable" and reads false: a missing flag is written as false, not skipped.
        EXPECT_EQ(c.written, Query(config, "Sub1VideoEnable", call)["Sub1Stream"]["bVideoEnable"].asBool());
        ASSERT_TRUE(config.CommitConfig());
        expected["ExtraFormat"][1]["VideoEnable"] = c.written;
        EXPECT_EQ(expected, device->Table(0));
        // One fetch serves both queries and the write.
        EXPECT_EQ(1u, log->CountOf("configManager.getConfig"));
    }
}

TEST_F(Sub1StreamItemsTest, VideoEnableRefusedWritesStoreNothing) {
    struct Case {
        int format;
        const char* object;
    };
    // clang-format off
    const Case cases[] = {
        {3, R"({"Sub1Stream":{"bVideoEnable":false}})"},
        {-1, R"({"Sub1Stream":{"bVideoEnable":false}})"},
        {0, R"({"Sub1Stream":{"bVideoEnable":"off"}})"},
        {0, R"({"Sub1Stream":[false]})"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        UseProfile(simdevice::CSimDevice::BuiltInProfile());
        const Json::Value before = device->Table(0);
        CKXConfigDevice config(handle);
        Call call;
        call.extraFormat = c.format;
        // Queried without the case's format, so the bad index reaches only the writer.
        Query(config, "Sub1VideoEnable");
        Set(config, "Sub1VideoEnable", ParseJson(c.object), call);
        // The commit succeeds even though the write was refused, so only the device's table can
        // show the refusal.
        ASSERT_TRUE(config.CommitConfig());
        EXPECT_EQ(before, device->Table(0));
        // Indexing a mutable Json array at 3 would grow it to four entries, so the size is checked
        // too.
        EXPECT_EQ(3u, device->Table(0)["ExtraFormat"].size());
    }
}

}  // namespace
