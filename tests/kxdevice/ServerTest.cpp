// The server around the device: start-up refusals, HTTP-level limits and
// errors, the state file across restarts and crashes, a clean stop.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "KxdeviceProcess.h"
#include "LoopbackPeers.h"

namespace {

using namespace kxtest;

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

int Fps(int port) {
    const Json::Value reply = ParseJson(RawExchange(port, PostText(GetConfigRequest())).body);
    return reply["params"]["table"]["MainFormat"][0]["Video"]["FPS"].asInt();
}

TEST(StartUp, RefusesToServeWithoutAPasswordUnlessTold) {
    const Exited refused = RunKxdevice({"--port", "0"}, nullptr);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("KXDEVICE_PASSWORD"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(RunKxdevice({"--port", "0", "--password", "x"}, nullptr).status, 2);  // no such option

    KxdeviceProcess open({"--no-auth"}, nullptr);
    ASSERT_TRUE(open.Started());
    EXPECT_EQ(RawExchange(open.Port(), PostText(GetConfigRequest())).status, 200);
    EXPECT_EQ(open.Token().size(), 32u);
    EXPECT_EQ(open.Stop(), 0);
}

// A second server on a port another holds is refused, not started beside
// it, alone or as the first of a range of devices.
TEST(StartUp, RefusesAPortThatIsInUse) {
    KxdeviceProcess first({"--no-auth"}, nullptr);
    ASSERT_TRUE(first.Started());
    const std::string taken = std::to_string(first.Port());
    struct Case {
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {{"--port", taken}},
        {{"--port", taken, "--devices", "3"}},
    };
    for (const Case& c : cases) {
        const Exited second = RunKxdevice(c.args, kPassword);
        EXPECT_EQ(second.status, 2) << c.args[1];
        EXPECT_EQ(second.err, "kxdevice: port " + taken + " is in use (--port 0 picks a free one)\n");
        EXPECT_EQ(second.out.find("listening on"), std::string::npos) << second.out;
    }
    EXPECT_EQ(Fps(first.Port()), 25) << "the first server stopped answering";
    EXPECT_EQ(first.Stop(), 0);
}

// A command line that cannot serve ends with one line in kxconfig's form,
// "kxdevice: WHAT", naming the help where CLI11 refused it.
TEST(StartUp, RefusalsAreOneLineInTheToolsOwnWords) {
    struct Row {
        std::vector<std::string> args;
        const char* message;
    };
    // clang-format off
    const Row rows[] = {
        {{"--frob"}, "kxdevice: unknown option --frob (kxdevice --help)\n"},
        {{"--no-auth", "extra"}, "kxdevice: unexpected argument extra (kxdevice --help)\n"},
        {{"--no-auth", "--profile", "nosuch.json"}, "kxdevice: cannot read profile nosuch.json: No such file or directory\n"},
        {{"--port", "abc"}, "kxdevice: --port: Value abc not in range 0 to 65535 (kxdevice --help)\n"},
        {{"--no-auth", "--tls-cert", "c.pem"}, "kxdevice: --tls-cert and --tls-key go together\n"},
    };
    // clang-format on
    for (const Row& row : rows) {
        const Exited refused = RunKxdevice(row.args, nullptr);
        EXPECT_EQ(refused.status, 2) << row.message;
        EXPECT_EQ(refused.err, row.message);
        EXPECT_EQ(refused.out, "");
    }
    const Exited version = RunKxdevice({"--version"}, nullptr);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("kxdevice ", 0), 0u) << version.out;
}

// --bind, as kxconfig serve names it, and --listen, its older name.
TEST(StartUp, BindsTheAddressUnderEitherName) {
    for (const char* option : {"--bind", "--listen"}) {
        KxdeviceProcess device({"--no-auth", option, "127.0.0.1"}, nullptr);
        ASSERT_TRUE(device.Started()) << option;
        EXPECT_EQ(RawExchange(device.Port(), PostText(GetConfigRequest())).status, 200) << option;
    }
}

// An idle server ends within a tenth of a second of SIGTERM, checked with a
// wide margin.
TEST(StartUp, AnIdleServerEndsAtOnceOnSigterm) {
    for (int round = 0; round < 3; ++round) {
        KxdeviceProcess device({"--no-auth"}, nullptr);
        ASSERT_TRUE(device.Started());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(device.Stop(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

TEST(StartUp, ReadsThePasswordFromAFileAndStopsCleanlyOnSigterm) {
    TempDir dir;
    std::ofstream(dir.Path("password")) << "from-a-file\n";
    chmod(dir.Path("password").c_str(), 0600);
    KxdeviceProcess device({"--password-file", dir.Path("password"), "--user", "operator"}, nullptr);
    ASSERT_TRUE(device.Started());
    const std::string nonceSource = RawExchange(device.Port(), PostText(GetConfigRequest())).bytes;
    const std::size_t at = nonceSource.find("nonce=\"");
    ASSERT_NE(at, std::string::npos);
    const std::string nonce = nonceSource.substr(at + 7, 32);
    const std::string header =
        "Authorization: " + DigestAuthorization("MD5", "operator", "from-a-file", nonce, "00000001", "x") + "\r\n";
    EXPECT_EQ(RawExchange(device.Port(), PostText(GetConfigRequest(), header)).status, 200);
    EXPECT_EQ(device.Stop(), 0);
    EXPECT_EQ(device.Err().find("from-a-file"), std::string::npos);
}

// The password file is read as kxconfig reads it: others may not open it.
TEST(StartUp, RefusesAPasswordFileOthersMayRead) {
    TempDir dir;
    const std::string path = dir.Path("password");
    std::ofstream(path) << "from-a-file\n";
    chmod(path.c_str(), 0644);
    const Exited refused = RunKxdevice({"--port", "0", "--password-file", path}, nullptr);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("password file " + path + " is open to other users"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("from-a-file"), std::string::npos);
    EXPECT_EQ(refused.out, "");
}

TEST(Limits, BodiesTooLargeMalformedRequestsAndOtherPaths) {
    KxdeviceProcess device({"--no-auth", "--max-body", "1000"}, nullptr);
    ASSERT_TRUE(device.Started());
    EXPECT_EQ(RawExchange(device.Port(), PostText(std::string(5000, ' '))).status, 413);
    struct Case {
        std::string request;
        int status;
        // clang-format off
    } cases[] = {
        {PostText(""), 400},
        {PostText("not json"), 400},
        {PostText("[1,2]"), 400},
        {PostText(R"({"params":{}})"), 400},
        {"GET /jsonrpc HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 400},
        {"GET /other HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
    };
    // clang-format on
    for (const Case& c : cases) {
        const RawReply reply = RawExchange(device.Port(), c.request);
        EXPECT_EQ(reply.status, c.status) << c.request;
        const Json::Value error = ParseJson(reply.body);
        EXPECT_FALSE(error["result"].asBool()) << reply.body;
        EXPECT_TRUE(error["error"]["code"].isInt()) << reply.body;
    }
    // A request the device refuses is an error reply over HTTP 200.
    const RawReply noChannel =
        RawExchange(device.Port(), PostText(R"({"method":"configManager.getConfig","params":{"name":"Encode"}})"));
    EXPECT_EQ(noChannel.status, 200);
    EXPECT_EQ(ParseJson(noChannel.body)["error"]["code"], 400);
    const RawReply badChannel = RawExchange(
        device.Port(), PostText(R"({"method":"configManager.getConfig","params":{"channel":9,"name":"Encode"}})"));
    EXPECT_EQ(ParseJson(badChannel.body)["error"]["code"], 405);
}

// --read-timeout, and --read-timeout-ms, its older name.
TEST(Limits, ASlowClientIsCutOffAfterTheReadTimeOut) {
    for (const char* option : {"--read-timeout", "--read-timeout-ms"}) {
        KxdeviceProcess device({"--no-auth", option, "300"}, nullptr);
        ASSERT_TRUE(device.Started()) << option;
        // Half a request line and headers, then nothing.
        const RawReply reply = RawExchange(device.Port(), "POST /jsonrpc HTTP/1.1\r\nHost: x\r\n", 5000);
        EXPECT_TRUE(reply.closed) << option;
        EXPECT_LT(reply.elapsedMs, 4000) << option;
        EXPECT_EQ(RawExchange(device.Port(), PostText(GetConfigRequest())).status, 200) << option;
    }
}

// On IPv6 loopback the URL it prints names the address in brackets, and
// the device answers there.
TEST(StartUp, ServesOnIpv6LoopbackAndPrintsTheUrlInBrackets) {
    const int probe = testsupport::ConnectFrom("", "::1", 9);
    if (probe < 0 && errno == EADDRNOTAVAIL) GTEST_SKIP() << "no IPv6 loopback here";
    if (probe >= 0) close(probe);
    TempDir dir;
    int out = -1;
    const pid_t pid = testsupport::SpawnReadingOutput({KXDEVICE_PATH, "--no-auth", "--bind", "::1", "--port", "0"},
                                                      testsupport::Environment({}), dir.Path("err"), out);
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = testsupport::ReadLines(out, 2, 10000);
    close(out);
    const std::string prefix = "listening on http://[::1]:";
    ASSERT_FALSE(lines.empty()) << testsupport::ReadFile(dir.Path("err"));
    ASSERT_EQ(lines[0].compare(0, prefix.size(), prefix), 0) << lines[0];
    const int fd = testsupport::ConnectFrom("", "::1", std::atoi(lines[0].c_str() + prefix.size()));
    testsupport::PeerReply reply;
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        EXPECT_TRUE(testsupport::Exchange(fd, PostText(GetConfigRequest()), reply));
        close(fd);
    }
    EXPECT_EQ(reply.status, 200) << reply.head;
    EXPECT_EQ(testsupport::SignalAndWait(pid, SIGTERM, 10000), 0);
}

TEST(StateFile, CommittedTablesSurviveARestart) {
    TempDir dir;
    const std::string state = dir.Path("state.json");
    {
        KxdeviceProcess device({"--no-auth", "--no-revisions", "--state", state}, nullptr);
        ASSERT_TRUE(device.Started());
        EXPECT_EQ(Fps(device.Port()), 25);
        EXPECT_EQ(RawExchange(device.Port(), PostText(GetConfigRequest())).status, 200);
        EXPECT_FALSE(std::ifstream(state).good());  // reads write nothing
        ASSERT_TRUE(ParseJson(RawExchange(device.Port(), PostText(SetFpsRequest(12))).body)["result"].asBool());
        EXPECT_EQ(device.Stop(), 0);
    }
    KxdeviceProcess again({"--no-auth", "--no-revisions", "--state", state}, nullptr);
    ASSERT_TRUE(again.Started());
    EXPECT_EQ(Fps(again.Port()), 12);
}

TEST(StateFile, AKillDuringCommitsLeavesACommittedTable) {
    TempDir dir;
    const std::string state = dir.Path("state.json");
    std::set<int> committed{25};
    for (int round = 0; round < 3; ++round) {
        KxdeviceProcess device({"--no-auth", "--no-revisions", "--state", state, "--threads", "4"}, nullptr);
        ASSERT_TRUE(device.Started());
        // Two clients commit as fast as they can; the kill comes mid-stream.
        std::atomic<bool> stop{false};
        std::atomic<int> answered{0};
        std::vector<std::thread> writers;
        for (int w = 0; w < 2; ++w) {
            writers.emplace_back([&, w] {
                for (int i = 0; i < 2000 && !stop; ++i) {
                    const RawReply reply =
                        RawExchange(device.Port(), PostText(SetFpsRequest(1 + (i * 2 + w) % 24)), 2000);
                    if (reply.status == 200) ++answered;
                }
            });
        }
        for (int i = 1; i <= 24; ++i) committed.insert(i);
        // The kill comes after a number of commits that grows each round,
        // so that it lands at different points of the stream.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (answered < 10 + 15 * round && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_GE(answered, 10 + 15 * round) << "the commits did not come through in time";
        device.Kill();
        stop = true;
        for (std::thread& writer : writers) writer.join();

        const Json::Value profile = ParseJson(ReadAll(state));
        ASSERT_TRUE(profile.isObject()) << "round " << round << ": state file does not parse";
        const int fps = profile["channels"][0]["table"]["MainFormat"][0]["Video"]["FPS"].asInt();
        EXPECT_EQ(committed.count(fps), 1u) << fps;
        KxdeviceProcess restarted({"--no-auth", "--no-revisions", "--state", state}, nullptr);
        ASSERT_TRUE(restarted.Started());
        EXPECT_EQ(Fps(restarted.Port()), fps);
    }
}

TEST(StateFile, AnUnusableStateFileIsAUsageError) {
    TempDir dir;
    std::ofstream(dir.Path("state.json")) << "{ not json";
    const Exited exited = RunKxdevice({"--no-auth", "--port", "0", "--state", dir.Path("state.json")}, nullptr);
    EXPECT_EQ(exited.status, 2);
    EXPECT_NE(exited.err.find("state file"), std::string::npos) << exited.err;
}

}  // namespace
