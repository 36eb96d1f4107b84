/*
 * Checks how the items "EncodeMode" and "Sub1EncodeMode" fold a compression and an H.264 profile
 * into one key, and how a key is split again on writing. The tests give the simulated device a
 * table and sometimes capabilities, and query to fill the channel's cached text. They then change
 * that text through the writers and commit it, comparing the outcome with the device's table. Most
 * of this goes through CKXConfigDevice; tests that need a return value or the cached text call
 * CEncodeConfigConvert directly. A query has to come before a write, and since a main-stream query
 * fetches the configuration again, uncommitted changes must not be followed by one.
 */
#include <string>
#include <vector>

#include "worker/EncodeConfigConvert.h"
#include "SimFixture.h"
#include "VideoFormatTables.h"

namespace {

using testsupport::Call;
using testsupport::CapsWith;
using testsupport::kEncodeModeStreams;
using testsupport::ParseJson;
using testsupport::TableWith;
using testsupport::VideoStream;

// These names serve two purposes: they filter the request log, and they select the calls that are
// made to fail or to answer with a given text.
const char* const kGetConfig = "configManager.getConfig";
const char* const kGetCaps = "encode.getConfigCaps";

using EncodeModeItems = testsupport::VideoItemsFixture;

// The profile matters only for "H.264": "High" gives "H.264H" with key 8, "Baseline" gives
// "H.264B" with key 9, and anything else, even no profile, stays "H.264" with key 7. A name
// without a key, such as "VP8", is reported with no "key" member at all, so a caller cannot
// mistake it for key 0.
TEST_F(EncodeModeItems, CurrentModeFoldsTheH264Profile) {
    struct Case {
        const char* video;
        const char* select;
        // clang-format off
    } const cases[] = {
        {R"({"Compression": "H.264", "Profile": "High"})", R"({"value": "H.264H", "key": 8})"},
        {R"({"Compression": "H.264", "Profile": "Baseline"})", R"({"value": "H.264B", "key": 9})"},
        {R"({"Compression": "H.264", "Profile": "Main"})", R"({"value": "H.264", "key": 7})"},
        {R"({"Compression": "H.264"})", R"({"value": "H.264", "key": 7})"},
        {R"({"Compression": "H.264", "Profile": "Extended"})", R"({"value": "H.264", "key": 7})"},
        {R"({"Compression": "H.265", "Profile": "High"})", R"({"value": "H.265", "key": 10})"},
        {R"({"Compression": "MJPG", "Profile": "Baseline"})", R"({"value": "MJPG", "key": 5})"},
        {R"({"Compression": "SVAC2"})", R"({"value": "SVAC2", "key": 12})"},
        {R"({"Compression": "VP8", "Profile": "High"})", R"({"value": "VP8"})"},
        {R"({"Profile": "High"})", R"({"value": ""})"},
    };
    // clang-format on
    for (const VideoStream& stream : kEncodeModeStreams) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(stream.item) + " " + c.video);
            UseStream(stream, c.video);
            CKXConfigDevice config(handle);
            Json::Value expected;
            expected[stream.item]["Select"] = ParseJson(c.select);
            expected[stream.item]["Enable"] = 1;
            // UseStream gets no capabilities here, so no choices are offered, yet the current mode
            // is still reported.
            expected[stream.item]["Size"] = 0;
            // Compares the whole answer, so a surplus "key" for "VP8" or an unexpected numbered
            // entry fails too.
            EXPECT_EQ(expected, Query(config, stream.item));
        }
    }
}

// "H.264" expands into one entry per known profile, in the order of the profile list. With three
// profiles it fills "0" to "2", "H.265" follows at "3" and "MJPG" at "4", which makes "Size" 5.
// The counter moves on only for entries that have a key, so readers of the answer must go by
// "Size" and not by the members they find.
TEST_F(EncodeModeItems, OfferedModesSplitH264ByProfileAndSkipUnknownCompressions) {
    struct Case {
        const char* capsVideo;
        const char* offered;  // the item's members besides "Select" and "Enable"
        // clang-format off
    } const cases[] = {
        {R"({"CompressionTypes": ["H.264", "H.265", "MJPG"], "H264Profile": ["Baseline", "Main", "High"]})",
         R"({"0": {"value": "H.264B", "key": 9}, "1": {"value": "H.264", "key": 7},
             "2": {"value": "H.264H", "key": 8}, "3": {"value": "H.265", "key": 10},
             "4": {"value": "MJPG", "key": 5}, "Size": 5})"},
        // An unknown profile gives no entry; the walk goes on.
        {R"({"CompressionTypes": ["H.264"], "H264Profile": ["Main", "Extended", "High"]})",
         R"({"0": {"value": "H.264", "key": 7}, "1": {"value": "H.264H", "key": 8}, "Size": 2})"},
        // An unknown compression is overwritten by the next entry ...
        {R"({"CompressionTypes": ["H.265", "VP9", "MJPG"]})",
         R"({"0": {"value": "H.265", "key": 10}, "1": {"value": "MJPG", "key": 5}, "Size": 2})"},
        // ... or stays uncounted beyond "Size" when it is the last.
        {R"({"CompressionTypes": ["H.265", "VP9"]})",
         R"({"0": {"value": "H.265", "key": 10}, "1": {"value": "VP9"}, "Size": 1})"},
        // "H.264" without usable profiles counts as unknown.
        {R"({"CompressionTypes": ["H.264"]})", R"({"0": {"value": "H.264"}, "Size": 0})"},
        {R"({"CompressionTypes": ["H.264", "MJPG"], "H264Profile": ["Extended"]})",
         R"({"0": {"value": "MJPG", "key": 5}, "Size": 1})"},
        // Both lists end at the first empty text.
        {R"({"CompressionTypes": ["H.264", "", "MJPG"], "H264Profile": ["High", "", "Baseline"]})",
         R"({"0": {"value": "H.264H", "key": 8}, "Size": 1})"},
        // Offered names that already carry a profile are taken as they are.
        {R"({"CompressionTypes": ["H.264B", "SVAC"]})",
         R"({"0": {"value": "H.264B", "key": 9}, "1": {"value": "SVAC", "key": 11}, "Size": 2})"},
        {R"({})", R"({"Size": 0})"},
        {R"({"CompressionTypes": []})", R"({"Size": 0})"},
    };
    // clang-format on
    for (const VideoStream& stream : kEncodeModeStreams) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(stream.item) + " " + c.capsVideo);
            // The current compression stays "H.265" in each row, so "Select" is constant and only
            // the offered list varies.
            UseStream(stream, R"({"Compression": "H.265"})", c.capsVideo);
            CKXConfigDevice config(handle);
            Json::Value expected = ParseJson(c.offered);
            expected["Select"] = ParseJson(R"({"value": "H.265", "key": 10})");
            expected["Enable"] = 1;
            EXPECT_EQ(expected, Query(config, stream.item)[stream.item]);
        }
    }
}

// Pins down what the return value means. A call that the device refuses or fails still gives true,
// while an answer that cannot be parsed or has the wrong types gives false. True therefore does
// not promise a filled item, and false does not promise an empty one.
TEST_F(EncodeModeItems, ReadersReportWhatTheyCouldRead) {
    const Json::Value selectOnly = ParseJson(R"({"Select": {"value": "H.264H", "key": 8}, "Enable": 1})");
    for (const VideoStream& stream : kEncodeModeStreams) {
        SCOPED_TRACE(stream.item);
        const bool main = std::string(stream.item) == "EncodeMode";
        // Uses a new worker each time, so no cached text can hide the fault just set up. The
        // "stale" member shows that a reader drops the old content of the item: where nothing
        // could be read, the result must be empty.
        const auto read = [&](bool expectedResult) {
            CEncodeConfigConvert worker(handle);
            Json::Value item(ParseJson(R"({"stale": 1})"));
            const bool result = main ? worker.QueryEncodeMode(0, 0, item) : worker.QuerySub1EncodeMode(0, 0, item);
            EXPECT_EQ(expectedResult, result);
            return item;
        };
        const std::string video = R"({"Compression": "H.264", "Profile": "High"})";
        const std::string caps = R"({"CompressionTypes": ["MJPG"]})";

        UseStream(stream, video, caps);
        // A device without the capabilities call can still report its current mode, only without
        // choices and without "Size".
        device->SetMethodSupported(kGetCaps, false);
        EXPECT_EQ(selectOnly, read(true)[stream.item]);

        UseStream(stream, video, caps);
        // The text breaks off in the middle of the array. The current mode was read from the
        // configuration before that and is kept, although the result is false.
        faults->ReplaceReplies(kGetCaps, "{\"params\": {\"caps\": [");
        EXPECT_EQ(selectOnly, read(false)[stream.item]);

        UseStream(stream, video, caps);
        // Without a configuration there is no current mode, so the item stays empty. The result is
        // still true, unlike for the unreadable text that follows.
        faults->FailCalls(kGetConfig, SDK_ERR_TIMEOUT);
        EXPECT_TRUE(read(true).empty());

        UseStream(stream, video, caps);
        faults->ReplaceReplies(kGetConfig, "not a document");
        EXPECT_TRUE(read(false).empty());

        // Values of the wrong type leave the item empty.
        UseStream(stream, R"({"Compression": {"name": "H.264"}})", caps);
        EXPECT_TRUE(read(false).empty());
        // Valid JSON of the wrong type costs more than broken JSON: even the current mode, which
        // could be read, is missing from the item.
        UseStream(stream, video, R"({"CompressionTypes": "MJPG"})");
        EXPECT_TRUE(read(false).empty());
        UseStream(stream, video, R"({"CompressionTypes": [{"name": "MJPG"}]})");
        EXPECT_TRUE(read(false).empty());
    }
}

// The two readers treat the cache differently. The extra stream's reader uses the cached text if
// there is one, while the main stream's reader fetches the configuration again, and a successful
// fetch discards changes that were not committed.
TEST_F(EncodeModeItems, MainStreamQueryAlwaysRereadsTheDevice) {
    CKXConfigDevice config(handle);
    const Call call;
    Query(config, "Sub1Resolution", call);
    // Leaves an uncommitted change in the cache. The checks below use key 26 to tell the cached
    // text from the device's.
    Set(config, "Sub1Resolution", Select("Sub1Resolution", R"({"key": 26, "value": "720P"})"), call);

    // The extra stream's reader keeps the cached change.
    Query(config, "Sub1EncodeMode", call);
    // Two queries and one write so far, but only the first query needed a request.
    EXPECT_EQ(1u, Requests(kGetConfig).size());
    EXPECT_EQ(26, Query(config, "Sub1Resolution", call)["Sub1Resolution"]["Select"]["key"].asInt());

    // A failed refresh keeps the change but reports nothing.
    faults->FailCalls(kGetConfig, SDK_ERR_TIMEOUT);
    EXPECT_TRUE(Query(config, "EncodeMode", call).empty());
    EXPECT_EQ(26, Query(config, "Sub1Resolution", call)["Sub1Resolution"]["Select"]["key"].asInt());

    // A successful one replaces the cached text with the device's.
    EXPECT_EQ("H.264H", Query(config, "EncodeMode", call)["EncodeMode"]["Select"]["value"].asString());
    // The three requests are the first query, the failed refresh and the successful one. The
    // resolution queries in between were answered from the cache.
    EXPECT_EQ(3u, Requests(kGetConfig).size());
    const Json::Value select = Query(config, "Sub1Resolution", call)["Sub1Resolution"]["Select"];
    // The uncommitted "720P" is gone and the device's "D1" is back.
    EXPECT_EQ(ParseJson(R"({"key": 0, "value": "D1"})"), select);
    EXPECT_EQ(3u, Requests(kGetConfig).size());
}

// Keys 7, 8 and 9 write "H.264" together with a profile; the other keys write the compression and
// leave the profile alone. Key 8, for example, stores "H.264" and "High" and ignores the "value"
// beside it. A missing key reads as 0 and so selects "MPEG4", while -1 changes nothing.
TEST_F(EncodeModeItems, WritersSplitTheKeyIntoCompressionAndProfile) {
    struct Case {
        const char* select;
        const char* compression;
        const char* profile;
        // clang-format off
    } const cases[] = {
        {R"({"key": 7})", "H.264", "Main"},     {R"({"key": 8, "value": "ignored"})", "H.264", "High"},
        {R"({"key": 9})", "H.264", "Baseline"}, {R"({"key": 10})", "H.265", "Extended"},
        {R"({"key": 5})", "MJPG", "Extended"},  {R"({"key": 12})", "SVAC2", "Extended"},
        {R"({"key": 0})", "MPEG4", "Extended"}, {R"({"value": "H.265"})", "MPEG4", "Extended"},
        {R"({"key": -1})", "SVAC", "Extended"},
    };
    // clang-format on
    for (const VideoStream& stream : kEncodeModeStreams) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(stream.item) + " " + c.select);
            // The writers do not store "Extended" for any key in the list, so finding it
            // afterwards proves that the profile was not touched. "Width" does the same for the
            // members beside it.
            UseStream(stream, R"({"Compression": "SVAC", "Profile": "Extended", "Width": 352})");
            // Taken before the write, to show later that the other stream's array did not change.
            const Json::Value other = device->Table(0)[testsupport::OtherArray(stream.array)];
            CKXConfigDevice config(handle);
            // One query is enough for both streams, since the cached text holds the whole table of
            // the channel.
            Query(config, "Sub1EncodeMode");
            Set(config, stream.item, Select(stream.item, c.select));
            ASSERT_TRUE(config.CommitConfig());
            const Json::Value video = CommittedVideo(stream.array, 0);
            EXPECT_EQ(c.compression, video["Compression"].asString());
            EXPECT_EQ(c.profile, video["Profile"].asString());
            EXPECT_EQ(352, video["Width"].asInt());
            EXPECT_EQ(other, device->Table(0)[testsupport::OtherArray(stream.array)]);
        }
    }
}

// The copy happens only if the flag is exactly 1 and the call addresses format 0. Flag 1 with
// format 2 changes entry 2 alone, and the flags 2 and -1 count as off. Entry 3 is not reached by
// the copy.
TEST_F(EncodeModeItems, AllFormatsFlagCopiesTheMainStreamModeToEntriesOneAndTwo) {
    struct Case {
        int allFormats;
        int format;
        // Its length also decides how many entries the table gets, so the last row tests an array
        // of two.
        std::vector<bool> changed;  // per format entry
        // clang-format off
    } const cases[] = {
        {0, 0, {true, false, false, false}}, {1, 0, {true, true, true, false}},
        {1, 2, {false, false, true, false}}, {1, 1, {false, true, false, false}},
        {2, 0, {true, false, false, false}}, {-1, 0, {true, false, false, false}},
        {1, 0, {true, true}},  // entries that do not exist are not added
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("all " + std::to_string(c.allFormats) + " format " + std::to_string(c.format) + " of " +
                     std::to_string(c.changed.size()));
        // Both start values differ from what key 8 writes, so compression and profile each show
        // whether an entry was changed.
        const std::vector<Json::Value> videos(c.changed.size(),
                                              ParseJson(R"({"Compression": "MJPG", "Profile": "Main"})"));
        UseTable(TableWith("MainFormat", videos));
        CKXConfigDevice config(handle);
        Query(config, "Sub1EncodeMode");
        Call call;
        call.mainFormat = c.format;
        call.allFormats = c.allFormats;
        Set(config, "EncodeMode", Select("EncodeMode", R"({"key": 8})"), call);
        ASSERT_TRUE(config.CommitConfig());
        // An entry added by the copy would change the size, which the loop below could not notice.
        ASSERT_EQ(c.changed.size(), device->Table(0)["MainFormat"].size());
        for (std::size_t i = 0; i < c.changed.size(); ++i) {
            const Json::Value video = CommittedVideo("MainFormat", static_cast<int>(i));
            EXPECT_EQ(c.changed[i] ? "H.264" : "MJPG", video["Compression"].asString()) << i;
            EXPECT_EQ(c.changed[i] ? "High" : "Main", video["Profile"].asString()) << i;
        }
    }
}

// Compares the complete table, so a change to the main stream or to another extra entry would show
// as well.
TEST_F(EncodeModeItems, ExtraStreamWriterChangesOnlyItsEntry) {
    CKXConfigDevice config(handle);
    const Json::Value before = device->Table(0);
    Query(config, "Sub1EncodeMode");
    Call call;
    call.extraFormat = 1;
    call.allFormats = 1;  // means nothing to the extra stream
    Set(config, "Sub1EncodeMode", Select("Sub1EncodeMode", R"({"key": 9})"), call);
    ASSERT_TRUE(config.CommitConfig());

    Json::Value expected = before;
    expected["ExtraFormat"][1]["Video"]["Compression"] = "H.264";
    expected["ExtraFormat"][1]["Video"]["Profile"] = "Baseline";
    EXPECT_EQ(expected, device->Table(0));
}

// A refused write returns false and leaves the cached text exactly as it was. This matters most
// when several entries are written: if a later one cannot be changed, the earlier ones must not be
// stored either.
TEST_F(EncodeModeItems, WritersRefuseWhatTheyCannotApplyAndStoreNothing) {
    struct Case {
        const char* why;
        const char* item;  // the parent member's content
        int format;
        int allFormats;
        // clang-format off
    } const cases[] = {
        {"key past the table", R"({"Select": {"key": 13}})", 0, 0},
        {"far key", R"({"Select": {"key": 100000}})", 0, 0},
        {"negative format", R"({"Select": {"key": 8}})", -1, 0},
        {"format past the end", R"({"Select": {"key": 8}})", 3, 0},
        {"key as text", R"({"Select": {"key": "8"}})", 0, 0},
        {"select as array", R"({"Select": [8]})", 0, 0},
        // Entry 0 is fine, entry 1 is not an object: nothing is stored at all.
        {"broken second entry", R"({"Select": {"key": 8}})", 0, 1},
    };
    // clang-format on
    Json::Value table = TableWith("MainFormat", {ParseJson(R"({"Compression": "MJPG"})")});
    // A text in place of an object makes entry 1 unusable, while entries 0 and 2 remain valid. The
    // main array ends at index 2, so format 3 in the list above is the first one past the end.
    table["MainFormat"][1] = "broken";
    table["MainFormat"][2] = ParseJson(R"({"Video": {"Compression": "MJPG"}})");
    table["ExtraFormat"][1] = "broken";
    table["ExtraFormat"][2] = ParseJson(R"({"Video": {"Compression": "MJPG"}})");
    UseTable(table);
    CEncodeConfigConvert worker(handle);
    Json::Value ignored;
    // Only fills the cache; the answer itself is of no interest.
    worker.QuerySub1EncodeMode(0, 0, ignored);
    // A copy of the text, so that later calls on the worker cannot alter what the results are
    // compared with.
    const std::string cached = worker.LookUp(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Json::Value item;
        item["EncodeMode"] = ParseJson(c.item);
        EXPECT_FALSE(worker.SetEncodeMode(0, c.format, c.allFormats, item));
        EXPECT_EQ(cached, worker.LookUp(0));
        if (c.allFormats != 0) continue;  // no all-formats flag on the extra stream
        Json::Value sub1;
        sub1["Sub1EncodeMode"] = ParseJson(c.item);
        EXPECT_FALSE(worker.SetSub1EncodeMode(0, c.format, sub1));
        EXPECT_EQ(cached, worker.LookUp(0));
    }
    // A text that does not parse is not touched.
    faults->ReplaceReplies(kGetConfig, "{\"params\": ");
    // Needs a new worker, because the first one has a cached text and its extra-stream reader
    // would not ask the device again.
    CEncodeConfigConvert garbled(handle);
    garbled.QuerySub1EncodeMode(0, 0, ignored);
    Json::Value item = Select("EncodeMode", R"({"key": 8})");
    EXPECT_FALSE(garbled.SetEncodeMode(0, 0, 0, item));
    // The reader keeps the answer in the cache even though it does not parse. The writer must
    // leave it there unchanged and not replace it with a document of its own.
    EXPECT_STREQ("{\"params\": ", garbled.LookUp(0));
}

// A negative key is a valid request to change nothing, so the writers return true, unlike for a
// key past the table. The "value" given with it has no effect, and neither does the all-formats
// flag.
TEST_F(EncodeModeItems, NegativeKeyStoresTheUnchangedDocument) {
    CEncodeConfigConvert worker(handle);
    Json::Value ignored;
    worker.QuerySub1EncodeMode(0, 0, ignored);
    Json::Value before;
    ASSERT_TRUE(CEncodeConfigConvert::ParseConfigText(worker.LookUp(0), before));
    Json::Value main = Select("EncodeMode", R"({"key": -1, "value": "H.265"})");
    Json::Value sub1 = Select("Sub1EncodeMode", R"({"key": -5})");
    EXPECT_TRUE(worker.SetEncodeMode(0, 0, 1, main));
    EXPECT_TRUE(worker.SetSub1EncodeMode(0, 0, sub1));
    Json::Value after;
    ASSERT_TRUE(CEncodeConfigConvert::ParseConfigText(worker.LookUp(0), after));
    // Compares the parsed documents, because the stored text may be laid out differently although
    // its content is the same.
    EXPECT_EQ(before, after);
    EXPECT_EQ(testsupport::Compact(before), testsupport::Compact(after));
}

// Without a cached text the writers return false and do not create one. The channel count of 0
// matters because a commit would otherwise have something to send; as it is, it succeeds and the
// log stays empty.
TEST_F(EncodeModeItems, WritersNeedAQueriedChannel) {
    CEncodeConfigConvert worker(handle);
    Json::Value main = Select("EncodeMode", R"({"key": 8})");
    Json::Value sub1 = Select("Sub1EncodeMode", R"({"key": 8})");
    EXPECT_FALSE(worker.SetEncodeMode(0, 0, 0, main));
    EXPECT_FALSE(worker.SetSub1EncodeMode(0, 0, sub1));
    EXPECT_EQ(0u, worker.CachedChannelCount());
    EXPECT_TRUE(worker.Commit());
    EXPECT_TRUE(log->Log().empty());
}

// The whole cycle a configuration tool runs: pick a choice from the query,
// write it back, read it from the cache, commit.
TEST_F(EncodeModeItems, ChoiceFromAQueryIsWrittenReadBackAndCommitted) {
    CKXConfigDevice config(handle);
    Json::Value sub1 = Query(config, "Sub1EncodeMode");
    const Json::Value choice = sub1["Sub1EncodeMode"]["3"];
    // Checks the offered entry first, so that a changed device profile fails here and not in the
    // steps that rely on this choice.
    ASSERT_EQ(ParseJson(R"({"value": "H.265", "key": 10})"), choice);
    sub1["Sub1EncodeMode"]["Select"] = choice;
    Set(config, "Sub1EncodeMode", sub1);
    EXPECT_EQ(choice, Query(config, "Sub1EncodeMode")["Sub1EncodeMode"]["Select"]);
    // Still the one request of the first query: neither the write nor the second query fetched
    // anything.
    EXPECT_EQ(1u, Requests(kGetConfig).size());

    ASSERT_TRUE(config.CommitConfig());
    EXPECT_EQ("H.265", CommittedVideo("ExtraFormat", 0)["Compression"].asString());
    // Key 10 sets no profile, so the entry keeps the "Main" it had.
    EXPECT_EQ("Main", CommittedVideo("ExtraFormat", 0)["Profile"].asString());

    // The main stream reads the device anew, so a committed change shows.
    Json::Value main = Query(config, "EncodeMode");
    const Json::Value baseline = main["EncodeMode"]["0"];
    ASSERT_EQ(ParseJson(R"({"value": "H.264B", "key": 9})"), baseline);
    main["EncodeMode"]["Select"] = baseline;
    Set(config, "EncodeMode", main);
    ASSERT_TRUE(config.CommitConfig());
    EXPECT_EQ("Baseline", CommittedVideo("MainFormat", 0)["Profile"].asString());
    // The write addressed entry 0, so entry 1 keeps its own profile.
    EXPECT_EQ("High", CommittedVideo("MainFormat", 1)["Profile"].asString());
    // This query reads the device again, so it confirms the committed mode and not just the cached
    // one.
    EXPECT_EQ(baseline, Query(config, "EncodeMode")["EncodeMode"]["Select"]);
}

}  // namespace
