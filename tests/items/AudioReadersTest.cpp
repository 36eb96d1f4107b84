// The audio readers through CKXConfigDevice on the simulated device: the
// compression choice list with the sampling frequency, the enable flags, and
// how the compression readers refresh the channel's cached configuration.
#include <string>

#include "SimFixture.h"

namespace {

using testsupport::Call;
using testsupport::Compact;
using testsupport::ParseJson;

// Drives the audio readers with a chosen configuration table and capability reply and compares the
// whole JSON answer. In the table-driven test each case loads the device, sets how the capability
// request is answered, and then queries one item through a new CKXConfigDevice. The later tests
// keep one CKXConfigDevice over several calls: Query fills its cached configuration, Set edits
// that cache, and CommitConfig sends it. Counts of the requests that reached the device show
// whether an answer came from the cache or from a fetch. Faults are set just before the query they
// are meant to hit, since an earlier query would meet them first.
enum class Caps { Served, Unsupported, Garbled };

// One device state and the full answer expected from it. The item name decides which index counts:
// the Sub1 items read ExtraFormat at extraFormat, the others MainFormat at mainFormat. In the
// expected text a missing Size means the capabilities could not be had, while Size 0 means they
// were read and offered nothing. An expected "{}" stands for a member of the wrong JSON type,
// which empties the whole answer and not just that member.
struct ReaderCase {
    const char* title;
    const char* item;
    int mainFormat;
    int extraFormat;
    const char* table;
    const char* caps;
    Caps capsMode;
    const char* expected;
};

// Used where the offered list must not show up in the answer: capabilities unsupported or garbled,
// an index past the end, or a compression of the wrong type. Two known names are offered, so a
// reader that used them by mistake would add entries and a Size of 2.
const char* const kOneMainEntryCaps = R"({"MainFormat":[{"Audio":{"CompressionTypes":["G.711A","AAC"]}}]})";

// clang-format off
const ReaderCase kReaderCases[] = {
    {"known compression with the offered list", "AudioEncode", 0, 0,
     R"({"MainFormat":[{"Audio":{"Compression":"G.711A","Frequency":8000}}]})",
     R"({"MainFormat":[{"Audio":{"CompressionTypes":["G.711A","G.711Mu","AAC","PCM"]}}]})", Caps::Served,
     R"({"AudioEncode":{"Select":{"key":2,"value":"G.711A"},
                        "0":{"key":2,"value":"G.711A"},"1":{"key":3,"value":"G.711Mu"},
                        "2":{"key":8,"value":"AAC"},"3":{"key":0,"value":"PCM"},"Size":4},
         "AudioFrequency":{"Select":{"value":8000}}})"},
    {"texts outside the table: current without key, offered without label", "AudioEncode", 0, 0,
     R"({"MainFormat":[{"Audio":{"Compression":"g.711a","Frequency":16000}}]})",
     R"({"MainFormat":[{"Audio":{"CompressionTypes":["G.711A","Opus","AAC","G.711Mu","AAC "]}}]})", Caps::Served,
     R"({"AudioEncode":{"Select":{"value":"g.711a"},
                        "0":{"key":2,"value":"G.711A"},"1":{"key":8,"value":"AAC"},
                        "2":{"key":3,"value":"G.711Mu"},"Size":3},
         "AudioFrequency":{"Select":{"value":16000}}})"},
    {"an empty text ends the offered list", "AudioEncode", 0, 0,
     R"({"MainFormat":[{"Audio":{"Compression":"MPEG2-Layer2","Frequency":48000}}]})",
     R"({"MainFormat":[{"Audio":{"CompressionTypes":["PCM","","AAC"]}}]})", Caps::Served,
     R"({"AudioEncode":{"Select":{"key":9,"value":"MPEG2-Layer2"},"0":{"key":0,"value":"PCM"},"Size":1},
         "AudioFrequency":{"Select":{"value":48000}}})"},
    {"no capability support: no entries and no Size", "AudioEncode", 0, 0,
     R"({"MainFormat":[{"Audio":{"Compression":"AAC","Frequency":44100}}]})", kOneMainEntryCaps, Caps::Unsupported,
     R"({"AudioEncode":{"Select":{"key":8,"value":"AAC"}},"AudioFrequency":{"Select":{"value":44100}}})"},
    {"capability reply that does not parse", "AudioEncode", 0, 0,
     R"({"MainFormat":[{"Audio":{"Compression":"AAC","Frequency":44100}}]})", kOneMainEntryCaps, Caps::Garbled,
     R"({"AudioEncode":{"Select":{"key":8,"value":"AAC"}},"AudioFrequency":{"Select":{"value":44100}}})"},
    {"missing members read as empty text, 0 and an empty list", "AudioEncode", 0, 0,
     R"({"MainFormat":[{"Video":{}}]})", R"({"MainFormat":[{"Audio":{}}]})", Caps::Served,
     R"({"AudioEncode":{"Select":{"value":""},"Size":0},"AudioFrequency":{"Select":{"value":0}}})"},
    {"format index past the end", "AudioEncode", 3, 0,
     R"({"MainFormat":[{"Audio":{"Compression":"AAC","Frequency":8000}}]})", kOneMainEntryCaps, Caps::Served,
     R"({"AudioEncode":{"Select":{"value":""},"Size":0},"AudioFrequency":{"Select":{"value":0}}})"},
    {"extra stream reads ExtraFormat[i] of the document and of the capabilities", "Sub1AudioEncode", 0, 1,
     R"({"MainFormat":[{"Audio":{"Compression":"G.711A","Frequency":8000}}],
         "ExtraFormat":[{"Audio":{"Compression":"AAC","Frequency":16000}},
                        {"Audio":{"Compression":"G.723","Frequency":32000}}]})",
     R"({"MainFormat":[{"Audio":{"CompressionTypes":["PCM"]}}],
         "ExtraFormat":[{"Audio":{"CompressionTypes":["AAC"]}},{"Audio":{"CompressionTypes":["G.723","G.722.1"]}}]})",
     Caps::Served,
     R"({"Sub1AudioEncode":{"Select":{"key":13,"value":"G.723"},
                            "0":{"key":13,"value":"G.723"},"1":{"key":12,"value":"G.722.1"},"Size":2},
         "Sub1AudioFrequency":{"Select":{"value":32000}}})"},
    {"an offered element that is no text is a type error", "AudioEncode", 0, 0,
     R"({"MainFormat":[{"Audio":{"Compression":"AAC","Frequency":8000}}]})",
     R"({"MainFormat":[{"Audio":{"CompressionTypes":["AAC",{"name":"PCM"}]}}]})", Caps::Served, "{}"},
    {"a compression that is an object is a type error", "AudioEncode", 0, 0,
     R"({"MainFormat":[{"Audio":{"Compression":{"name":"AAC"},"Frequency":8000}}]})", kOneMainEntryCaps,
     Caps::Served, "{}"},
    {"main-stream enable at the main format index", "AudioEnable", 1, 0,
     R"({"MainFormat":[{"AudioEnable":false},{"AudioEnable":true}],"ExtraFormat":[{"AudioEnable":false}]})",
     "{}", Caps::Served, R"({"MainStream":{"AudioEnable":true}})"},
    {"a missing enable flag reads false", "AudioEnable", 0, 0, R"({"MainFormat":[{"Audio":{}}]})", "{}",
     Caps::Served, R"({"MainStream":{"AudioEnable":false}})"},
    {"extra-stream enable at the extra format index", "Sub1AudioEnable", 0, 1,
     R"({"MainFormat":[{"AudioEnable":false}],"ExtraFormat":[{"AudioEnable":false},{"AudioEnable":true}]})", "{}",
     Caps::Served, R"({"Sub1Stream":{"Sub1AudioEnable":true}})"},
    {"extra-stream enable with a negative format index", "Sub1AudioEnable", 0, -1,
     R"({"ExtraFormat":[{"AudioEnable":true}]})", "{}", Caps::Served, R"({"Sub1Stream":{"Sub1AudioEnable":false}})"},
    {"an enable flag that is a text is a type error", "AudioEnable", 0, 0,
     R"({"MainFormat":[{"AudioEnable":"yes"}]})", "{}", Caps::Served, "{}"},
};
// clang-format on

class AudioReaders : public testsupport::DeviceFixture {
protected:
    // Queries with an item object that still holds the caller's members.
    Json::Value QueryOverStale(CKXConfigDevice& config, const std::string& name, const Call& call) {
        // No expected answer holds these members, so the query must replace the object. A reader
        // that merged into it would leave "stale" or the Size of 9 behind and fail the comparison.
        Json::Value item = ParseJson(R"({"stale":{"Select":{"key":5}},"Size":9})");
        // The call must return true in the type-error cases as well; there the empty object is the
        // sole sign that something was wrong.
        EXPECT_TRUE(config.QueryConfig(call.channel, call.mainFormat, call.mainMode, call.videoStandard, 0,
                                       call.extraFormat, call.extraMode, 0, name, item));
        return item;
    }
};

TEST_F(AudioReaders, ReportTheDocumentAndTheOfferedChoices) {
    for (const ReaderCase& c : kReaderCases) {
        SCOPED_TRACE(c.title);
        // The table has to be in place before the query, and the CKXConfigDevice is made anew for
        // each case, so no configuration cached for the previous case can answer this one.
        UseTable(ParseJson(c.table), ParseJson(c.caps));
        // The loop does not switch this back, nor the replaced reply below. Later cases expect a
        // Size again, so they count on their own UseTable call to restore normal answers.
        if (c.capsMode == Caps::Unsupported) device->SetMethodSupported("encode.getConfigCaps", false);
        // The replacement is JSON cut off after a colon: the request itself succeeds and the
        // parsing fails. The answer must match that of an unsupported method.
        if (c.capsMode == Caps::Garbled) faults->ReplaceReplies("encode.getConfigCaps", "{\"params\":", -1);
        CKXConfigDevice config(handle);
        Call call;
        call.mainFormat = c.mainFormat;
        call.extraFormat = c.extraFormat;
        // Both sides go through Compact, so the layout of the raw strings does not matter. Names
        // are matched exactly: of G.711A, Opus, AAC, G.711Mu and "AAC " with a trailing blank, the
        // second and last are dropped, and the rest are numbered 0 to 2 without gaps, with Size 3.
        // The current value g.711a keeps its text but gets no key.
        EXPECT_EQ(Compact(QueryOverStale(config, c.item, call)), Compact(ParseJson(c.expected)));
    }
}

TEST_F(AudioReaders, CompressionQueriesFetchEveryTimeWhileEnableQueriesUseTheCache) {
    CKXConfigDevice config(handle);
    Query(config, "AudioEnable");
    Query(config, "Sub1AudioEnable");
    // The first query fetches the configuration and the second, though for the other stream, is
    // answered from the same cached text.
    EXPECT_EQ(Requests("configManager.getConfig").size(), 1u);
    Query(config, "AudioEncode");
    Query(config, "Sub1AudioEncode");
    // One fetch from the enable queries plus one for each compression query makes three.
    EXPECT_EQ(Requests("configManager.getConfig").size(), 3u);
    // Every compression query asks for the capabilities anew.
    EXPECT_EQ(Requests("encode.getConfigCaps").size(), 2u);
}

TEST_F(AudioReaders, CompressionQueryDropsAnUncommittedWriteThatEnableQueriesKeep) {
    CKXConfigDevice config(handle);
    // Asserted because the test tells the device's own value from the written one by true against
    // false; starting from false it would prove nothing.
    ASSERT_TRUE(Query(config, "AudioEnable")["MainStream"]["AudioEnable"].asBool());
    Set(config, "AudioEnable", ParseJson(R"({"MainStream":{"AudioEnable":false}})"));
    // A second uncommitted write, to both streams' frequency, so that the refresh has more than
    // the enable flag to discard.
    Set(config, "AudioSF", ParseJson(R"({"AudioFrequency":{"Select":{"value":16000}},
                                         "Sub1AudioFrequency":{"Select":{"value":16000}}})"));
    // Shows that the write did reach the cache. Without this check, the true found after the
    // refresh could also mean that Set had done nothing.
    EXPECT_FALSE(Query(config, "AudioEnable")["MainStream"]["AudioEnable"].asBool());

    // The refresh brings back the device's own configuration.
    EXPECT_EQ(Query(config, "AudioEncode")["AudioFrequency"]["Select"]["value"].asInt(), 8000);
    // The enable query still reads the cache, but the compression query has replaced what it
    // holds, so the false written above is gone without any error being reported.
    EXPECT_TRUE(Query(config, "AudioEnable")["MainStream"]["AudioEnable"].asBool());
    EXPECT_TRUE(config.CommitConfig());
    // Compares the channel's whole table with the built-in profile, so a remnant of either dropped
    // write would show up after the commit.
    EXPECT_EQ(device->Table(0), simdevice::CSimDevice::BuiltInProfile()["channels"][0]["table"]);
}

TEST_F(AudioReaders, FailedRefreshAnswersEmptyAndKeepsTheCachedText) {
    CKXConfigDevice config(handle);
    // Fills the cache before the fault is set; otherwise this query would be the one to fail and
    // there would be no cached text to keep.
    Query(config, "AudioEnable");
    Set(config, "AudioEnable", ParseJson(R"({"MainStream":{"AudioEnable":false}})"));
    faults->FailCalls("configManager.getConfig", SDK_ERR_TIMEOUT);
    EXPECT_TRUE(Query(config, "AudioEncode").empty());
    // The configuration is fetched before the capabilities, and a failure there ends the query, so
    // the second request is never made.
    EXPECT_EQ(Requests("encode.getConfigCaps").size(), 0u);
    // The uncommitted false is still there. A refresh replaces the cache when a reply arrives, not
    // when the call fails, so pending edits outlive a timeout.
    EXPECT_EQ(Compact(Query(config, "AudioEnable")), R"({"MainStream":{"AudioEnable":false}})");
}

TEST_F(AudioReaders, RefreshedTextThatDoesNotParseBecomesTheCachedText) {
    CKXConfigDevice config(handle);
    Query(config, "Sub1AudioEnable");
    // Unlike the timeout in the test above, this call succeeds and delivers a text, though one cut
    // off in the middle. The cache takes it over without checking that it parses.
    faults->ReplaceReplies("configManager.getConfig", "{\"params\":{\"table\":");
    EXPECT_TRUE(Query(config, "Sub1AudioEncode").empty());
    // This query, which worked from the cache at the start, now finds the broken text there and
    // answers empty.
    EXPECT_TRUE(Query(config, "Sub1AudioEnable").empty());
    EXPECT_FALSE(config.CommitConfig());
    // The commit fails before anything is sent, so the broken text never reaches the device and
    // its configuration stays as it was.
    EXPECT_EQ(Requests("configManager.setConfig").size(), 0u);
}

}  // namespace
