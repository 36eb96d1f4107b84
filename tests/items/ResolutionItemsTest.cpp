/*
 * Checks how the "Resolution" and "Sub1Resolution" items pass between a simulated device and a
 * caller's JSON, for the main and the extra stream. Table-driven cases prepare the device's
 * configuration and capability reply, build a new config object on the handle, then compare a
 * query's answer or write a choice and look at the device's table after the commit. The first
 * query loads a channel's table into a cache that both streams share. Writers edit that cache, so
 * a query has to come before a write, and the commit brings the edits to the device.
 */
#include <string>
#include <vector>

#include "worker/EncodeConfigConvert.h"
#include "SimFixture.h"
#include "VideoFormatTables.h"

namespace {

using testsupport::Call;
using testsupport::CapsWith;
using testsupport::kResolutionStreams;
using testsupport::ParseJson;
using testsupport::TableWith;
using testsupport::VideoStream;

// The two device calls behind a query. Tests use these names to make a call fail, to replace its
// reply and to count requests.
const char* const kGetConfig = "configManager.getConfig";
const char* const kGetCaps = "encode.getConfigCaps";

// Everything other than "Resolution" counts as the extra stream, whose item is "Sub1Resolution".
bool IsMain(const VideoStream& stream) { return std::string(stream.item) == "Resolution"; }

// Query arguments that hand `mode` to the tested stream only: the other
// stream's encode-mode argument names a compression with a list of its own.
Call CallFor(const VideoStream& stream, const std::string& mode, int videoStandard) {
    Call call;
    call.videoStandard = videoStandard;
    // A reader that took the wrong stream's argument would look for an "SVAC2" list. With
    // capabilities that list only H.264 and H.265 it would then report "Size" 0 in place of the
    // expected entries.
    call.mainMode = IsMain(stream) ? mode : "SVAC2";
    call.extraMode = IsMain(stream) ? "SVAC2" : mode;
    return call;
}

using ResolutionItems = testsupport::VideoItemsFixture;

// The reader turns width and height into a table row, and the flag decides which table is
// searched. 704x480 is row 0, "D1", under flag 1, but has no row under flag 0, where D1 is
// 704x576. A size without a row gives key -1 and a "WxH" text, in which a missing member counts as
// 0. A "WxH" text alone does not mean "no row": 1408x1024 is the name of row 36.
TEST_F(ResolutionItems, CurrentSizeIsNamedByTheSelectedTable) {
    struct Case {
        const char* video;
        // 0 selects the table with the 576-line D1; the other values used in these tests, 1, 2 and
        // 5, select the 480-line sizes.
        int videoStandard;
        const char* select;
        // clang-format off
    } const cases[] = {
        {R"({"Width": 1280, "Height": 720})", 0, R"({"key": 26, "value": "720P"})"},
        {R"({"Width": 1280, "Height": 720})", 1, R"({"key": 26, "value": "720P"})"},
        {R"({"Width": 704, "Height": 480})", 1, R"({"key": 0, "value": "D1"})"},
        {R"({"Width": 704, "Height": 480})", 0, R"({"key": -1, "value": "704x480"})"},
        {R"({"Width": 704, "Height": 576})", 0, R"({"key": 0, "value": "D1"})"},
        {R"({"Width": 960, "Height": 480})", 2, R"({"key": 39, "value": "960H"})"},
        {R"({"Width": 640, "Height": 360})", 0, R"({"key": 5, "value": "NHD"})"},
        {R"({"Width": 1408, "Height": 1024})", 0, R"({"key": 36, "value": "1408x1024"})"},
        {R"({"Width": 1920, "Height": 1088})", 0, R"({"key": -1, "value": "1920x1088"})"},
        {R"({"Width": 1920})", 0, R"({"key": -1, "value": "1920x0"})"},
        {R"({})", 1, R"({"key": -1, "value": "0x0"})"},
    };
    // clang-format on
    for (const VideoStream& stream : kResolutionStreams) {
        for (const Case& c : cases) {
            // All cases share the same assertion lines, so the trace is what tells which stream
            // and case failed.
            SCOPED_TRACE(std::string(stream.item) + " " + c.video + " flag " + std::to_string(c.videoStandard));
            UseStream(stream, c.video);
            // A new object for each case starts with an empty cache. A reused one would answer
            // from the table of the case before.
            CKXConfigDevice config(handle);
            Json::Value expected;
            expected[stream.item]["Select"] = ParseJson(c.select);
            expected[stream.item]["Enable"] = 1;
            // No list of offered resolutions is set up here, so the item has no numbered entries
            // and a count of 0, while "Select" and "Enable" are still present.
            expected[stream.item]["Size"] = 0;
            // The whole reply is compared, so an extra member or a second item would fail the case
            // as well.
            EXPECT_EQ(expected, Query(config, stream.item, CallFor(stream, "H.264", c.videoStandard)));
        }
    }
}

// Each offered text is looked up by row name and by size, and the entry carries the name of the
// row found, not the text offered: "704x576" comes back as "D1" under flag 0. A text without a row
// is kept with key -1. "2CIF" is accepted as another name for row 2, "BCIF". An empty text ends
// the list, so "720P", "", "D1" gives one entry and the D1 behind the gap is not reported.
TEST_F(ResolutionItems, OfferedTextsMatchTheLowestRowByNameOrSize) {
    struct Case {
        const char* offered;
        // Matters for texts that are sizes, not for names: under flag 1 "960x576" has no row, yet
        // "960H" still gives row 39.
        int videoStandard;
        const char* entries;  // the item's members besides "Select" and "Enable"
        // clang-format off
    } const cases[] = {
        {R"(["D1", "720P", "2CIF", "1080P", "4K"])", 0,
         R"({"0": {"key": 0, "value": "D1"}, "1": {"key": 26, "value": "720P"}, "2": {"key": 2, "value": "BCIF"},
             "3": {"key": 27, "value": "1080P"}, "4": {"key": -1, "value": "4K"}, "Size": 5})"},
        {R"(["704x576"])", 0, R"({"0": {"key": 0, "value": "D1"}, "Size": 1})"},
        {R"(["704x576"])", 1, R"({"0": {"key": -1, "value": "704x576"}, "Size": 1})"},
        {R"(["704x480", "352x240"])", 1,
         R"({"0": {"key": 0, "value": "D1"}, "1": {"key": 3, "value": "CIF"}, "Size": 2})"},
        // A size in two rows gives the lower one; "HVGAW" is reached by name.
        {R"(["640x360", "HVGAW", "NHD"])", 0,
         R"({"0": {"key": 5, "value": "NHD"}, "1": {"key": 43, "value": "HVGAW"},
             "2": {"key": 5, "value": "NHD"}, "Size": 3})"},
        {R"(["BCIF", "704x288", "2CIF"])", 0,
         R"({"0": {"key": 2, "value": "BCIF"}, "1": {"key": 2, "value": "BCIF"},
             "2": {"key": 2, "value": "BCIF"}, "Size": 3})"},
        {R"(["960x576", "960H"])", 1,
         R"({"0": {"key": -1, "value": "960x576"}, "1": {"key": 39, "value": "960H"}, "Size": 2})"},
        {R"(["2336x1752", "SVGA", "800x600", "5M"])", 0,
         R"({"0": {"key": 42, "value": "2336x1752"}, "1": {"key": 10, "value": "SVGA"},
             "2": {"key": 11, "value": "SVGA1"}, "3": {"key": 32, "value": "5M"}, "Size": 4})"},
        // Byte for byte: case and blanks matter.
        {R"(["d1", "720P ", "2cif"])", 0,
         R"({"0": {"key": -1, "value": "d1"}, "1": {"key": -1, "value": "720P "},
             "2": {"key": -1, "value": "2cif"}, "Size": 3})"},
        {R"(["720P", "", "D1"])", 0, R"({"0": {"key": 26, "value": "720P"}, "Size": 1})"},
        {R"([])", 0, R"({"Size": 0})"},
    };
    // clang-format on
    for (const VideoStream& stream : kResolutionStreams) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(stream.item) + " " + c.offered + " flag " + std::to_string(c.videoStandard));
            // The current size stays the same in all cases, so only the offered list can change
            // the result.
            UseStream(stream, R"({"Width": 1280, "Height": 720})",
                      std::string(R"({"ResolutionTypes": )") + c.offered + "}");
            CKXConfigDevice config(handle);
            Json::Value expected = ParseJson(c.entries);
            // "Select" comes from the configured size and does not have to be among the offered
            // entries; the list with only "704x576" still leaves 720P selected.
            expected["Select"] = ParseJson(R"({"key": 26, "value": "720P"})");
            expected["Enable"] = 1;
            EXPECT_EQ(expected, Query(config, stream.item, CallFor(stream, "H.264", c.videoStandard))[stream.item]);
        }
    }
}

// When "IndividualResolution" is an object, the entries come from the list whose compression name
// occurs inside the encode mode. "H.264H" and "my H.264 mode" both contain "H.264"; "h.264" does
// not, as case counts. A null member is treated like a missing one and lets "ResolutionTypes"
// through, while an empty object counts as present and gives no entries.
TEST_F(ResolutionItems, EncodeModeChoosesTheIndividualList) {
    // The cases keep pointers from c_str(), so this string has to outlive them and stay unchanged.
    const std::string individual =
        R"({"IndividualResolution": {"H.264": ["1080P"], "H.265": ["720P", "D1"]}, "ResolutionTypes": ["CIF"]})";
    struct Case {
        const char* caps;
        const char* mode;
        const char* entries;
        // clang-format off
    } const cases[] = {
        {individual.c_str(), "H.264H", R"({"0": {"key": 27, "value": "1080P"}, "Size": 1})"},
        {individual.c_str(), "H.264B", R"({"0": {"key": 27, "value": "1080P"}, "Size": 1})"},
        {individual.c_str(), "H.264", R"({"0": {"key": 27, "value": "1080P"}, "Size": 1})"},
        {individual.c_str(), "my H.264 mode", R"({"0": {"key": 27, "value": "1080P"}, "Size": 1})"},
        {individual.c_str(), "H.265",
         R"({"0": {"key": 26, "value": "720P"}, "1": {"key": 0, "value": "D1"}, "Size": 2})"},
        // No fall-back to "ResolutionTypes" for a compression without a list.
        {individual.c_str(), "MJPG", R"({"Size": 0})"},
        {individual.c_str(), "h.264", R"({"Size": 0})"},
        {individual.c_str(), "", R"({"Size": 0})"},
        // Without "IndividualResolution" the encode mode does not matter.
        {R"({"ResolutionTypes": ["CIF", "QCIF"]})", "MJPG",
         R"({"0": {"key": 3, "value": "CIF"}, "1": {"key": 4, "value": "QCIF"}, "Size": 2})"},
        {R"({"IndividualResolution": null, "ResolutionTypes": ["CIF"]})", "H.265",
         R"({"0": {"key": 3, "value": "CIF"}, "Size": 1})"},
        {R"({"IndividualResolution": {}, "ResolutionTypes": ["CIF"]})", "H.265", R"({"Size": 0})"},
    };
    // clang-format on
    for (const VideoStream& stream : kResolutionStreams) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(stream.item) + " mode '" + c.mode + "' " + c.caps);
            UseStream(stream, R"({"Width": 352, "Height": 288})", c.caps);
            CKXConfigDevice config(handle);
            Json::Value expected = ParseJson(c.entries);
            // 352x288 is CIF in the flag 0 table. The selected size is reported even where the
            // mode has no list and "Size" is 0.
            expected["Select"] = ParseJson(R"({"key": 3, "value": "CIF"})");
            expected["Enable"] = 1;
            EXPECT_EQ(expected, Query(config, stream.item, CallFor(stream, c.mode, 0))[stream.item]);
        }
    }
}

// Separates the result of a reader from the content of its item. True does not mean the item is
// filled: a failed configuration call returns true with an empty item, whereas a reply that cannot
// be parsed returns false. Trouble with the capabilities call costs only the list.
TEST_F(ResolutionItems, ReadersReportWhatTheyCouldRead) {
    const Json::Value selectOnly = ParseJson(R"({"Select": {"key": 26, "value": "720P"}, "Enable": 1})");
    Json::Value selectAndSize = selectOnly;
    selectAndSize["Size"] = 0;
    for (const VideoStream& stream : kResolutionStreams) {
        SCOPED_TRACE(stream.item);
        // Calls the worker directly because these tests need the reader's bool. The worker is new
        // on each call, so a table cached earlier cannot hide the fault just set up.
        const auto read = [&](bool expectedResult) {
            CEncodeConfigConvert worker(handle);
            // The item starts with a leftover member, so the checks for an empty item also prove
            // that the reader clears what the caller passed in.
            Json::Value item(ParseJson(R"({"stale": 1})"));
            const bool result = IsMain(stream) ? worker.QueryResolution(0, 0, "H.264", 0, item)
                                               : worker.QuerySub1Resolution(0, 0, "H.264", 0, item);
            EXPECT_EQ(expectedResult, result);
            return item;
        };
        const std::string video = R"({"Width": 1280, "Height": 720})";
        const std::string caps = R"({"ResolutionTypes": ["D1"]})";

        UseStream(stream, video, caps);
        // An unsupported capabilities call leaves "Size" out altogether, which differs from a list
        // with no entries.
        device->SetMethodSupported(kGetCaps, false);
        EXPECT_EQ(selectOnly, read(true)[stream.item]);

        // Each scenario starts from UseStream again and relies on it to undo the previous fault.
        // If the capabilities call were still unsupported, the "Size" expected next would be
        // missing.
        UseStream(stream, video, caps);
        // The call succeeds but its text is no document. This counts as an empty list, so "Size"
        // is there with 0.
        faults->ReplaceReplies(kGetCaps, "garbage");
        EXPECT_EQ(selectAndSize, read(true)[stream.item]);

        UseStream(stream, video, caps);
        faults->FailCalls(kGetConfig, SDK_ERR_TIMEOUT);
        EXPECT_TRUE(read(true).empty());

        UseStream(stream, video, caps);
        faults->ReplaceReplies(kGetConfig, "not a document");
        EXPECT_TRUE(read(false).empty());

        // Values of the wrong type leave the item empty.
        UseStream(stream, R"({"Width": "1280", "Height": 720})", caps);
        // A number given as text is not converted; "1280" makes the whole read fail.
        EXPECT_TRUE(read(false).empty());
        UseStream(stream, video, R"({"IndividualResolution": ["D1"]})");
        // Here the size itself is readable, yet a wrong type in the capabilities drops "Select"
        // too. No half-filled item is handed out.
        EXPECT_TRUE(read(false).empty());
        UseStream(stream, video, R"({"ResolutionTypes": [["D1"]]})");
        EXPECT_TRUE(read(false).empty());
    }
}

TEST_F(ResolutionItems, ReadersReadTheStreamAndFormatOfTheirArguments) {
    // Built-in device, channel 0: ExtraFormat[2] is QCIF, MainFormat is 1080P.
    CKXConfigDevice config(handle);
    // The two streams get different format indexes and modes, so a reader using the other stream's
    // arguments would pick another entry or list.
    Call call;
    call.mainFormat = 1;
    call.extraFormat = 2;
    call.mainMode = "H.265";
    call.extraMode = "MJPG";
    const Json::Value main = Query(config, "Resolution", call)["Resolution"];
    EXPECT_EQ(ParseJson(R"({"key": 27, "value": "1080P"})"), main["Select"]);
    EXPECT_EQ(3, main["Size"].asInt());  // the H.265 list
    const Json::Value sub1 = Query(config, "Sub1Resolution", call)["Sub1Resolution"];
    EXPECT_EQ(ParseJson(R"({"key": 4, "value": "QCIF"})"), sub1["Select"]);
    EXPECT_EQ(3, sub1["Size"].asInt());  // the MJPG list
    // The second query takes the configuration from the cache, but the capabilities are asked for
    // again by each query.
    EXPECT_EQ(1u, Requests(kGetConfig).size());
    EXPECT_EQ(2u, Requests(kGetCaps).size());
}

// A key of 0 or more takes the size from that row of the flag's table and ignores "value"; a
// missing key counts as 0, so {"value": "1280x720"} under flag 1 writes D1, 704x480. A negative
// key takes the size from the text. Blanks and a plus sign before a number are accepted, and
// whatever follows the second number is dropped: "2592x1944x2" gives 2592x1944.
TEST_F(ResolutionItems, WritersTakeTheSizeOfTheRowOrOfTheSizeText) {
    struct Case {
        const char* select;
        int videoStandard;
        int width, height;
        // clang-format off
    } const cases[] = {
        {R"({"key": 26, "value": "720P"})", 0, 1280, 720},
        {R"({"key": 0, "value": "D1"})", 0, 704, 576},
        {R"({"key": 0, "value": "D1"})", 1, 704, 480},
        {R"({"key": 39})", 0, 960, 576},
        {R"({"key": 39})", 5, 960, 480},
        {R"({"key": 42, "value": "2336x1752"})", 0, 2336, 1752},
        {R"({"value": "1280x720"})", 1, 704, 480},  // a missing key is row 0
        {R"({"key": -1, "value": "1920x1088"})", 0, 1920, 1088},
        {R"({"key": -1, "value": "1920x1088"})", 1, 1920, 1088},
        {R"({"key": -3, "value": "1280 x 720"})", 0, 1280, 720},
        {R"({"key": -1, "value": "2592x1944x2"})", 0, 2592, 1944},
        {R"({"key": -1, "value": "\t+640x 480px"})", 0, 640, 480},
        {R"({"key": -1, "value": "2147483647x1"})", 0, 2147483647, 1},
    };
    // clang-format on
    for (const VideoStream& stream : kResolutionStreams) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(stream.item) + " " + c.select + " flag " + std::to_string(c.videoStandard));
            UseStream(stream, R"({"Width": 352, "Height": 288, "Compression": "MJPG"})");
            // Copied before the write, to show after the commit that the other stream's entries
            // did not change.
            const Json::Value other = device->Table(0)[testsupport::OtherArray(stream.array)];
            CKXConfigDevice config(handle);
            Call call;
            call.videoStandard = c.videoStandard;
            // Fills the cache that the writer edits. A query for the extra stream is enough for
            // the main stream's writer too, as both work on the same channel table.
            Query(config, "Sub1Resolution", call);
            Set(config, stream.item, Select(stream.item, c.select), call);
            ASSERT_TRUE(config.CommitConfig());
            const Json::Value video = CommittedVideo(stream.array, 0);
            EXPECT_EQ(c.width, video["Width"].asInt());
            EXPECT_EQ(c.height, video["Height"].asInt());
            // The size must be stored as a number, since the readers refuse one stored as text.
            EXPECT_TRUE(video["Width"].isInt());
            EXPECT_EQ("MJPG", video["Compression"].asString());
            EXPECT_EQ(other, device->Table(0)[testsupport::OtherArray(stream.array)]);
        }
    }
}

// The extra stream's writer stores the "value" text of the selection in "CustomResolutionName",
// exactly as given. It does not take the row's name: key 26 without a value stores an empty name,
// although the row is called "720P". The main stream's writer neither changes an existing name nor
// adds one.
TEST_F(ResolutionItems, OnlyTheExtraStreamWriterNamesTheResolution) {
    struct Case {
        const char* select;
        int videoStandard;
        const char* video;  // the committed "Video" object
        // clang-format off
    } const cases[] = {
        {R"({"key": 3, "value": "CIF"})", 1, R"({"Width": 352, "Height": 240, "CustomResolutionName": "CIF"})"},
        {R"({"key": -1, "value": "1280x720"})", 0,
         R"({"Width": 1280, "Height": 720, "CustomResolutionName": "1280x720"})"},
        {R"({"key": 26})", 0, R"({"Width": 1280, "Height": 720, "CustomResolutionName": ""})"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        // The entry starts with a name of its own, so the case without a "value" shows that the
        // old "D1" is overwritten and not kept.
        Json::Value table = TableWith("ExtraFormat", {ParseJson(R"({"Width": 704, "CustomResolutionName": "D1"})")});
        table["MainFormat"][0]["Video"]["CustomResolutionName"] = "main name";
        // This entry has no name, to show that the main stream's writer does not create the
        // member.
        table["MainFormat"][1]["Video"] = ParseJson(R"({"Width": 704})");
        UseTable(table);
        CKXConfigDevice config(handle);
        Call call;
        call.videoStandard = c.videoStandard;
        Query(config, "Sub1Resolution", call);
        Set(config, "Sub1Resolution", Select("Sub1Resolution", c.select), call);
        Set(config, "Resolution", Select("Resolution", c.select), call);
        // Writes the second main entry as well; both writes gather in the cache and go out with
        // one commit.
        call.mainFormat = 1;
        Set(config, "Resolution", Select("Resolution", c.select), call);
        ASSERT_TRUE(config.CommitConfig());
        EXPECT_EQ(ParseJson(c.video), CommittedVideo("ExtraFormat", 0));
        EXPECT_EQ("main name", CommittedVideo("MainFormat", 0)["CustomResolutionName"].asString());
        EXPECT_FALSE(CommittedVideo("MainFormat", 1).isMember("CustomResolutionName"));
    }
}

TEST_F(ResolutionItems, ExtraStreamWriterChangesOnlyItsEntry) {
    CKXConfigDevice config(handle);
    // Taken before the write, as the base for the expected table.
    const Json::Value before = device->Table(0);
    Call call;
    call.mainFormat = 1;
    call.extraFormat = 2;
    call.videoStandard = 1;
    call.allFormats = 1;  // means nothing to the extra stream
    Query(config, "Sub1Resolution", call);
    Set(config, "Sub1Resolution", Select("Sub1Resolution", R"({"key": 3, "value": "CIF"})"), call);
    ASSERT_TRUE(config.CommitConfig());

    // Comparing the full table, with three members changed in entry 2, catches a write to another
    // entry, to the main stream or to an unrelated member.
    Json::Value expected = before;
    expected["ExtraFormat"][2]["Video"]["Width"] = 352;
    expected["ExtraFormat"][2]["Video"]["Height"] = 240;
    expected["ExtraFormat"][2]["Video"]["CustomResolutionName"] = "CIF";
    EXPECT_EQ(expected, device->Table(0));
}

// The copy happens only when the flag is exactly 1 and the written format is 0. Then entries 1 and
// 2 receive the size as well, and entry 3 keeps its own. With format 1 or 2, or with flag 2, just
// the addressed entry changes.
TEST_F(ResolutionItems, AllFormatsFlagCopiesTheMainStreamSizeToEntriesOneAndTwo) {
    struct Case {
        int allFormats;
        int format;
        // Its length also sets how many entries the device's table gets: {true, true} builds a
        // table with two formats.
        std::vector<bool> changed;  // per format entry
        // clang-format off
    } const cases[] = {
        {0, 0, {true, false, false, false}}, {1, 0, {true, true, true, false}},
        {1, 1, {false, true, false, false}}, {1, 2, {false, false, true, false}},
        {2, 0, {true, false, false, false}}, {1, 0, {true, true}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("all " + std::to_string(c.allFormats) + " format " + std::to_string(c.format) + " of " +
                     std::to_string(c.changed.size()));
        UseTable(TableWith("MainFormat",
                           std::vector<Json::Value>(c.changed.size(), ParseJson(R"({"Width": 704, "Height": 576})"))));
        CKXConfigDevice config(handle);
        Query(config, "Resolution");
        Call call;
        call.mainFormat = c.format;
        call.allFormats = c.allFormats;
        Set(config, "Resolution", Select("Resolution", R"({"key": 26, "value": "720P"})"), call);
        ASSERT_TRUE(config.CommitConfig());
        // In the two-entry case the copy must skip the missing entry 2 and not append one.
        ASSERT_EQ(c.changed.size(), device->Table(0)["MainFormat"].size());
        for (std::size_t i = 0; i < c.changed.size(); ++i) {
            const Json::Value video = CommittedVideo("MainFormat", static_cast<int>(i));
            EXPECT_EQ(c.changed[i] ? 1280 : 704, video["Width"].asInt()) << i;
            EXPECT_EQ(c.changed[i] ? 720 : 576, video["Height"].asInt()) << i;
        }
    }
}

// A refused write returns false and leaves the cached text as it was. Both numbers of a size text
// must be above 0 and fit an int, with a small "x" between them: 2147483648 is one too many. Row
// 43 is the last row and has no size to write, so it can be read by name but not set; key 44 is
// already past the table.
TEST_F(ResolutionItems, WritersRefuseWhatTheyCannotApplyAndStoreNothing) {
    struct Case {
        const char* why;
        const char* parent;  // the parent member's content
        int format;
        // clang-format off
    } const cases[] = {
        {"capital X", R"({"Select": {"key": -1, "value": "1920X1088"}})", 0},
        {"star", R"({"Select": {"key": -1, "value": "1920*1088"}})", 0},
        {"no value", R"({"Select": {"key": -1}})", 0},
        {"no width", R"({"Select": {"key": -1, "value": "x720"}})", 0},
        {"no height", R"({"Select": {"key": -1, "value": "720x"}})", 0},
        {"zero width", R"({"Select": {"key": -1, "value": "0x720"}})", 0},
        {"negative width", R"({"Select": {"key": -1, "value": "-5x10"}})", 0},
        {"negative height", R"({"Select": {"key": -1, "value": "5x-10"}})", 0},
        {"width past int", R"({"Select": {"key": -1, "value": "99999999999x720"}})", 0},
        {"height past int", R"({"Select": {"key": -1, "value": "1280x2147483648"}})", 0},
        {"row without size", R"({"Select": {"key": 43, "value": "HVGAW"}})", 0},
        {"row past the table", R"({"Select": {"key": 44}})", 0},
        {"far row", R"({"Select": {"key": 1000}})", 0},
        {"negative format", R"({"Select": {"key": 26}})", -1},
        {"format past the end", R"({"Select": {"key": 26}})", 3},
        {"key as text", R"({"Select": {"key": "26"}})", 0},
        {"size as object", R"({"Select": {"key": -1, "value": {"w": 1}}})", 0},
        {"select as array", R"({"Select": [26]})", 0},
    };
    // clang-format on
    Json::Value table = TableWith("MainFormat", {ParseJson(R"({"Width": 704, "Height": 576})")});
    // Gives both arrays three entries, so format 3 is the first index out of range and the
    // all-formats copy has targets.
    for (const char* array : {"MainFormat", "ExtraFormat"}) {
        table[array][1] = ParseJson(R"({"Video": {"Width": 704}})");
        table[array][2] = ParseJson(R"({"Video": {"Width": 704}})");
    }
    UseTable(table);
    CEncodeConfigConvert worker(handle);
    Json::Value ignored;
    worker.QueryResolution(0, 0, "H.264", 0, ignored);
    // The cached text serves as the reference for every refusal below, as none of them may change
    // it.
    const std::string cached = worker.LookUp(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Json::Value main;
        main["Resolution"] = ParseJson(c.parent);
        Json::Value sub1;
        sub1["Sub1Resolution"] = ParseJson(c.parent);
        // The last number turns the all-formats copy on, so a refusal has to leave entries 1 and 2
        // alone too.
        EXPECT_FALSE(worker.SetResolution(0, c.format, 0, 1, main));
        EXPECT_FALSE(worker.SetSub1Resolution(0, c.format, 1, sub1));
        EXPECT_EQ(cached, worker.LookUp(0));
    }

    // A second entry that is not an object stops the all-formats copy whole.
    table["MainFormat"][1] = "broken";
    UseTable(table);
    // Needs a new worker, because the first one still holds the table from before the change.
    CEncodeConfigConvert broken(handle);
    broken.QueryResolution(0, 0, "H.264", 0, ignored);
    const std::string brokenText = broken.LookUp(0);
    Json::Value item = Select("Resolution", R"({"key": 26})");
    // Entry 0 could take the size, but the copy to entry 1 fails, and then entry 0 is not changed
    // either.
    EXPECT_FALSE(broken.SetResolution(0, 0, 0, 1, item));
    EXPECT_EQ(brokenText, broken.LookUp(0));
    // The same item is accepted without the copy, which shows that entry 1 was the cause of the
    // refusal.
    EXPECT_TRUE(broken.SetResolution(0, 0, 0, 0, item));

    // Nothing is written for a channel that no query has touched.
    CEncodeConfigConvert fresh(handle);
    EXPECT_FALSE(fresh.SetResolution(0, 0, 0, 0, item));
    EXPECT_FALSE(fresh.SetSub1Resolution(0, 0, 0, Select("Sub1Resolution", R"({"key": 26})")));
    // A refused write must not leave an empty cache entry behind for the channel.
    EXPECT_EQ(0u, fresh.CachedChannelCount());
}

// The whole cycle a configuration tool runs: pick a choice from the query,
// write it back, read it from the cache, commit.
TEST_F(ResolutionItems, ChoiceFromAQueryIsWrittenReadBackAndCommitted) {
    CKXConfigDevice config(handle);
    Call call;
    call.mainMode = "H.264H";
    // "H.264H" selects the H.264 list of the built-in device, whose entry "2" is 720P.
    Json::Value main = Query(config, "Resolution", call);
    EXPECT_EQ(ParseJson(R"({"key": 27, "value": "1080P"})"), main["Resolution"]["Select"]);
    const Json::Value choice = main["Resolution"]["2"];
    ASSERT_EQ(ParseJson(R"({"key": 26, "value": "720P"})"), choice);
    // Offered entries have the same key and value members as "Select", so a choice can be copied
    // over as it is. The numbered entries stay in the item when it is passed to the writer.
    main["Resolution"]["Select"] = choice;
    call.allFormats = 1;
    Set(config, "Resolution", main, call);
    // Read before the commit, so the new size can come only from the cache.
    EXPECT_EQ(choice, Query(config, "Resolution", call)["Resolution"]["Select"]);

    Json::Value sub1 = Query(config, "Sub1Resolution", call);
    const Json::Value cif = sub1["Sub1Resolution"]["1"];
    ASSERT_EQ(ParseJson(R"({"key": 3, "value": "CIF"})"), cif);
    sub1["Sub1Resolution"]["Select"] = cif;
    Set(config, "Sub1Resolution", sub1, call);
    EXPECT_EQ(cif, Query(config, "Sub1Resolution", call)["Sub1Resolution"]["Select"]);
    // Four queries have run by now, with one configuration request. Loading the table again in
    // between would have replaced the uncommitted edits with the device's old sizes.
    EXPECT_EQ(1u, Requests(kGetConfig).size());

    ASSERT_TRUE(config.CommitConfig());
    // The all-formats flag was set with format 0, so all three entries carry the size.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(1280, CommittedVideo("MainFormat", i)["Width"].asInt()) << i;
        EXPECT_EQ(720, CommittedVideo("MainFormat", i)["Height"].asInt()) << i;
    }
    const Json::Value extra = CommittedVideo("ExtraFormat", 0);
    EXPECT_EQ(352, extra["Width"].asInt());
    EXPECT_EQ(288, extra["Height"].asInt());
    // The name is the "value" of the chosen entry, stored by the extra stream's writer along with
    // the size.
    EXPECT_EQ("CIF", extra["CustomResolutionName"].asString());
}

}  // namespace
