// End-to-end tests of the kxconfig program on the built-in simulated device
// and on the test camera profile, through the built binary.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KxconfigRun.h"

namespace {

using kxtest::At;
using kxtest::Kxconfig;
using kxtest::Outcome;
using kxtest::ResultOf;
using Args = std::vector<std::string>;

Args With(Args first, const Args& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// Runs with --json and expects success and one JSON document.
Json::Value JsonOf(const Args& args, const std::string& input = "") {
    const Outcome outcome = Kxconfig(With({"--json"}, args), input);
    EXPECT_EQ(0, outcome.status) << outcome.err;
    return kxtest::ParseJson(outcome.out);
}

// The items of the run's last get or dump: {name: item object, ...}.
Json::Value ItemsOf(const Args& args, const char* command) { return ResultOf(JsonOf(args), command)["items"]; }

TEST(KxconfigOutput, GetDumpAndItemsShapes) {
    const Json::Value bitRate = ItemsOf({"get", "BitRate"}, "get")["BitRate"];
    EXPECT_EQ(4096, At(bitRate, "BitRate.nBitRate").asInt());
    EXPECT_EQ(8192, At(bitRate, "BitRate.nMaxBitRate").asInt());

    const Json::Value dump = ItemsOf({"dump"}, "dump");
    ASSERT_TRUE(dump.isObject());
    EXPECT_EQ(22u, dump.size());  // every item but the set-only AudioSF
    EXPECT_FALSE(dump.isMember("AudioSF"));
    EXPECT_EQ("1080P", At(dump, "Resolution.Resolution.Select.value").asString());
    EXPECT_EQ(50, At(dump, "GOP.IFrameInterval.nIFrameInterval").asInt());
    EXPECT_EQ(8000, At(dump, "AudioEncode.AudioFrequency.Select.value").asInt());

    const Json::Value items = ItemsOf({"items"}, "items");
    ASSERT_EQ(23u, items.size());
    for (const Json::Value& item : items) {
        if (item["name"] == "Sub1Ability") {
            EXPECT_EQ("query", item["direction"].asString());
        }
        if (item["name"] == "AudioSF") {
            EXPECT_EQ("set", item["direction"].asString());
        }
        if (item["name"] == "Sub1GOP") {
            EXPECT_EQ("extra", item["stream"].asString());
        }
    }

    const Outcome table = Kxconfig({"--table", "get", "BitRate", "Frame"});
    EXPECT_EQ(0, table.status);
    EXPECT_NE(std::string::npos, table.out.find("ITEM     VALUE  CHOICES/LIMITS\nBitRate  4096   1024..8192\n"))
        << table.out;
    EXPECT_NE(std::string::npos, table.out.find("Frame    25     1..25")) << table.out;
}

// Whatever the commands, a run prints one JSON document: a result for each
// command in order, naming it, and the error when the run failed.
TEST(KxconfigOutput, OneJsonDocumentPerRun) {
    kxtest::TempDir dir;
    struct Row {
        Args args;
        std::vector<std::string> commands;
        int status;
    };
    // clang-format off
    const Row rows[] = {
        {{"get", "BitRate", "Frame", "set", "BitRate", "2048", "diff", "commit"}, {"get", "set", "diff", "commit"}, 0},
        {{"items", "dump", "commit"}, {"items", "dump", "commit"}, 0},
        {{"--dry-run", "set", "Frame", "10", "commit"}, {"set", "commit"}, 0},
        {{"capture", dir.Path("profile.json"), "get", "GOP"}, {"capture", "get"}, 0},
        {{"--force", "--adapt", "set", "BitRate", "99999", "commit"}, {"set", "commit"}, 1},
        {{"set", "Frame", "10", "get", "EncodeMode"}, {"set"}, 2},
        {{"get", "Bogus"}, {}, 2},
        {{"--profile", dir.Path("missing.json"), "dump"}, {}, 2},
    };
    // clang-format on
    for (const Row& row : rows) {
        const Outcome outcome = Kxconfig(With({"--json"}, row.args));
        EXPECT_EQ(row.status, outcome.status) << row.args[0] << "\n" << outcome.err;
        const Json::Value document = kxtest::ParseJson(outcome.out);
        std::vector<std::string> commands;
        for (const Json::Value& result : document["results"]) commands.push_back(result["command"].asString());
        EXPECT_EQ(row.commands, commands) << outcome.out;
        EXPECT_EQ(row.status != 0, document.isMember("error")) << outcome.out;
        if (row.status != 0) {
            EXPECT_EQ(row.status, At(document, "error.status").asInt());
            EXPECT_EQ("kxconfig: " + At(document, "error.message").asString() + "\n", outcome.err);
        }
    }
    const Json::Value get = ResultOf(JsonOf({"--channel", "1", "get", "BitRate", "Frame"}), "get");
    EXPECT_EQ(1, get["channel"].asInt());
    EXPECT_EQ(2u, get["items"].size());
    const Json::Value set = ResultOf(JsonOf({"set", "BitRate", "2048"}), "set");
    EXPECT_EQ("BitRate", set["item"].asString());
    EXPECT_EQ(4096, set["before"].asInt());
    EXPECT_EQ(2048, set["after"].asInt());
    EXPECT_EQ(2048, At(set, "object.BitRate.nBitRate").asInt());
    EXPECT_TRUE(set["changed"].asBool());
    EXPECT_FALSE(set.isMember("followers"));
    // The interval that follows a frame rate, and a value already held.
    const Json::Value document = JsonOf({"set", "Frame", "20", "set", "BitRate", "4096"});
    const Json::Value frame = document["results"][0];
    EXPECT_EQ("set", frame["command"].asString());
    EXPECT_EQ(0, frame["channel"].asInt());
    EXPECT_TRUE(frame["changed"].asBool());
    ASSERT_EQ(1u, frame["followers"].size()) << frame;
    EXPECT_EQ("GOP", frame["followers"][0]["item"].asString());
    EXPECT_EQ(50, frame["followers"][0]["before"].asInt());
    EXPECT_EQ(40, frame["followers"][0]["after"].asInt());
    const Json::Value held = ResultOf(document, "set");
    EXPECT_EQ("BitRate", held["item"].asString());
    EXPECT_FALSE(held["changed"].asBool()) << held;
}

// A plain value or an item object becomes the item object that the
// following command reads back.
// A device's text that is not UTF-8, or holds controls, is shown readably:
// each stray byte as \xNN, never raw, in tables and in JSON alike; the JSON
// output stays ASCII with valid UTF-8 as \u escapes.
TEST(KxconfigOutput, DeviceTextsAreShownReadably) {
    kxtest::TempDir dir;
    const std::string profile = kxtest::ReadFile(SIM_PROFILE_PATH);
    const std::string model = "\"Simulated two-channel IP camera\"";
    const struct {
        std::string bytes;
        std::string shown;
        std::string inJson;
        // clang-format off
    } rows[] = {
        {"\xc7\xb0\xc3\xc5 cam", "\xc7\xb0\\xc3\\xc5 cam", "\xc7\xb0\\xc3\\xc5 cam"},
        {"Caf\xe9\x1b[2J", "Caf\\xe9\\x1b[2J", "Caf\\xe9\x1b[2J"},
        {"\xe4\xb8\xad\xe6\x96\x87", "\xe4\xb8\xad\xe6\x96\x87", "\xe4\xb8\xad\xe6\x96\x87"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shown);
        std::string text = profile;
        text.replace(text.find(model), model.size(), "\"" + row.bytes + "\"");
        kxtest::WriteFile(dir.Path("profile.json"), text);
        const Outcome table = Kxconfig({"--profile", dir.Path("profile.json"), "--table", "info"});
        EXPECT_EQ(0u, table.out.find("model: " + row.shown + "\n")) << table.out;
        const Outcome json = Kxconfig({"--profile", dir.Path("profile.json"), "--json", "info"});
        EXPECT_TRUE(std::all_of(json.out.begin(), json.out.end(), [](char c) { return (c & 0x80) == 0; }));
        EXPECT_EQ(row.inJson, ResultOf(kxtest::ParseJson(json.out), "info")["model"].asString());
    }
}

TEST(KxconfigSet, PlainValuesAndItemObjects) {
    struct Row {
        const char* item;
        const char* value;
        const char* path;  // in the dump's entry of the item
        Json::Value expected;
    };
    // clang-format off
    const Row rows[] = {
        {"Resolution", "720P", "Resolution.Select.value", "720P"},
        {"Resolution", "26", "Resolution.Select.value", "720P"},  // by key
        {"EncodeMode", "H.265", "EncodeMode.Select.value", "H.265"},
        {"AudioEncode", "aac", "AudioEncode.Select.value", "AAC"},  // letter case
        {"BitRate", "2048", "BitRate.nBitRate", 2048},
        {"BitRateControl", "VBR", "BitRateControl.emBitRateControl", 1},
        {"AudioEnable", "false", "MainStream.AudioEnable", false},
        {"Sub1VideoEnable", "false", "Sub1Stream.bVideoEnable", false},
        {"Sub1Resolution", "QCIF", "Sub1Resolution.Select.value", "QCIF"},
        {"GOP", "12", "IFrameInterval.nIFrameInterval", 12},
        {"BitRate", R"({"BitRate": {"nBitRate": 3000}})", "BitRate.nBitRate", 3000},
        {"Resolution", R"({"Resolution": {"Select": {"key": 0, "value": "D1"}}})", "Resolution.Select.value", "D1"},
    };
    // clang-format on
    for (const Row& row : rows) {
        const Json::Value dump = ItemsOf({"set", row.item, row.value, "dump", "--dry-run"}, "dump");
        EXPECT_EQ(row.expected, At(dump[row.item], row.path)) << row.item << " " << row.value;
    }
    // On a terminal the set shows the change; a run that ends without a
    // commit says what it dropped.
    const Outcome outcome = Kxconfig({"--table", "set", "Frame", "10", "get", "Frame"});
    EXPECT_EQ(0, outcome.status);
    EXPECT_NE(std::string::npos, outcome.out.find("Frame: 25 -> 10 (not committed yet)\n")) << outcome.out;
    EXPECT_NE(std::string::npos, outcome.out.find("Frame  10     1..25")) << outcome.out;
    EXPECT_NE(std::string::npos, outcome.err.find("edits not committed, and dropped: Frame")) << outcome.err;
}

// The interval that follows a frame rate is shown, overriding an interval
// set earlier is warned of, and the commit checks it.
TEST(KxconfigSet, FrameRateSetsTheIntervalAndSaysSo) {
    const Outcome outcome = Kxconfig({"--table", "set", "GOP", "100", "set", "Frame", "20", "commit"});
    EXPECT_EQ(0, outcome.status) << outcome.err;
    EXPECT_NE(std::string::npos,
              outcome.out.find("Frame: 25 -> 20 (not committed yet)\nGOP: 100 -> 40 (follows Frame)\n"))
        << outcome.out;
    EXPECT_NE(std::string::npos, outcome.out.find("GOP    40    40      applied")) << outcome.out;
    EXPECT_NE(std::string::npos, outcome.err.find("set Frame 20 replaced GOP 100, set earlier, with 40"))
        << outcome.err;
    const Outcome alone = Kxconfig({"--table", "set", "Frame", "20"});
    EXPECT_NE(std::string::npos, alone.out.find("GOP: 50 -> 40 (follows Frame)\n")) << alone.out;
    EXPECT_EQ(std::string::npos, alone.err.find("replaced")) << alone.err;
}

TEST(KxconfigCommit, PersistsInTheStateFile) {
    kxtest::TempDir dir;
    const std::string state = dir.Path("device.json");
    const Json::Value commit =
        ResultOf(JsonOf({"--state", state, "set", "BitRate", "2048", "set", "Resolution", "720P", "commit"}), "commit");
    EXPECT_EQ(0, At(commit, "channels")[0]["channel"].asInt());
    EXPECT_TRUE(At(commit, "channels")[0]["accepted"].asBool());
    const Json::Value verify = At(commit, "channels")[0]["verify"];
    ASSERT_EQ(2u, verify.size());
    EXPECT_EQ("applied", verify[0]["result"].asString());
    ASSERT_TRUE(kxtest::Exists(state));

    const Json::Value dump = ItemsOf({"--state", state, "dump"}, "dump");
    EXPECT_EQ(2048, At(dump, "BitRate.BitRate.nBitRate").asInt());
    EXPECT_EQ("720P", At(dump, "Resolution.Resolution.Select.value").asString());
    // Without the state file the device starts from its profile again.
    EXPECT_EQ(4096, At(ItemsOf({"get", "BitRate"}, "get"), "BitRate.BitRate.nBitRate").asInt());
}

// An out-of-range bit rate that the device clamps is adapted; a member the
// device does not support is not applied. Both make the exit status 1.
TEST(KxconfigCommit, VerificationReportsAdaptedAndIgnored) {
    // The commands follow --ignore MEMBER directly: it takes one word.
    const Args builtIn = {"--json", "--force", "--adapt", "--ignore", "SVCTLayer"};
    const Args camera = {"--json", "--force", "--profile", kxtest::CameraProfilePath(), "--channel", "1"};
    for (const Args& device : {builtIn, camera}) {
        const Outcome outcome = Kxconfig(
            With(device, {"set", "BitRate", "99999", "set", "SVCTLayer", "3", "set", "Frame", "12", "commit"}));
        EXPECT_EQ(1, outcome.status) << outcome.err;
        const Json::Value document = kxtest::ParseJson(outcome.out);
        const Json::Value verify = ResultOf(document, "commit")["channels"][0]["verify"];
        // The interval that follows the frame rate is checked too.
        ASSERT_EQ(4u, verify.size()) << outcome.out;
        EXPECT_EQ("adapted", verify[0]["result"].asString());
        EXPECT_EQ(99999, verify[0]["sent"].asInt());
        EXPECT_EQ("not applied", verify[1]["result"].asString());
        EXPECT_EQ("applied", verify[2]["result"].asString());
        EXPECT_EQ("GOP", verify[3]["item"].asString());
        EXPECT_EQ(24, verify[3]["sent"].asInt());
        EXPECT_EQ("applied", verify[3]["result"].asString());
        EXPECT_NE(std::string::npos, outcome.err.find("BitRate adapted by the device")) << outcome.err;
        EXPECT_NE(std::string::npos, outcome.err.find("SVCTLayer not applied")) << outcome.err;
        // The document ends with the error that the error stream shows.
        EXPECT_EQ(1, At(document, "error.status").asInt());
        EXPECT_NE(std::string::npos, At(document, "error.message").asString().find("BitRate adapted by the device"));
    }
    // Clamped to the limit that the device already held: adapted too.
    kxtest::TempDir dir;
    const std::string state = dir.Path("device.json");
    JsonOf({"--state", state, "set", "BitRate", "8192", "commit"});
    const Outcome clamped = Kxconfig(With(builtIn, {"--state", state, "set", "BitRate", "99999", "commit"}));
    EXPECT_EQ(1, clamped.status);
    EXPECT_EQ("adapted",
              ResultOf(kxtest::ParseJson(clamped.out), "commit")["channels"][0]["verify"][0]["result"].asString())
        << clamped.out;

    const Outcome unverified = Kxconfig(With(builtIn, {"set", "BitRate", "99999", "commit", "--no-verify"}));
    EXPECT_EQ(0, unverified.status) << unverified.err;
}

TEST(KxconfigCommit, DiffAndDryRunCommitNothing) {
    kxtest::TempDir dir;
    const std::string state = dir.Path("device.json");
    const Json::Value diffs = ResultOf(
        JsonOf({"--state", state, "set", "BitRate", "2048", "set", "Frame", "10", "diff"}), "diff")["channels"];
    ASSERT_EQ(1u, diffs.size());
    const Json::Value diff = diffs[0];
    EXPECT_EQ(0, diff["channel"].asInt());
    EXPECT_EQ(4096, At(diff, "changes.BitRate.old").asInt());
    EXPECT_EQ(2048, At(diff, "changes.BitRate.new").asInt());
    EXPECT_EQ(10, At(diff, "changes.Frame.new").asInt());
    EXPECT_FALSE(kxtest::Exists(state));

    JsonOf({"--state", state, "set", "GOP", "10", "commit"});
    const std::string before = kxtest::ReadFile(state);
    const Json::Value dry =
        ResultOf(JsonOf({"--state", state, "--dry-run", "set", "BitRate", "2048", "commit"}), "commit");
    EXPECT_TRUE(dry["dryRun"].asBool());
    EXPECT_EQ(2048, At(dry["channels"][0], "changes.BitRate.new").asInt());
    EXPECT_EQ(before, kxtest::ReadFile(state));
    EXPECT_EQ(4096, At(ItemsOf({"--state", state, "get", "BitRate"}, "get"), "BitRate.BitRate.nBitRate").asInt());
}

// Values outside the device's choices and limits are refused with the
// allowed ones named; --force sends them.
TEST(KxconfigSet, RefusesValuesOutsideTheReportedChoices) {
    struct Row {
        Args args;
        const char* message;
    };
    // clang-format off
    const Row rows[] = {
        {{"set", "BitRate", "99999"}, "outside the allowed range 1024..8192"},
        {{"set", "Frame", "26"}, "1..25"},
        {{"set", "ImageQuality", "7"}, "1..6"},
        {{"set", "Sub1BitRate", "32"}, "64..2048"},
        {{"set", "Resolution", "960H"}, "not among the choices of Resolution: 1080P, 1_3M, 720P, D1"},
        {{"set", "AudioEncode", "MP3"}, "G.711A, G.711Mu, AAC, PCM"},
        {{"set", "AudioSF", "12345"}, "not among the choices of AudioSF: 8000"},
        {{"set", "BitRateControl", "ABR"}, "CBR, VBR"},
        {{"set", "AudioEnable", "maybe"}, "true or false"},
        {{"set", "BitRate", R"({"BitRate": {"nBitRate": 100}})"}, "1024..8192"},
        // The new encode mode offers other resolutions.
        {{"set", "EncodeMode", "H.265", "set", "Resolution", "D1", "commit"}, "encode mode H.265"},
        // In either order.
        {{"set", "Resolution", "1080P", "set", "EncodeMode", "MJPG", "commit"},
         "not among the choices of encode mode MJPG: 720P, D1, CIF"},
        // A malformed object is found before the commit ahead of it runs,
        // whatever blanks come before its brace.
        {{"set", "GOP", "12", "commit", "set", "BitRate", "\n{\"BitRate\""}, "malformed JSON in the value of BitRate"},
    };
    // clang-format on
    kxtest::TempDir dir;
    const std::string state = dir.Path("device.json");
    JsonOf({"--state", state, "set", "GOP", "10", "commit"});
    const std::string before = kxtest::ReadFile(state);
    for (const Row& row : rows) {
        const Outcome outcome = Kxconfig(With({"--state", state}, row.args));
        EXPECT_EQ(2, outcome.status) << row.args[1];
        EXPECT_NE(std::string::npos, outcome.err.find(row.message)) << outcome.err;
        EXPECT_EQ(before, kxtest::ReadFile(state)) << row.args[1];
    }
    const Outcome camera =
        Kxconfig({"--profile", kxtest::CameraProfilePath(), "--channel", "1", "set", "BitRate", "8192"});
    EXPECT_EQ(2, camera.status);
    EXPECT_NE(std::string::npos, camera.err.find("512..4096")) << camera.err;

    EXPECT_EQ(0, Kxconfig({"--state", state, "--force", "set", "BitRate", "9000", "commit"}).status);
    EXPECT_EQ(9000, At(ItemsOf({"--state", state, "get", "BitRate"}, "get"), "BitRate.BitRate.nBitRate").asInt());
}

// A forced choice counts as taken when the session's choice changed, under
// whatever name the reader gives it; a key that the library drops leaves
// the choice as it was and fails the run before its commit.
TEST(KxconfigSet, ForcedChoicesThatTheLibraryDropsFail) {
    struct Row {
        const char* item;
        const char* value;
        int status;
        const char* shown;  // the value that set shows, or the message
    };
    // clang-format off
    const Row rows[] = {
        {"Resolution", "-1", 1, "SetConfig did not take Resolution key -1 (the session still holds 1080P)"},
        {"Resolution", R"({"Resolution": {"Select": {"key": 99}}})", 1, "did not take Resolution key 99"},
        {"Sub1Resolution", "99", 1, "SetConfig did not take Sub1Resolution key 99 (the session still holds D1)"},
        {"Resolution", "5", 0, "Resolution: 1080P -> NHD"},        // a key outside the choices
        {"Resolution", "640x360", 0, "Resolution: 1080P -> NHD"},  // a size the reader names by its row
        {"Resolution", "27", 0, "Resolution: 1080P (unchanged)\n"},  // the key already held
    };
    // clang-format on
    kxtest::TempDir dir;
    const std::string state = dir.Path("device.json");
    for (const Row& row : rows) {
        const Outcome outcome =
            Kxconfig({"--table", "--force", "--state", state, "set", row.item, row.value, "commit"});
        EXPECT_EQ(row.status, outcome.status) << row.value << "\n" << outcome.err;
        EXPECT_NE(std::string::npos, (row.status == 0 ? outcome.out : outcome.err).find(row.shown))
            << outcome.out << outcome.err;
        EXPECT_EQ(row.status == 0, kxtest::Exists(state)) << row.value;
        std::remove(state.c_str());
    }
}

// Item names in any letter case, a near miss named; a size stands for the
// choice of that size.
TEST(KxconfigSet, ItemNamesAndUnchangedValues) {
    const Outcome lower = Kxconfig({"--table", "set", "frame", "10", "get", "bitrate", "FRAME"});
    EXPECT_EQ(0, lower.status) << lower.err;
    EXPECT_NE(std::string::npos, lower.out.find("Frame: 25 -> 10 (not committed yet)")) << lower.out;
    EXPECT_NE(std::string::npos, lower.out.find("BitRate  4096")) << lower.out;
    EXPECT_NE(std::string::npos, lower.out.find("Frame    10")) << lower.out;

    const Outcome typo = Kxconfig({"get", "BitRat"});
    EXPECT_EQ(2, typo.status);
    EXPECT_NE(std::string::npos, typo.err.find("unknown item BitRat; did you mean BitRate?")) << typo.err;

    const Outcome size = Kxconfig({"--table", "set", "Resolution", "1280x720"});
    EXPECT_EQ(0, size.status) << size.err;
    EXPECT_NE(std::string::npos, size.out.find("Resolution: 1080P -> 720P (not committed yet)")) << size.out;
}

// The queries that reload the channel are refused after a change, since
// they would drop the edits; --force reloads and says what it dropped.
TEST(KxconfigSession, ReloadingQueriesKeepEdits) {
    for (const char* item : {"EncodeMode", "AudioEncode", "Sub1AudioEncode"}) {
        const Outcome refused = Kxconfig({"set", "Frame", "10", "get", item});
        EXPECT_EQ(2, refused.status);
        EXPECT_NE(std::string::npos, refused.err.find("would drop this session's uncommitted edits (Frame, GOP)"))
            << refused.err;
    }
    const Outcome forced = Kxconfig({"--json", "--force", "set", "Frame", "10", "get", "AudioEncode", "diff"});
    EXPECT_EQ(0, forced.status);
    EXPECT_NE(std::string::npos, forced.err.find("dropped the uncommitted edits: Frame, GOP")) << forced.err;
    EXPECT_NE(std::string::npos, forced.out.find("\"changes\" : {}")) << forced.out;
    // Before any change they are read as usual; after it dump shows them as
    // read then, with the session's edits.
    EXPECT_EQ(0, Kxconfig({"get", "EncodeMode", "AudioEncode", "set", "Frame", "10"}).status);
    const Json::Value dump =
        ItemsOf({"--force", "set", "AudioEncode", "PCM", "set", "AudioSF", "16000", "dump"}, "dump");
    EXPECT_EQ("PCM", At(dump, "AudioEncode.AudioEncode.Select.value").asString());
    EXPECT_EQ(16000, At(dump, "Sub1AudioEncode.Sub1AudioFrequency.Select.value").asInt());
}

TEST(KxconfigScript, SessionFromStandardInput) {
    kxtest::TempDir dir;
    const std::string state = dir.Path("device.json");
    const std::string script =
        "# a scripted session\n"
        "\n"
        "set BitRate {\"BitRate\": {\"nBitRate\": 2048}}\n"
        "set EncodeMode H.265\n"
        "   set Resolution 720P\n"
        "commit\n";
    const Outcome outcome = Kxconfig({"--json", "--state", state, "run", "-"}, script);
    EXPECT_EQ(0, outcome.status) << outcome.err;
    const Json::Value dump = ItemsOf({"--state", state, "dump"}, "dump");
    EXPECT_EQ(2048, At(dump, "BitRate.BitRate.nBitRate").asInt());
    EXPECT_EQ("H.265", At(dump, "EncodeMode.EncodeMode.Select.value").asString());
    EXPECT_EQ("720P", At(dump, "Resolution.Resolution.Select.value").asString());

    // A fault on a later line stops the script before its commit runs.
    const std::string before = kxtest::ReadFile(state);
    const Outcome bad = Kxconfig({"--state", state, "run", "-"}, "set BitRate 1024\ncommit\nset Bogus 1\n");
    EXPECT_EQ(2, bad.status);
    EXPECT_NE(std::string::npos, bad.err.find("standard input line 3: unknown item Bogus")) << bad.err;
    EXPECT_EQ(before, kxtest::ReadFile(state));
}

// Each kind of failure: its message, its exit status, and the state file
// left as it was.
TEST(KxconfigErrors, MessageStatusAndUnchangedState) {
    const Json::Value camera = kxtest::ParseJson(kxtest::ReadFile(kxtest::CameraProfilePath()));
    Json::Value unreachable = camera;
    unreachable["methods"] = Json::Value(Json::arrayValue);
    Json::Value refusing = camera;
    refusing["methods"].append("configManager.getConfig");
    refusing["methods"].append("encode.getConfigCaps");

    struct Row {
        std::string state;  // the state file's text before the run
        Args args;
        int status;
        const char* message;
    };
    const std::string good = camera.toStyledString();
    const Args ch1 = {"--channel", "1"};
    // clang-format off
    const Row rows[] = {
        {good, With(ch1, {"get", "Bogus"}), 2, "unknown item Bogus"},
        {good, With(ch1, {"set", "Resolution", "4K"}), 2, "not among the choices of Resolution: 720P"},
        {good, With(ch1, {"set", "BitRate", R"({"BitRate": {"nBitRate" 1}})"}), 2,
         "malformed JSON in the value of BitRate at line 1, column 25"},
        {good, With(ch1, {"set", "BitRate"}), 2, "set takes ITEM VALUE"},
        {good, With(ch1, {"--bogus", "dump"}), 2, "--bogus"},
        {good, {"--channel", "0", "get", "BitRate"}, 2, "--channel 0: the device has channel 1 only"},
        {unreachable.toStyledString(), With(ch1, {"dump"}), 1, "no answer from the device on channel 1"},
        {refusing.toStyledString(), With(ch1, {"set", "BitRate", "1024", "commit"}), 1,
         "commit refused by the device on channel 1 (error code 1004)"},
        {"{\"channels\": [", {"dump"}, 2, "unreadable"},
        // Members are removed before the device checks the profile's shape.
        {"[]", {"--ignore", "Profile", "dump"}, 2, "not a usable device profile"},
        {"{\"channels\": [5]}", {"--ignore", "Profile", "dump"}, 2, "not a usable device profile"},
    };
    // clang-format on
    kxtest::TempDir dir;
    const std::string state = dir.Path("device.json");
    for (const Row& row : rows) {
        kxtest::WriteFile(state, row.state);
        const Outcome outcome = Kxconfig(With({"--state", state}, row.args));
        EXPECT_EQ(row.status, outcome.status) << row.message << "\n" << outcome.err;
        EXPECT_NE(std::string::npos, outcome.err.find(row.message)) << outcome.err;
        EXPECT_EQ(1, std::count(outcome.err.begin(), outcome.err.end(), '\n')) << outcome.err;
        EXPECT_EQ(row.state, kxtest::ReadFile(state)) << row.message;
    }
}

// A format index that the channel does not have is refused on every
// command that reads or writes items, naming the entries there are.
TEST(KxconfigFormats, MissingFormatEntriesAreRefused) {
    const Args camera = {"--profile", kxtest::CameraProfilePath(), "--channel", "1"};
    struct Row {
        Args args;
        const char* message;
    };
    // clang-format off
    const Row rows[] = {
        {{"--main-format", "7", "get", "BitRate"}, "--main-format 7: channel 0 has main-stream format entries 0..2"},
        {{"--extra-format", "9", "get", "Sub1BitRate"},
         "--extra-format 9: channel 0 has extra-stream format entries 0..2"},
        {{"--main-format", "-1", "get", "EncodeMode", "Resolution"}, "--main-format -1: channel 0 has main-stream"},
        {{"--main-format", "3", "set", "BitRate", "2048", "commit"}, "--main-format 3: channel 0 has"},
        {{"--main-format", "3", "dump"}, "--main-format 3"},
        {{"--extra-format", "3", "diff"}, "--extra-format 3"},
        {{"--extra-format", "3", "commit"}, "--extra-format 3"},
        {With(camera, {"--main-format", "1", "get", "BitRate"}), "channel 1 has main-stream format entry 0 only"},
    };
    // clang-format on
    for (const Row& row : rows) {
        const Outcome outcome = Kxconfig(row.args);
        EXPECT_EQ(2, outcome.status) << row.message << "\n" << outcome.err;
        EXPECT_NE(std::string::npos, outcome.err.find(row.message)) << outcome.err;
        // No command gave a result: the document holds the error alone.
        const Json::Value document = kxtest::ParseJson(outcome.out);
        EXPECT_EQ(0u, document["results"].size()) << row.message << "\n" << outcome.out;
        EXPECT_EQ(2, At(document, "error.status").asInt()) << row.message;
    }
    EXPECT_EQ(4096, At(ItemsOf({"--main-format", "2", "get", "BitRate"}, "get"), "BitRate.BitRate.nBitRate").asInt());
    EXPECT_EQ(0, Kxconfig({"--main-format", "7", "items"}).status);  // no format entry read
    // A channel that "channel N" moves to is checked when a command first
    // works on it.
    const Outcome moved = Kxconfig(
        {"--json", "--profile", kxtest::CameraProfilePath(), "--main-format", "1", "channel", "1", "get", "BitRate"});
    EXPECT_EQ(2, moved.status) << moved.err;
    EXPECT_NE(std::string::npos, moved.err.find("--main-format 1: channel 1 has main-stream format entry 0 only"))
        << moved.err;
    EXPECT_EQ(1u, kxtest::ParseJson(moved.out)["results"].size()) << moved.out;  // the channel command's
}

// Without --channel the run works on the device's first channel, and says
// so when that is not channel 0.
TEST(KxconfigChannels, FirstChannelOfTheDevice) {
    const Outcome outcome = Kxconfig({"--json", "--profile", kxtest::CameraProfilePath(), "dump"});
    EXPECT_EQ(0, outcome.status) << outcome.err;
    const Json::Value dump = ResultOf(kxtest::ParseJson(outcome.out), "dump");
    EXPECT_EQ(1, dump["channel"].asInt()) << outcome.out;
    EXPECT_EQ(2048, At(dump["items"], "BitRate.BitRate.nBitRate").asInt()) << outcome.out;
    EXPECT_NE(std::string::npos, outcome.err.find("the device has no channel 0; using channel 1, its first"))
        << outcome.err;
    // A set as the first command finds the first channel the same way.
    const Outcome set = Kxconfig({"--json", "--profile", kxtest::CameraProfilePath(), "set", "BitRate", "3072"});
    EXPECT_EQ(0, set.status) << set.err;
    EXPECT_NE(std::string::npos, set.err.find("using channel 1, its first")) << set.err;
    const Outcome builtIn = Kxconfig({"--json", "get", "BitRate"});
    EXPECT_EQ("", builtIn.err);
    // A channel that is named is not replaced: it is refused, naming those
    // the device has.
    const Outcome named = Kxconfig({"--profile", kxtest::CameraProfilePath(), "--channel", "0", "dump"});
    EXPECT_EQ(2, named.status);
    EXPECT_NE(std::string::npos, named.err.find("--channel 0: the device has channel 1 only")) << named.err;
}

TEST(KxconfigHelp, ProgramAndCommandHelpAndVersion) {
    const Outcome help = Kxconfig({"--help"});
    EXPECT_EQ(0, help.status);
    EXPECT_NE(std::string::npos, help.out.find("--state FILE")) << help.out;
    EXPECT_NE(std::string::npos, help.out.find("commit")) << help.out;
    const Outcome set = Kxconfig({"set", "--help"});
    EXPECT_EQ(0, set.status);
    EXPECT_NE(std::string::npos, set.out.find("Usage: kxconfig [OPTIONS] set ITEM VALUE")) << set.out;
    const Outcome version = Kxconfig({"--version"});
    EXPECT_EQ(0, version.status);
    EXPECT_EQ(0u, version.out.find("kxconfig ")) << version.out;
}

}  // namespace
