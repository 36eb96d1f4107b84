// The files kxconfig reads and writes, through the built program: the state
// file under concurrent runs, its link, mode and owner, what a run keeps of
// its own options, the shape of profiles, special files, and the temporary
// file of a write stopped by a signal.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "KxconfigRun.h"

#if !defined(_WIN32)
#include <chrono>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "core/StateLock.h"
#endif

namespace {

namespace fs = std::filesystem;
using kxtest::Kxconfig;
using kxtest::Outcome;
using Args = std::vector<std::string>;

// The VALUE column of a table dump, by item.
std::map<std::string, std::string> DumpValues(const std::string& state, int channel) {
    const Outcome dump = Kxconfig({"--table", "--state", state, "--channel", std::to_string(channel), "dump"});
    EXPECT_EQ(0, dump.status) << dump.err;
    std::map<std::string, std::string> values;
    std::istringstream lines(dump.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string item;
        std::string value;
        if (words >> item >> value) values[item] = value;
    }
    return values;
}

std::size_t Lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Twenty runs at once, each committing another item to one state file:
// every change is in the file afterwards.
TEST(KxconfigState, ConcurrentCommitsAllSurvive) {
    struct Change {
        const char* item;
        const char* value;
    };
    // Items that do not touch each other, with values that differ from both
    // channels' own.
    // clang-format off
    const Change changes[] = {
        {"BitRate", "3072"},       {"ImageQuality", "2"},   {"GOP", "12"},         {"SVCTLayer", "2"},
        {"AudioEnable", "false"},  {"Sub1BitRate", "512"},  {"Sub1ImageQuality", "2"}, {"Sub1GOP", "8"},
        {"Sub1SVCTLayer", "2"},    {"Sub1VideoEnable", "false"},
    };
    // clang-format on
    kxtest::TempDir dir;
    const std::string state = dir.Path("st.json");
    std::vector<Outcome> outcomes(2 * std::size(changes));
    std::vector<std::thread> runs;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const Change& change = changes[i % std::size(changes)];
        const std::string channel = std::to_string(i / std::size(changes));
        runs.emplace_back([&, i, channel] {
            outcomes[i] = Kxconfig(
                {"--json", "--state", state, "--channel", channel, "set", change.item, change.value, "commit"});
        });
    }
    for (std::thread& run : runs) run.join();
    for (const Outcome& outcome : outcomes) EXPECT_EQ(0, outcome.status) << outcome.err;
    for (int channel : {0, 1}) {
        const std::map<std::string, std::string> values = DumpValues(state, channel);
        for (const Change& change : changes) {
            EXPECT_EQ(change.value, values.count(change.item) ? values.at(change.item) : "")
                << change.item << " on channel " << channel;
        }
    }
}

// A state file that cannot be written is found before anything is sent:
// the run prints no commit, ends with exit status 2 and leaves the file.
TEST(KxconfigState, UnwritableStateIsRefusedBeforeTheCommit) {
    kxtest::TempDir dir;
    const std::string readOnly = dir.Path("read-only.json");
    ASSERT_EQ(0, Kxconfig({"--state", readOnly, "set", "GOP", "10", "commit"}).status);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = kxtest::ReadFile(readOnly);
    fs::create_directory(dir.Path("a-directory"));
    struct Row {
        std::string state;
        const char* message;
    };
    // clang-format off
    const Row rows[] = {
        {dir.Path("missing/s.json"), "missing/s.json"},
        {readOnly, ": read-only"},
        {dir.Path("a-directory"), "not a regular file"},
    };
    // clang-format on
    for (const Row& row : rows) {
        const Outcome outcome = Kxconfig({"--table", "--state", row.state, "set", "BitRate", "2048", "commit"});
        EXPECT_EQ(2, outcome.status) << row.state;
        EXPECT_EQ("", outcome.out) << row.state;
        EXPECT_NE(std::string::npos, outcome.err.find(row.message)) << outcome.err;
        EXPECT_EQ(1u, Lines(outcome.err)) << outcome.err;
    }
    EXPECT_EQ(before, kxtest::ReadFile(readOnly));
    fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);
    // A run that commits nothing only reads the state.
    EXPECT_EQ(0, Kxconfig({"--state", dir.Path("missing/s.json"), "get", "BitRate"}).status);
}

// --adapt and --ignore describe the device of one run; the state keeps
// the device as it was without them.
TEST(KxconfigState, AdaptAndIgnoreLastOneRun) {
    kxtest::TempDir dir;
    const std::string state = dir.Path("device.json");
    ASSERT_EQ(0, Kxconfig({"--ignore", "SVCTLayer", "--state", state, "set", "BitRate", "2048", "commit"}).status);
    const Json::Value saved = kxtest::ParseJson(kxtest::ReadFile(state));
    EXPECT_FALSE(saved["behaviour"]["ignoreUnknownMembers"].asBool());
    for (const Json::Value& channel : saved["channels"]) {
        for (const char* stream : {"MainFormat", "ExtraFormat"}) {
            for (const Json::Value& entry : channel["table"][stream]) {
                EXPECT_TRUE(entry["Video"].isMember("SVCTLayer")) << channel["channel"] << " " << stream;
            }
        }
    }
    EXPECT_EQ(2048, saved["channels"][0]["table"]["MainFormat"][0]["Video"]["BitRate"].asInt());

    ASSERT_EQ(1, Kxconfig({"--adapt", "--force", "--state", state, "set", "BitRate", "99999", "commit"}).status);
    // Later runs neither adapt nor drop the member.
    const Outcome later =
        Kxconfig({"--json", "--force", "--state", state, "set", "BitRate", "9999", "set", "SVCTLayer", "3", "commit"});
    EXPECT_EQ(0, later.status) << later.err;
    const Json::Value verify = kxtest::ResultOf(kxtest::ParseJson(later.out), "commit")["channels"][0]["verify"];
    ASSERT_EQ(2u, verify.size()) << later.out;
    for (const Json::Value& entry : verify) EXPECT_EQ("applied", entry["result"].asString()) << later.out;

    const Outcome help = Kxconfig({"--help"});
    EXPECT_NE(std::string::npos, help.out.find("this run only: the device stores an out-of-range")) << help.out;
    EXPECT_NE(std::string::npos, help.out.find("this run only: the device does not support MEMBER")) << help.out;
}

Args With(Args first, const Args& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// An existing state file is what the device starts from; a --profile given
// with it is named as not read.
TEST(KxconfigState, ProfileBesideAnExistingStateIsNamed) {
    kxtest::TempDir dir;
    const std::string state = dir.Path("device.json");
    const Args run = {"--json", "--profile", kxtest::CameraProfilePath(), "--state", state, "--channel", "1"};
    const Outcome first = Kxconfig(With(run, {"set", "BitRate", "1024", "commit"}));
    EXPECT_EQ(0, first.status) << first.err;
    EXPECT_EQ("", first.err);
    const Outcome second = Kxconfig(With(run, {"get", "BitRate"}));
    EXPECT_EQ(0, second.status) << second.err;
    EXPECT_EQ(1024,
              kxtest::At(kxtest::ResultOf(kxtest::ParseJson(second.out), "get")["items"], "BitRate.BitRate.nBitRate")
                  .asInt());
    EXPECT_NE(std::string::npos, second.err.find("starts from state file " + state)) << second.err;
    EXPECT_NE(std::string::npos, second.err.find("--profile " + kxtest::CameraProfilePath() + " is not read"))
        << second.err;
    EXPECT_EQ(1u, Lines(second.err)) << second.err;
}

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }
std::string NestedObject(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "{\"a\":";
    return text + "1" + std::string(depth, '}');
}

// JSON nested too deeply is an input error that names where it came from.
TEST(KxconfigInput, DeeplyNestedJsonNamesItsSource) {
    kxtest::TempDir dir;
    const std::string deepFile = dir.Path("deep.json");
    kxtest::WriteFile(deepFile, Nested(2000));
    const std::string deepObject = dir.Path("deep-object.json");
    kxtest::WriteFile(deepObject, NestedObject(2000));
    const std::string script = dir.Path("deep.kx");
    kxtest::WriteFile(script, "set BitRate " + NestedObject(2000) + "\n");
    struct Row {
        Args args;
        std::string source;
    };
    // clang-format off
    const Row rows[] = {
        {{"set", "BitRate", NestedObject(2000)}, "the value of BitRate"},
        {{"run", script}, script + " line 1: malformed JSON in the value of BitRate"},
        {{"run", "-"}, "standard input line 1"},
        {{"--profile", deepFile, "dump"}, "profile " + deepFile},
        {{"--profile", deepObject, "dump"}, "profile " + deepObject},
        {{"--state", deepFile, "dump"}, "state file " + deepFile},
    };
    // clang-format on
    for (const Row& row : rows) {
        const Outcome outcome = Kxconfig(row.args, "set BitRate " + NestedObject(2000) + "\n");
        EXPECT_EQ(2, outcome.status) << row.source << "\n" << outcome.err;
        EXPECT_NE(std::string::npos, outcome.err.find(row.source)) << outcome.err;
        EXPECT_NE(std::string::npos, outcome.err.find("nested too deeply")) << outcome.err;
        EXPECT_EQ(1u, Lines(outcome.err)) << outcome.err;
    }
}

// A profile of the wrong shape is refused when it is loaded, with the
// member at fault named; a state file is a profile too.
TEST(KxconfigInput, ProfilesOfTheWrongShapeNameTheMember) {
    const Json::Value camera = kxtest::ParseJson(kxtest::ReadFile(kxtest::CameraProfilePath()));
    using Edit = std::function<void(Json::Value&)>;
    struct Row {
        const char* member;  // as the message names it
        Edit edit;
        bool asState;
    };
    const auto main = [](Json::Value& p) -> Json::Value& { return p["channels"][0]["table"]["MainFormat"][0]; };
    const auto caps = [](Json::Value& p) -> Json::Value& { return p["channels"][0]["caps"]["MainFormat"][0]; };
    // clang-format off
    const Row rows[] = {
        {"channels[0].table.MainFormat[0].Video.BitRate", [&](Json::Value& p) { main(p)["Video"]["BitRate"] = "fast"; },
         false},
        {"channels[0].table.MainFormat[0].Video.Width", [&](Json::Value& p) { main(p)["Video"]["Width"] = 1e30; },
         false},
        {"channels[0].table.MainFormat[0].Video.FPS", [&](Json::Value& p) { main(p)["Video"]["FPS"] = -5; }, true},
        {"channels[0].table.ExtraFormat[0].Audio.Compression",
         [](Json::Value& p) { p["channels"][0]["table"]["ExtraFormat"][0]["Audio"]["Compression"] = 7; }, false},
        {"channels[0].table.MainFormat[0].VideoEnable", [&](Json::Value& p) { main(p)["VideoEnable"] = "yes"; },
         false},
        {"channels[0].table.MainFormat[0].Video", [&](Json::Value& p) { main(p).removeMember("Video"); }, false},
        {"channels[0].table.MainFormat",
         [](Json::Value& p) { p["channels"][0]["table"] = Json::Value(Json::objectValue); }, false},
        {"channels[0].caps.MainFormat[0].Video.BitRateOptions",
         [&](Json::Value& p) { caps(p)["Video"]["BitRateOptions"].resize(1); }, false},
        {"channels[0].caps.MainFormat[0].Video.ResolutionTypes",
         [&](Json::Value& p) { caps(p)["Video"]["ResolutionTypes"] = "720P"; }, true},
        {"channels[0].channel", [](Json::Value& p) { p["channels"][0]["channel"] = "one"; }, false},
        {"behaviour.adaptOutOfRange", [](Json::Value& p) { p["behaviour"]["adaptOutOfRange"] = "yes"; }, false},
        {"methods", [](Json::Value& p) { p["methods"] = "all"; }, false},
    };
    // clang-format on
    kxtest::TempDir dir;
    const std::string file = dir.Path("profile.json");
    for (const Row& row : rows) {
        Json::Value profile = camera;
        row.edit(profile);
        kxtest::WriteFile(file, profile.toStyledString());
        const Outcome outcome =
            Kxconfig({row.asState ? "--state" : "--profile", file, "--channel", "1", "get", "BitRate"});
        EXPECT_EQ(2, outcome.status) << row.member << "\n" << outcome.err;
        EXPECT_NE(std::string::npos, outcome.err.find("is not a usable device profile: " + std::string(row.member)))
            << outcome.err;
        EXPECT_EQ(1u, Lines(outcome.err)) << outcome.err;
    }
}

// Profiles, state files and scripts are read from regular files only, up
// to a size, and a file that cannot be read is named with the reason.
TEST(KxconfigInput, SpecialAndOversizedFilesAreRefused) {
    kxtest::TempDir dir;
    const std::string directory = dir.Path("a-directory");
    fs::create_directory(directory);
    const std::string huge = dir.Path("huge.json");
    kxtest::WriteFile(huge, "{}");
    fs::resize_file(huge, 65u << 20);
    struct Row {
        Args args;
        std::string message;
    };
    std::vector<Row> rows = {
        {{"--profile", directory, "dump"}, "profile " + directory + " unreadable: not a regular file"},
        {{"--state", directory, "dump"}, "state file " + directory + " unreadable: not a regular file"},
        {{"--profile", huge, "dump"}, "profile " + huge + " unreadable: larger than 64 MiB"},
        {{"run", directory}, "script " + directory + " unreadable: not a regular file"},
        {{"run", dir.Path("missing.kx")}, "script " + dir.Path("missing.kx") + " unreadable: "},
    };
#if !defined(_WIN32)
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    rows.push_back({{"--profile", "/dev/null", "dump"}, "profile /dev/null unreadable: not a regular file"});
    rows.push_back({{"--profile", "/dev/zero", "dump"}, "profile /dev/zero unreadable: not a regular file"});
    rows.push_back({{"--state", fifo, "dump"}, "state file " + fifo + " unreadable: not a regular file"});
    rows.push_back({{"--state", fifo, "set", "GOP", "9", "commit"}, "state file " + fifo});
#endif
    for (const Row& row : rows) {
        const Outcome outcome = Kxconfig(row.args);
        EXPECT_EQ(2, outcome.status) << row.message << "\n" << outcome.err;
        EXPECT_NE(std::string::npos, outcome.err.find(row.message)) << outcome.err;
        EXPECT_EQ(1u, Lines(outcome.err)) << outcome.err;
    }
}

#if !defined(_WIN32)

// A commit writes through a symbolic link to its target and keeps the
// file's mode, and its owner where the process may set it.
TEST(KxconfigState, LinkModeAndOwnerAreKept) {
    kxtest::TempDir dir;
    const std::string target = dir.Path("target.json");
    const std::string link = dir.Path("link.json");
    ASSERT_EQ(0, Kxconfig({"--state", target, "set", "GOP", "10", "commit"}).status);
    fs::create_symlink("target.json", link);
    ASSERT_EQ(0, Kxconfig({"--state", link, "set", "BitRate", "2048", "commit"}).status);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(2048,
              kxtest::ParseJson(kxtest::ReadFile(target))["channels"][0]["table"]["MainFormat"][0]["Video"]["BitRate"]
                  .asInt());

    for (mode_t mode : {0600, 0640, 0660}) {
        ASSERT_EQ(0, chmod(target.c_str(), mode));
        ASSERT_EQ(0, Kxconfig({"--state", target, "set", "GOP", std::to_string(mode % 50 + 2), "commit"}).status);
        struct stat info {};
        ASSERT_EQ(0, stat(target.c_str(), &info));
        EXPECT_EQ(mode, info.st_mode & 07777) << std::oct << mode;
    }
    if (geteuid() == 0) {
        ASSERT_EQ(0, chown(target.c_str(), 65534, 65534));
        ASSERT_EQ(0, Kxconfig({"--state", link, "set", "GOP", "30", "commit"}).status);
        struct stat info {};
        ASSERT_EQ(0, stat(target.c_str(), &info));
        EXPECT_EQ(65534u, info.st_uid);
        EXPECT_EQ(65534u, info.st_gid);
    }
}

std::vector<std::string> TemporaryFiles(const std::string& directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".kxconfig-") != std::string::npos) names.push_back(name);
    }
    return names;
}

// A run stopped by SIGTERM or SIGHUP while it writes the state removes its
// temporary file; one left by a run killed outright is removed by the next
// run that commits to the same state.
TEST(KxconfigState, TemporaryFilesDoNotOutliveTheRun) {
    kxtest::TempDir dir;
    const std::string state = dir.Path("device.json");
    ASSERT_EQ(0, Kxconfig({"--state", state, "set", "GOP", "10", "commit"}).status);
    const std::string stale = dir.Path(".device.json.kxconfig-Ab12Cd");
    const std::string other = dir.Path(".other.json.kxconfig-Ab12Cd");
    kxtest::WriteFile(stale, "{");
    kxtest::WriteFile(other, "{");
    ASSERT_EQ(0, Kxconfig({"--state", state, "set", "GOP", "12", "commit"}).status);
    EXPECT_FALSE(kxtest::Exists(stale));
    EXPECT_TRUE(kxtest::Exists(other));
    std::error_code ignored;
    fs::remove(stale, ignored);
    fs::remove(other, ignored);

    // A state large enough that its write takes a while: a long member in
    // the capabilities of the channel that the runs do not use.
    Json::Value profile = kxtest::ParseJson(kxtest::ReadFile(state));
    profile["channels"][1]["caps"]["padding"] = std::string(40u << 20, 'x');
    kxtest::WriteFile(state, profile.toStyledString());

    for (int signal : {SIGTERM, SIGHUP}) {
        bool stopped = false;
        for (int attempt = 0; attempt < 5 && !stopped; ++attempt) {
            const std::string gop = std::to_string(20 + attempt);
            const pid_t pid = testsupport::SpawnChild({KXCONFIG_PATH, "--state", state, "set", "GOP", gop, "commit"},
                                                      testsupport::Environment({}), testsupport::ChildStreams());
            ASSERT_GT(pid, 0);
            // Stops the run once its temporary file is there; the signal is
            // sent while the run is stopped, so it arrives during the write.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            int status = 0;
            bool ended = false;
            while (!ended && std::chrono::steady_clock::now() < deadline) {
                if (!TemporaryFiles(dir.Path("")).empty()) {
                    kill(pid, SIGSTOP);
                    waitpid(pid, &status, WUNTRACED);
                    ended = !WIFSTOPPED(status);
                    if (ended) break;
                    stopped = !TemporaryFiles(dir.Path("")).empty();
                    if (stopped) kill(pid, signal);
                    kill(pid, SIGCONT);
                    break;
                }
                ended = waitpid(pid, &status, WNOHANG) == pid;
            }
            if (!ended) {
                if (std::chrono::steady_clock::now() >= deadline) kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
            if (!stopped) continue;
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_EQ(std::vector<std::string>{}, TemporaryFiles(dir.Path(""))) << "signal " << signal;
        }
        EXPECT_TRUE(stopped) << "no run was caught writing its state, signal " << signal;
    }
}

// A run that must wait for another's commit says at once who holds the
// state and for how long it waits; the lock is held only around a commit,
// so a run that reads never waits.
TEST(KxconfigState, WaitingForTheLockNamesItsHolder) {
    kxtest::TempDir dir;
    const std::string state = dir.Path("st.json");
    ASSERT_EQ(0, Kxconfig({"--state", state, "set", "BitRate", "3072", "commit"}).status);
    const std::string err = dir.Path("err");
    pid_t pid = -1;
    {
        const kxconfig::StateLock held(state);
        EXPECT_EQ(0, Kxconfig({"--state", state, "get", "BitRate"}).status);
        testsupport::ChildStreams streams;
        streams.err = err;
        pid = testsupport::SpawnChild({KXCONFIG_PATH, "--state", state, "set", "BitRate", "2048", "commit"},
                                      testsupport::Environment({}), streams);
        ASSERT_GT(pid, 0);
        std::string said;
        for (int i = 0; i < 500 && said.find("waiting") == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            said = kxtest::ReadFile(err);
        }
        EXPECT_NE(std::string::npos, said.find("kxconfig: waiting up to 60 s for state file " + state +
                                               ", held by process " + std::to_string(getpid()) + " ("))
            << said;
        EXPECT_EQ(-1, testsupport::WaitFor(pid, 0)) << "the run went on while the lock was held";
    }
    EXPECT_EQ(0, testsupport::WaitFor(pid, 10000)) << kxtest::ReadFile(err);
    EXPECT_EQ("2048", DumpValues(state, 0)["BitRate"]);
}

#endif

}  // namespace
