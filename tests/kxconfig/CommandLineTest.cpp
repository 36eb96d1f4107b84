// kxconfig's command line and scripts, through the built program: words
// reach the tool as typed, and script text that is not plain ASCII lines
// is read or refused with the line it is on.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KxconfigRun.h"

namespace {

using kxtest::Kxconfig;
using kxtest::Outcome;
using kxtest::ResultOf;
using Args = std::vector<std::string>;

// Square brackets and commas are no lists: the value or item name is
// refused whole, under the name it was given.
TEST(KxconfigCommandLine, WordsReachTheToolAsTyped) {
    struct Row {
        Args args;
        const char* message;
    };
    // clang-format off
    const Row rows[] = {
        {{"set", "BitRate", "[1,2]"}, "BitRate takes a whole number, not \"[1,2]\""},
        {{"set", "Resolution", "[720P]"}, "[720P] is not among the choices of Resolution"},
        {{"get", "[BitRate,Frame]"}, "unknown item [BitRate,Frame]"},
        {{"get", "BitRate", "[Frame]"}, "unknown item [Frame]"},
        {{"run", "[a,b].kx"}, "script [a,b].kx unreadable"},
    };
    // clang-format on
    for (const Row& row : rows) {
        const Outcome outcome = Kxconfig(row.args);
        EXPECT_EQ(2, outcome.status) << row.message;
        EXPECT_NE(std::string::npos, outcome.err.find(row.message)) << outcome.err;
        EXPECT_EQ(1, std::count(outcome.err.begin(), outcome.err.end(), '\n')) << outcome.err;
    }
}

// A script may start with a byte-order mark; a NUL byte is refused with
// its line. Every error is one line, and a long value is named by a short
// prefix with its length.
TEST(KxconfigScript, TextThatIsNotPlainLines) {
    const std::string longValue(10 * 1024 * 1024, 'x');
    const std::string excerpt = std::string(24, 'x') + "... (10485760 bytes)";
    struct Row {
        std::string script;
        Args args;  // after "run -"
        int status;
        std::string message;  // on standard error, or in the output when status is 0
    };
    // clang-format off
    const Row rows[] = {
        {"\xEF\xBB\xBFset BitRate 2048\ndiff\n", {}, 0, "BitRate  4096 -> 2048"},
        {"get BitRate\nset BitRate 20" + std::string(1, '\0') + "48\ncommit\n", {}, 2,
         "standard input line 2: NUL byte in the line"},
        {"set BitRate " + longValue + "\n", {}, 2, "takes a whole number, not \"" + excerpt + "\""},
        {"set Resolution " + longValue + "\n", {}, 2, excerpt + " is not among the choices"},
        {longValue + "\n", {}, 2, "standard input line 1: unknown command " + excerpt},
        {"get " + longValue + "\n", {}, 2, "unknown item " + excerpt},
        {"set BitRate 20\x1b[2J48\n", {}, 2, "takes a whole number, not \"20\\x1b[2J48\""},
        {"", {"set", "BitRate", "20\n48"}, 2, "takes a whole number, not \"20\\n48\""},
        {"", {"get", "Bit\rRate"}, 2, "unknown item Bit\\rRate"},
    };
    // clang-format on
    for (const Row& row : rows) {
        Args args = {"--table", "run", "-"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const Outcome outcome = Kxconfig(args, row.script);
        EXPECT_EQ(row.status, outcome.status) << row.message << "\n" << outcome.err.substr(0, 300);
        const std::string& shown = row.status == 0 ? outcome.out : outcome.err;
        EXPECT_NE(std::string::npos, shown.find(row.message)) << shown.substr(0, 300);
        if (row.status != 0) {
            EXPECT_EQ(1, std::count(outcome.err.begin(), outcome.err.end(), '\n')) << outcome.err.substr(0, 300);
            EXPECT_LT(outcome.err.size(), 200u) << row.message;
        }
    }
}

// "# " after a command starts a comment, as at the start of a line; a "#"
// inside a word or a JSON string is part of it.
TEST(KxconfigScript, CommentsAfterACommand) {
    const std::string script =
        "get BitRate # what it is now\n"
        "set Frame 10\t# slower\n"
        "set BitRate {\"BitRate\": {\"nBitRate\": 2048}} # as an object\n"
        "diff # what changes\n";
    const Outcome outcome = Kxconfig({"--json", "run", "-"}, script);
    ASSERT_EQ(0, outcome.status) << outcome.err;
    const Json::Value changes = ResultOf(kxtest::ParseJson(outcome.out), "diff")["channels"][0]["changes"];
    EXPECT_EQ(10, kxtest::At(changes, "Frame.new").asInt());
    EXPECT_EQ(2048, kxtest::At(changes, "BitRate.new").asInt());
    const Outcome glued = Kxconfig({"run", "-"}, "set Resolution 720P#x\n");
    EXPECT_EQ(2, glued.status);
    EXPECT_NE(std::string::npos, glued.err.find("720P#x is not among the choices")) << glued.err;
}

// "channel N" moves the commands after it to channel N; diff and commit
// cover every channel edited, each in its own session.
TEST(KxconfigScript, EditsOfSeveralChannelsInOneRun) {
    kxtest::TempDir dir;
    const std::string state = dir.Path("device.json");
    const std::string script =
        "set BitRate 2048\n"
        "channel 1\n"
        "set BitRate 3000\n"
        "get BitRate\n"
        "channel 0\n"
        "set Frame 10\n"
        "diff\n"
        "commit\n";
    const Outcome outcome = Kxconfig({"--json", "--state", state, "run", "-"}, script);
    ASSERT_EQ(0, outcome.status) << outcome.err;
    const Json::Value document = kxtest::ParseJson(outcome.out);
    EXPECT_EQ(1, ResultOf(document, "get")["channel"].asInt());
    EXPECT_EQ(3000, kxtest::At(ResultOf(document, "get")["items"], "BitRate.BitRate.nBitRate").asInt());
    const Json::Value diff = ResultOf(document, "diff")["channels"];
    ASSERT_EQ(2u, diff.size()) << outcome.out;
    EXPECT_EQ(2048, kxtest::At(diff[0], "changes.BitRate.new").asInt());
    EXPECT_EQ(10, kxtest::At(diff[0], "changes.Frame.new").asInt());
    EXPECT_EQ(3000, kxtest::At(diff[1], "changes.BitRate.new").asInt());
    const Json::Value sent = ResultOf(document, "commit")["channels"];
    ASSERT_EQ(2u, sent.size()) << outcome.out;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(i, sent[i]["channel"].asInt());
        EXPECT_TRUE(sent[i]["accepted"].asBool());
        EXPECT_EQ("applied", sent[i]["verify"][0]["result"].asString());
    }
    struct Kept {
        const char* channel;
        int bitRate;
        int frame;
    };
    for (const Kept& kept : {Kept{"0", 2048, 10}, Kept{"1", 3000, 20}}) {
        const Outcome dump =
            Kxconfig({"--json", "--state", state, "--channel", kept.channel, "get", "BitRate", "Frame"});
        const Json::Value items = ResultOf(kxtest::ParseJson(dump.out), "get")["items"];
        EXPECT_EQ(kept.bitRate, kxtest::At(items, "BitRate.BitRate.nBitRate").asInt()) << kept.channel;
        EXPECT_EQ(kept.frame, kxtest::At(items, "Frame.Frame.nFrameRate").asInt()) << kept.channel << items;
    }
    // Edits left on several channels are named with their channels.
    const Outcome dropped = Kxconfig({"--table", "set", "Frame", "10", "channel", "1", "set", "GOP", "12"});
    EXPECT_EQ(0, dropped.status) << dropped.err;
    EXPECT_NE(std::string::npos, dropped.err.find("dropped: channel 0: Frame, GOP; channel 1: GOP")) << dropped.err;
    for (const char* bad : {"x", "-1", "1.5"}) {
        const Outcome refused = Kxconfig({"channel", bad, "dump"});
        EXPECT_EQ(2, refused.status) << bad;
        EXPECT_NE(std::string::npos, refused.err.find("channel takes a channel number")) << refused.err;
    }
}

// info names the device, its channels and the format entries of each stream.
TEST(KxconfigInfo, ModelChannelsAndFormats) {
    const Json::Value builtIn = ResultOf(kxtest::ParseJson(Kxconfig({"--json", "info"}).out), "info");
    EXPECT_EQ("Simulated two-channel IP camera", builtIn["model"].asString());
    ASSERT_EQ(2u, builtIn["channels"].size()) << builtIn;
    EXPECT_EQ(1, builtIn["channels"][1]["channel"].asInt());
    EXPECT_EQ(3, builtIn["channels"][1]["mainFormats"].asInt());
    EXPECT_EQ(3, builtIn["channels"][1]["extraFormats"].asInt());
    const Outcome camera = Kxconfig({"--table", "--profile", kxtest::CameraProfilePath(), "info"});
    ASSERT_EQ(0, camera.status) << camera.err;
    EXPECT_EQ(
        "model: Test one-channel camera that adapts and ignores\n"
        "CHANNEL  MAIN FORMATS  EXTRA FORMATS\n"
        "1        1             1\n",
        camera.out);
}

// A channel that the device does not have is refused before anything is
// set, naming the channels there are; a channel that is no number is
// refused in the tool's words.
TEST(KxconfigCommandLine, ChannelsThatTheDeviceDoesNotHave) {
    kxtest::TempDir dir;
    const std::string state = dir.Path("device.json");
    ASSERT_EQ(0, Kxconfig({"--state", state, "set", "GOP", "10", "commit"}).status);
    const std::string before = kxtest::ReadFile(state);
    struct Row {
        Args args;  // after --state
        const char* message;
    };
    // clang-format off
    const Row rows[] = {
        {{"--channel", "5", "set", "BitRate", "2048", "commit"}, "--channel 5: the device has channels 0 and 1"},
        {{"--channel", "5", "get", "BitRate"}, "--channel 5: the device has channels 0 and 1"},
        {{"set", "BitRate", "2048", "channel", "7", "set", "Frame", "10", "commit"},
         "channel 7: the device has channels 0 and 1"},
        {{"--channel", "abc", "get", "BitRate"}, "--channel takes a channel number (0, 1, ...), not abc"},
        {{"--channel", "-1", "get", "BitRate"}, "--channel takes a channel number (0, 1, ...), not -1"},
    };
    // clang-format on
    for (const Row& row : rows) {
        Args args = {"--table", "--state", state};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const Outcome outcome = Kxconfig(args);
        EXPECT_EQ(2, outcome.status) << row.message;
        EXPECT_EQ("kxconfig: " + std::string(row.message) + "\n", outcome.err);
        EXPECT_EQ(before, kxtest::ReadFile(state)) << row.message;
    }
}

// Under JSON output every run is one document {"results": [...], "error"},
// a command line that is refused before any command runs too; the error
// stream has the same message.
TEST(KxconfigJson, RefusedCommandLinesAreOneDocument) {
    struct Row {
        Args args;
        const char* message;
    };
    // clang-format off
    const Row rows[] = {
        {{"--json", "--frob", "dump"}, "unknown option --frob (kxconfig --help)"},
        {{"--json", "--jobs", "0", "dump"}, "--jobs"},
        {{"--json", "--channel", "x", "dump"}, "--channel takes a channel number"},
        {{"--json", "--table", "dump"}, "--json and --table exclude each other"},
        {{"--json"}, "no command given"},
        {{"--json", "--only", "a", "dump"}, "go with --inventory FILE"},
        {{"--json", "restore", "dir"}, "restore DIR goes alone, with --inventory FILE"},
        {{"--json", "help", "bogus"}, "unknown command bogus (kxconfig help lists them)"},
        {{"--frob", "dump"}, "unknown option --frob"},  // JSON too: no terminal
    };
    // clang-format on
    for (const Row& row : rows) {
        const Outcome outcome = Kxconfig(row.args);
        EXPECT_EQ(2, outcome.status) << row.message;
        const Json::Value document = kxtest::ParseJson(outcome.out);
        EXPECT_TRUE(document["results"].isArray() && document["results"].empty()) << outcome.out;
        EXPECT_EQ(2, document["error"]["status"].asInt()) << outcome.out;
        EXPECT_NE(std::string::npos, document["error"]["message"].asString().find(row.message)) << outcome.out;
        EXPECT_EQ("kxconfig: " + document["error"]["message"].asString() + "\n", outcome.err);
    }
    EXPECT_EQ("", Kxconfig({"--table", "--frob", "dump"}).out);
}

// Every help text fits 80 columns, names restore, and shows examples.
TEST(KxconfigHelp, FitsEightyColumnsWithExamples) {
    std::vector<Args> helps{{"--help"}};
    for (const char* command : {"items", "info", "get", "dump", "set", "diff", "commit", "channel", "capture", "run",
                                "restore", "help", "serve"}) {
        helps.push_back({"help", command});
    }
    for (const Args& args : helps) {
        const Outcome help = Kxconfig(args);
        EXPECT_EQ(0, help.status) << args.back();
        EXPECT_NE(std::string::npos, help.out.find("  kxconfig ")) << "no example in " << help.out;
        std::size_t start = 0;
        for (std::size_t end = help.out.find('\n'); end != std::string::npos; end = help.out.find('\n', start)) {
            EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
            start = end + 1;
        }
    }
    EXPECT_NE(std::string::npos, Kxconfig({"--help"}).out.find("  restore DIR "));
}

TEST(KxconfigHelp, HelpCommand) {
    EXPECT_EQ(Kxconfig({"set", "--help"}).out, Kxconfig({"help", "set"}).out);
    const Outcome all = Kxconfig({"help"});
    EXPECT_EQ(0, all.status);
    EXPECT_EQ(Kxconfig({"--help"}).out, all.out);
    for (const char* command : {"info", "channel N", "help [COMMAND]"}) {
        EXPECT_NE(std::string::npos, all.out.find(command)) << all.out;
    }
    const Outcome unknown = Kxconfig({"help", "bogus"});
    EXPECT_EQ(2, unknown.status);
    EXPECT_NE(std::string::npos, unknown.err.find("unknown command bogus")) << unknown.err;
    EXPECT_EQ(2, Kxconfig({"get", "BitRate", "help"}).status);
}

}  // namespace
