// The built `kxconfig serve`: its first line, the page over a device on the
// network (a kxdevice program) with no password in anything it serves, its
// stop on SIGTERM and the command lines it refuses.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "settings/DeviceAddress.h"
#include "KxdeviceProcess.h"
#include "device/ConnectionFactory.h"
#include "ServedApi.h"

namespace {

// The device at `url` on the network, its calls capped at 5 s.
std::unique_ptr<kxconfig::DeviceConnection> ConnectionTo(const std::string& url, const std::string& user) {
    kxconfig::NetworkSettings network;
    network.callTimeoutMs = 5000;
    return kxconfig::ConnectTo(kxconfig::ParseDeviceUrl(url), user, kxtest::kPassword, network);
}

using testsupport::ReadFile;

// kxconfig with `args` and KXCONFIG_PASSWORD set, standard output on a pipe
// and standard error in a file; stopped or killed when done.
class Kxconfig {
public:
    explicit Kxconfig(const std::vector<std::string>& args) {
        std::vector<std::string> words{KXCONFIG_PATH};
        words.insert(words.end(), args.begin(), args.end());
        m_pid = testsupport::SpawnReadingOutput(words, {std::string("KXCONFIG_PASSWORD=") + kxtest::kPassword},
                                                m_dir.Path("err"), m_out);
    }
    ~Kxconfig() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            Wait(10000);
        }
        if (m_out >= 0) close(m_out);
    }

    // The first line on standard output, waiting at most `timeoutMs`; ""
    // when no whole line came.
    std::string FirstLine(int timeoutMs = 10000) {
        const std::vector<std::string> lines = testsupport::ReadLines(m_out, 1, timeoutMs);
        return lines.empty() ? "" : lines[0];
    }

    // SIGTERM (when `signal`), then the exit status within `timeoutMs`; -1
    // when it still runs.
    int Stop(bool signal = true, int timeoutMs = 10000) {
        if (m_pid <= 0) return -1;
        if (signal) kill(m_pid, SIGTERM);
        return Wait(timeoutMs);
    }

    std::string Err() const { return ReadFile(m_dir.Path("err")); }

private:
    int Wait(int timeoutMs) {
        const int status = testsupport::WaitFor(m_pid, timeoutMs);
        if (status >= 0) m_pid = -1;
        return status;
    }

    kxtest::TempDir m_dir;
    pid_t m_pid = -1;
    int m_out = -1;
};

// The port and the one-time key of the address serve prints.
struct Printed {
    int port = 0;
    std::string key;
};

Printed PrintedAddress(const std::string& firstLine) {
    std::smatch match;
    const std::regex serving("serving http://127\\.0\\.0\\.1:([0-9]+)/\\?key=([0-9a-f]{32})");
    if (!std::regex_match(firstLine, match, serving)) return Printed();
    return Printed{std::atoi(match[1].str().c_str()), match[2].str()};
}

// Opens the printed address as a browser does; returns the "NAME=VALUE" of
// the cookie it brings, "" when it brings none.
std::string Open(httplib::Client& client, const std::string& key) {
    const httplib::Result opened = client.Get(("/?key=" + key).c_str());
    if (!opened || opened->status != 303 || !opened->has_header("Set-Cookie")) return "";
    const std::string cookie = opened->get_header_value("Set-Cookie");
    return cookie.substr(0, cookie.find(';'));
}

std::string TokenOf(const std::string& page) {
    std::smatch match;
    const std::regex token("name=\"kxconfig-token\" content=\"([0-9a-f]+)\"");
    return std::regex_search(page, match, token) ? match[1].str() : "";
}

TEST(ServeProgram, PrintsItsAddressFirstServesThePageAndStopsOnSigterm) {
    Kxconfig serve({"serve", "--port", "0"});
    const std::string line = serve.FirstLine();
    const Printed printed = PrintedAddress(line);
    ASSERT_GT(printed.port, 0) << "first line: " << line << "\n" << serve.Err();
    httplib::Client client("127.0.0.1", printed.port);
    client.set_read_timeout(10);
    const httplib::Result locked = client.Get("/");
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->status, 401);
    const std::string cookie = Open(client, printed.key);
    ASSERT_FALSE(cookie.empty());
    EXPECT_EQ(Open(client, printed.key), "") << "the key opened the page twice";
    const httplib::Result page = client.Get("/", {{"Cookie", cookie}});
    ASSERT_TRUE(page);
    const std::string token = TokenOf(page->body);
    ASSERT_EQ(token.size(), 32u);
    const httplib::Result set = client.Post("/api/set", {{"X-Session-Token", token}, {"Cookie", cookie}},
                                            R"({"item":"BitRate","value":"2048"})", "application/json");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 200) << set->body;
    EXPECT_EQ(serve.Stop(), 0) << serve.Err();
    EXPECT_NE(serve.Err().find("edits not committed, and dropped: BitRate"), std::string::npos) << serve.Err();
    EXPECT_EQ(serve.Err().find(printed.key), std::string::npos) << serve.Err();
}

// An idle server ends within a tenth of a second of SIGTERM, checked with a
// wide margin.
TEST(ServeProgram, AnIdleServerEndsAtOnceOnSigterm) {
    for (int round = 0; round < 5; ++round) {
        Kxconfig serve({"serve", "--port", "0"});
        ASSERT_GT(PrintedAddress(serve.FirstLine()).port, 0) << serve.Err();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(serve.Stop(), 0) << serve.Err();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

TEST(ServeProgram, RefusesServeWithOtherCommandsAndAnAddressItCannotCheck) {
    // clang-format off
    const std::vector<std::string> lines[] = {
        {"serve", "get", "BitRate"},
        {"--port", "0", "get", "BitRate"},
        {"--bind", "0.0.0.0", "serve"},
        {"--port", "70000", "serve"},
    };
    // clang-format on
    for (const std::vector<std::string>& args : lines) {
        Kxconfig run(args);
        EXPECT_EQ(run.Stop(false), 2) << args[0] << " " << args[1] << ": " << run.Err();
        EXPECT_NE(run.Err().find("kxconfig: "), std::string::npos) << run.Err();
    }
}

TEST(ServeProgram, RefusesAPortThatIsInUse) {
    kxtest::KxdeviceProcess holder({});
    ASSERT_TRUE(holder.Started());
    const std::string taken = std::to_string(holder.Port());
    Kxconfig serve({"--table", "serve", "--port", taken});
    EXPECT_EQ(serve.FirstLine(), "");
    EXPECT_EQ(serve.Stop(false), 2);
    EXPECT_EQ(serve.Err(), "kxconfig: port " + taken + " is in use (--port 0 picks a free one)\n");
}

// A user name with a quote and a backslash logs in: the client escapes
// them in the digest header, and kxdevice reads them back.
TEST(ServeNetwork, AUserNameWithQuotesAndBackslashesLogsIn) {
    const std::string user = "a\"b\\c";
    kxtest::KxdeviceProcess device({"--user", user});
    ASSERT_TRUE(device.Started());
    const std::string url = "http://127.0.0.1:" + std::to_string(device.Port());
    kxtest::ServedApi served(ConnectionTo(url, user));
    const kxtest::Answer session = served.Get("/api/session");
    EXPECT_EQ(session.status, 200) << session.text;
    EXPECT_EQ(session.body["channels"].size(), 2u);
}

// Every item of a channel of a device on the network, read, set and
// committed through the page's API, on its own JSON face and on its ONVIF
// face; the password reaches none of it.
class ServeFaces : public ::testing::TestWithParam<const char*> {};  // the --protocol of kxdevice

TEST_P(ServeFaces, ConfiguresAKxdeviceDeviceWithoutShowingItsPassword) {
    const std::string protocol = GetParam();
    kxtest::KxdeviceProcess device({"--user", "admin", "--protocol", protocol});
    ASSERT_TRUE(device.Started());
    const std::string url =
        (protocol == "onvif" ? "onvif://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(device.Port());
    kxtest::ServedApi served(ConnectionTo(url, "admin"));
    std::string everything = served.Get("/").text + served.Get("/page.js").text;
    const kxtest::Answer session = served.Get("/api/session");
    ASSERT_EQ(session.status, 200) << session.text;
    EXPECT_EQ(session.body["device"], "device at " + url);
    EXPECT_EQ(session.body["channels"].size(), 2u);
    const kxtest::Answer items = served.Get("/api/items");
    ASSERT_EQ(items.status, 200) << items.text;
    EXPECT_EQ(items.body["items"].size(), 23u);
    for (const char* body : {R"({"item":"BitRate","value":"2048"})", R"({"item":"Resolution","value":"720P"})",
                             R"({"item":"Sub1AudioEnable","value":"true"})"}) {
        const kxtest::Answer set = served.Post("/api/set", body);
        EXPECT_EQ(set.status, 200) << set.text;
        everything += set.text;
    }
    const kxtest::Answer commit = served.Post("/api/commit");
    ASSERT_EQ(commit.status, 200) << commit.text;
    ASSERT_EQ(commit.body["verify"].size(), 3u);
    for (const Json::Value& check : commit.body["verify"]) EXPECT_EQ(check["result"], "applied") << commit.text;
    const kxtest::Answer after = served.Get("/api/items");
    everything += session.text + items.text + commit.text + after.text + served.Get("/api/diff").text;
    everything += served.Post("/api/set", R"({"item":"BitRate","value":"1"})").text;
    EXPECT_EQ(everything.find(kxtest::kPassword), std::string::npos);
    EXPECT_NE(after.text.find("\"value\":2048"), std::string::npos);

    // The same through the program, password from the environment.
    Kxconfig serve({"--device", url, "--user", "admin", "serve", "--port", "0"});
    const Printed printed = PrintedAddress(serve.FirstLine());
    ASSERT_GT(printed.port, 0) << serve.Err();
    httplib::Client client("127.0.0.1", printed.port);
    client.set_read_timeout(10);
    const httplib::Result values = client.Get("/api/items", {{"Cookie", Open(client, printed.key)}});
    ASSERT_TRUE(values);
    EXPECT_NE(values->body.find("\"value\":2048"), std::string::npos) << values->body;
    EXPECT_EQ(values->body.find(kxtest::kPassword), std::string::npos);
    EXPECT_EQ(serve.Stop(), 0);
    EXPECT_EQ(serve.Err().find(kxtest::kPassword), std::string::npos);
    device.Stop();
}

INSTANTIATE_TEST_SUITE_P(ServeNetwork, ServeFaces, ::testing::Values("json", "onvif"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A device that stops answering: Reload is refused and keeps the session's
// edits, so that the page still shows what the server holds.
TEST(ServeNetwork, AReloadFromADeviceThatIsGoneKeepsTheEdits) {
    kxtest::KxdeviceProcess device({"--user", "admin"});
    ASSERT_TRUE(device.Started());
    const std::string url = "http://127.0.0.1:" + std::to_string(device.Port());
    kxtest::ServedApi served(ConnectionTo(url, "admin"));
    ASSERT_EQ(served.Get("/api/session").status, 200);
    const kxtest::Answer set = served.Post("/api/set", R"({"item":"BitRate","value":"2048"})");
    ASSERT_EQ(set.status, 200) << set.text;
    device.Kill();

    const kxtest::Answer reload = served.Post("/api/reload");
    EXPECT_EQ(reload.status, 502) << reload.text;
    EXPECT_FALSE(reload.body["error"].asString().empty());
    const kxtest::Answer session = served.Get("/api/session");
    ASSERT_EQ(session.status, 200) << session.text;
    ASSERT_EQ(session.body["edits"].size(), 1u);
    EXPECT_EQ(session.body["edits"][0], "BitRate");
    EXPECT_EQ(session.body["revision"], set.body["revision"]);
}

}  // namespace
