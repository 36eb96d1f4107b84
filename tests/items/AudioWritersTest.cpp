// The audio writers through CKXConfigDevice on the simulated device: what
// each one changes in the cached configuration, seen in the table that the
// commit sends, and a whole query, set and commit cycle.
#include <functional>
#include <string>

#include "SimFixture.h"

namespace {

using testsupport::Call;
using testsupport::Compact;
using testsupport::ParseJson;

// Three main-stream and two extra-stream entries with distinct values.
const char* const kTable = R"({
  "MainFormat":[
    {"AudioEnable":true,"Audio":{"Compression":"G.711A","Frequency":8000}},
    {"AudioEnable":true,"Audio":{"Compression":"G.711Mu","Frequency":8000}},
    {"AudioEnable":false,"Audio":{"Compression":"PCM","Frequency":16000}}],
  "ExtraFormat":[
    {"AudioEnable":false,"Audio":{"Compression":"AAC","Frequency":16000}},
    {"AudioEnable":false,"Audio":{"Compression":"AAC","Frequency":32000}}]})";

using Edit = std::function<void(Json::Value& table)>;

// Stands for the refused and the no-change cases. The commit must still send one request, and its
// table must equal the loaded one.
void Unchanged(Json::Value&) {}

// Builds the expected edit for a main-stream writer, which touches each entry whatever format
// index the call carries. The closure captures by value, so it can be stored in kWriterCases and
// run later. For the member name only the pointer is copied, so pass a string literal.
Edit MainAudio(const char* member, const Json::Value& value) {
    return [=](Json::Value& t) {
        for (Json::Value& entry : t["MainFormat"]) entry["Audio"][member] = value;
    };
}

// Expected edit for an extra-stream writer, which changes a single entry. The index must exist in
// kTable (0 or 1), because a non-const Json::Value array grows when it is indexed past its end,
// and the expected table would then hold an entry that the device never had.
Edit ExtraAudio(int index, const char* member, const Json::Value& value) {
    return [=](Json::Value& t) { t["ExtraFormat"][index]["Audio"][member] = value; };
}

// Joins two edits for "AudioSF", the one item here that writes to both streams in the same call.
Edit Both(Edit first, Edit second) {
    return [=](Json::Value& t) {
        first(t);
        second(t);
    };
}

// One writer call and its outcome. The item name and the parsed object go to Set, the two format
// indexes go into the Call, and the expected edit is applied to a second copy of kTable. A new
// case needs only a new row, as long as kTable can show the difference.
struct WriterCase {
    const char* title;
    const char* item;
    const char* object;
    int mainFormat;
    int extraFormat;
    Edit expected;
};

// clang-format off
const WriterCase kWriterCases[] = {
    {"key 8 sets every main entry, whatever the format index", "AudioEncode",
     R"({"AudioEncode":{"Select":{"key":8}}})", 2, 0, MainAudio("Compression", "AAC")},
    {"key 13 is the last name", "AudioEncode", R"({"AudioEncode":{"Select":{"key":13}}})", 0, 0,
     MainAudio("Compression", "G.723")},
    {"only the key decides, not the value", "AudioEncode", R"({"AudioEncode":{"Select":{"key":2,"value":"AAC"}}})",
     0, 0, MainAudio("Compression", "G.711A")},
    {"a missing key reads as 0", "AudioEncode", R"({"AudioEncode":{}})", 0, 0, MainAudio("Compression", "PCM")},
    {"key -1 changes nothing", "AudioEncode", R"({"AudioEncode":{"Select":{"key":-1}}})", 0, 0, Unchanged},
    {"a key above 13 is refused", "AudioEncode", R"({"AudioEncode":{"Select":{"key":14}}})", 0, 0, Unchanged},
    {"a key that is a text is refused", "AudioEncode", R"({"AudioEncode":{"Select":{"key":"8"}}})", 0, 0,
     Unchanged},
    {"extra stream: one entry at the extra format index", "Sub1AudioEncode",
     R"({"Sub1AudioEncode":{"Select":{"key":2}}})", 0, 1, ExtraAudio(1, "Compression", "G.711A")},
    {"extra stream: key 13", "Sub1AudioEncode", R"({"Sub1AudioEncode":{"Select":{"key":13}}})", 1, 0,
     ExtraAudio(0, "Compression", "G.723")},
    {"extra stream: key -1 changes nothing", "Sub1AudioEncode", R"({"Sub1AudioEncode":{"Select":{"key":-1}}})", 0,
     1, Unchanged},
    {"extra stream: a key above 13 is refused", "Sub1AudioEncode", R"({"Sub1AudioEncode":{"Select":{"key":99}}})",
     0, 1, Unchanged},
    {"extra stream: a format index past the end is refused", "Sub1AudioEncode",
     R"({"Sub1AudioEncode":{"Select":{"key":2}}})", 0, 2, Unchanged},
    {"extra stream: a negative format index is refused", "Sub1AudioEncode",
     R"({"Sub1AudioEncode":{"Select":{"key":2}}})", 0, -1, Unchanged},
    {"AudioSF sets every main entry and one extra entry", "AudioSF",
     R"({"AudioFrequency":{"Select":{"value":44100}},"Sub1AudioFrequency":{"Select":{"value":48000}}})", 0, 1,
     Both(MainAudio("Frequency", 44100), ExtraAudio(1, "Frequency", 48000))},
    {"AudioSF without the main value stores 0 there", "AudioSF",
     R"({"Sub1AudioFrequency":{"Select":{"value":48000}}})", 0, 0,
     Both(MainAudio("Frequency", 0), ExtraAudio(0, "Frequency", 48000))},
    {"AudioSF without the extra value stores 0 there", "AudioSF", R"({"AudioFrequency":{"Select":{"value":44100}}})",
     0, 1, Both(MainAudio("Frequency", 44100), ExtraAudio(1, "Frequency", 0))},
    {"AudioSF with the extra format index past the end changes neither stream", "AudioSF",
     R"({"AudioFrequency":{"Select":{"value":44100}},"Sub1AudioFrequency":{"Select":{"value":48000}}})", 0, 2,
     Unchanged},
    {"AudioEnable false switches every main entry", "AudioEnable", R"({"MainStream":{"AudioEnable":false}})", 1, 1,
     [](Json::Value& t) {
         // The third entry of kTable is already false, so the change shows in the first two.
         for (Json::Value& entry : t["MainFormat"]) entry["AudioEnable"] = false;
     }},
    {"AudioEnable without its flag stores false", "AudioEnable", R"({"MainStream":{}})", 0, 0,
     [](Json::Value& t) {
         // The same result as an explicit false: a missing flag is not refused, it switches the
         // stream off.
         for (Json::Value& entry : t["MainFormat"]) entry["AudioEnable"] = false;
     }},
    {"Sub1AudioEnable true switches one extra entry", "Sub1AudioEnable",
     R"({"Sub1Stream":{"Sub1AudioEnable":true}})", 0, 1, [](Json::Value& t) { t["ExtraFormat"][1]["AudioEnable"] = true; }},
    {"Sub1AudioEnable with a format index past the end is refused", "Sub1AudioEnable",
     R"({"Sub1Stream":{"Sub1AudioEnable":true}})", 0, 2, Unchanged},
};
// clang-format on

class AudioWriters : public testsupport::DeviceFixture {
protected:
    // The table that a commit of channel 0 sends.
    Json::Value CommittedTable(CKXConfigDevice& config) {
        // Drops the requests of the query before, so that the log holds only what the commit
        // sends.
        log->ClearLog();
        EXPECT_TRUE(config.CommitConfig());
        const auto sent = Requests("configManager.setConfig");
        // Without this early return, sent[0] would read past the end when nothing was sent. The
        // null value returned instead also fails the caller's comparison, so the case is reported
        // and the loop goes on.
        if (sent.size() != 1u) {
            ADD_FAILURE() << "expected one commit request, got " << sent.size();
            return Json::Value();
        }
        return sent[0].request["params"]["table"];
    }
};

TEST_F(AudioWriters, ChangeTheirEntriesOfTheCachedConfiguration) {
    for (const WriterCase& c : kWriterCases) {
        SCOPED_TRACE(c.title);
        // Table and config object are set up anew for each row, so no edit can leak from one case
        // into the next.
        UseTable(ParseJson(kTable));
        CKXConfigDevice config(handle);
        // Fills the cache. Without a query before it, a writer has no configuration to change and
        // the commit sends nothing.
        Query(config, "AudioEnable");
        Call call;
        call.mainFormat = c.mainFormat;
        call.extraFormat = c.extraFormat;
        Set(config, c.item, ParseJson(c.object), call);

        // Parsed again from kTable, not taken from the device, so the expectation does not depend
        // on the code under test. For key 2 with extra index 1, only ExtraFormat[1] turns from
        // "AAC" into "G.711A" and the other four entries stay as loaded.
        Json::Value expected = ParseJson(kTable);
        c.expected(expected);
        // Comparing the whole table also catches changes to the other stream or to members that
        // the writer should leave alone.
        EXPECT_EQ(Compact(CommittedTable(config)), Compact(expected));
    }
}

// Writing through a non-const index would create "MainFormat" or add entries to it. The two tables
// cover both forms, the member missing and the member present but empty, and each form must come
// back as it was.
TEST_F(AudioWriters, MainStreamWritersAddNoEntriesToAMissingOrEmptyArray) {
    for (const char* table : {R"({"ExtraFormat":[{"Audio":{"Frequency":8000}}]})",
                              R"({"MainFormat":[],"ExtraFormat":[{"Audio":{"Frequency":8000}}]})"}) {
        SCOPED_TRACE(table);
        UseTable(ParseJson(table));
        CKXConfigDevice config(handle);
        // Loads the cache through an extra-stream item, since the main stream has no entry to
        // report here.
        Query(config, "Sub1AudioEnable");
        Set(config, "AudioEncode", ParseJson(R"({"AudioEncode":{"Select":{"key":8}}})"));
        Set(config, "AudioEnable", ParseJson(R"({"MainStream":{"AudioEnable":true}})"));
        // The missing main entries do not stop "AudioSF": its extra-stream half is still written,
        // so 8000 becomes 48000 below. An extra index past the end, in contrast, blocks both
        // halves.
        Set(config, "AudioSF", ParseJson(R"({"AudioFrequency":{"Select":{"value":16000}},
                                             "Sub1AudioFrequency":{"Select":{"value":48000}}})"));
        Json::Value expected = ParseJson(table);
        expected["ExtraFormat"][0]["Audio"]["Frequency"] = 48000;
        EXPECT_EQ(Compact(CommittedTable(config)), Compact(expected));
    }
}

// Writers do not fetch the configuration themselves. With nothing cached, the commit succeeds
// without a request, and the empty log shows that the two Set calls did not contact the device
// either.
TEST_F(AudioWriters, ChangeNothingOnAChannelThatWasNeverQueried) {
    CKXConfigDevice config(handle);
    Set(config, "AudioEncode", ParseJson(R"({"AudioEncode":{"Select":{"key":8}}})"));
    Set(config, "Sub1AudioEnable", ParseJson(R"({"Sub1Stream":{"Sub1AudioEnable":true}})"));
    EXPECT_TRUE(config.CommitConfig());
    EXPECT_TRUE(log->Log().empty());
}

// Follows one user session on channel 1: query, change the answers, set them, read them back and
// commit. The device's table and a second config object then confirm the result.
TEST_F(AudioWriters, QueriedChoicesAreWrittenReadBackAndCommitted) {
    Call channel1;
    channel1.channel = 1;
    channel1.extraFormat = 1;
    {
        // The block ends this object's life before the device is examined, so the checks after it
        // cannot be answered from its cache.
        CKXConfigDevice config(handle);
        // Both compression queries come first: each one fetches the device's
        // configuration anew and would drop the writes before it.
        Json::Value encode = Query(config, "AudioEncode", channel1);
        Json::Value sub1 = Query(config, "Sub1AudioEncode", channel1);

        // Pick the offered "G.711Mu" for the main stream.
        ASSERT_EQ(encode["AudioEncode"]["Select"]["value"].asString(), "AAC");
        // Stays null if no entry offers "G.711Mu", which the assertion after the loop turns into a
        // failure before the value is used.
        Json::Value picked;
        // Offered choices are members named "0", "1" and so on, and "Size" tells how many of them
        // count.
        for (int i = 0; i < encode["AudioEncode"]["Size"].asInt(); ++i) {
            const Json::Value& offered = encode["AudioEncode"][std::to_string(i)];
            if (offered["value"].asString() == "G.711Mu") picked = offered;
        }
        ASSERT_FALSE(picked.isNull());
        // The offered entry brings its key along with its name. The key is what the writer uses,
        // so changing "value" alone would have no effect.
        encode["AudioEncode"]["Select"] = picked;
        Set(config, "AudioEncode", encode, channel1);

        // Key 8 is "AAC". The old "value" may stay, because the writer does not look at it.
        sub1["Sub1AudioEncode"]["Select"]["key"] = 8;
        Set(config, "Sub1AudioEncode", sub1, channel1);

        // The frequencies come with the compression items and go back as one item.
        Json::Value frequency;
        // Both frequencies must be present: "AudioSF" stores 0 for a stream whose value is
        // missing.
        frequency["AudioFrequency"] = encode["AudioFrequency"];
        frequency["Sub1AudioFrequency"] = sub1["Sub1AudioFrequency"];
        frequency["AudioFrequency"]["Select"]["value"] = 48000;
        frequency["Sub1AudioFrequency"]["Select"]["value"] = 16000;
        Set(config, "AudioSF", frequency, channel1);

        Json::Value enable = Query(config, "Sub1AudioEnable", channel1);
        // The flag has to start as false, otherwise reading true later would not prove that the
        // write took place.
        ASSERT_FALSE(enable["Sub1Stream"]["Sub1AudioEnable"].asBool());
        enable["Sub1Stream"]["Sub1AudioEnable"] = true;
        Set(config, "Sub1AudioEnable", enable, channel1);
        Set(config, "AudioEnable", ParseJson(R"({"MainStream":{"AudioEnable":false}})"), channel1);

        // Nothing has been committed yet, so these answers can only come from the cached changes.
        EXPECT_TRUE(Query(config, "Sub1AudioEnable", channel1)["Sub1Stream"]["Sub1AudioEnable"].asBool());
        EXPECT_FALSE(Query(config, "AudioEnable", channel1)["MainStream"]["AudioEnable"].asBool());
        EXPECT_TRUE(config.CommitConfig());
    }

    const Json::Value table = device->Table(1);
    // The main writers ignore the format index, so each entry must carry the new values.
    for (const Json::Value& entry : table["MainFormat"]) {
        EXPECT_EQ(entry["Audio"]["Compression"].asString(), "G.711Mu");
        EXPECT_EQ(entry["Audio"]["Frequency"].asInt(), 48000);
        EXPECT_FALSE(entry["AudioEnable"].asBool());
    }
    EXPECT_EQ(table["ExtraFormat"][1]["Audio"]["Compression"].asString(), "AAC");
    EXPECT_EQ(table["ExtraFormat"][1]["Audio"]["Frequency"].asInt(), 16000);
    EXPECT_TRUE(table["ExtraFormat"][1]["AudioEnable"].asBool());
    // The other extra-stream entries keep the device's values.
    const Json::Value original = simdevice::CSimDevice::BuiltInProfile()["channels"][1]["table"];
    // Only entry 1 was addressed, so its neighbours on both sides must match the built-in profile.
    EXPECT_EQ(table["ExtraFormat"][0], original["ExtraFormat"][0]);
    EXPECT_EQ(table["ExtraFormat"][2], original["ExtraFormat"][2]);

    // A new object on the same login reads the committed values from the device.
    CKXConfigDevice fresh(handle);
    EXPECT_EQ(Compact(Query(fresh, "Sub1AudioEncode", channel1)["Sub1AudioFrequency"]),
              R"({"Select":{"value":16000}})");
    // Key 3 belongs to "G.711Mu", the name picked above.
    EXPECT_EQ(Query(fresh, "AudioEncode", channel1)["AudioEncode"]["Select"]["key"].asInt(), 3);
}

}  // namespace
