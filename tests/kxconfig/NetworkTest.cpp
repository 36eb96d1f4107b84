// kxconfig on a device on the network, through the built program: its
// options, and each way the login or a command fails, against a scripted
// HTTP device on 127.0.0.1. No password may appear in anything it prints.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "KxconfigRun.h"
#include "ScriptedHttpServer.h"

namespace {

using kxtest::Kxconfig;
using kxtest::Outcome;
using Args = std::vector<std::string>;

const char* const kSecret = "s3cret-pass";

// Sets KXCONFIG_PASSWORD for the runs in its scope (unset for nullptr).
class PasswordVariable {
public:
    explicit PasswordVariable(const char* value) {
        if (value != nullptr) setenv("KXCONFIG_PASSWORD", value, 1);
        if (value == nullptr) unsetenv("KXCONFIG_PASSWORD");
    }
    ~PasswordVariable() { unsetenv("KXCONFIG_PASSWORD"); }
};

// A port on 127.0.0.1 that nothing listens on: bound, then closed.
int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    close(fd);
    return bound ? ntohs(address.sin_port) : 0;
}

std::string Url(int port) { return "http://127.0.0.1:" + std::to_string(port); }

// The run ended with `status` and one line on standard error that holds
// `message`, and printed no password.
void ExpectOneLine(const Outcome& outcome, int status, const std::string& message, const std::string& password) {
    EXPECT_EQ(status, outcome.status) << outcome.err;
    EXPECT_EQ(0u, outcome.err.find("kxconfig: ")) << outcome.err;
    EXPECT_NE(std::string::npos, outcome.err.find(message)) << outcome.err;
    EXPECT_EQ(1, std::count(outcome.err.begin(), outcome.err.end(), '\n')) << outcome.err;
    EXPECT_EQ(std::string::npos, (outcome.out + outcome.err).find(password)) << outcome.out << outcome.err;
}

TEST(KxconfigNetworkOptions, UsageErrorsAreOneLineAndStatus2) {
    kxtest::TempDir dir;
    const std::string openFile = dir.Path("open-password");
    kxtest::WriteFile(openFile, std::string(kSecret) + "\n");
    chmod(openFile.c_str(), 0644);
    const std::string device = "http://127.0.0.1:8080";
    const std::string inventory = dir.Path("fleet.csv");
    kxtest::WriteFile(inventory, "name,url,user,password_file\ncam1,http://127.0.0.1:8080,admin,\n");
    const std::string kPin = "sha256//" + std::string(43, 'A') + "=";
    struct Row {
        Args args;
        const char* password;  // KXCONFIG_PASSWORD, or nullptr for none
        std::string message;
    };
    // clang-format off
    const Row rows[] = {
        {{"--device", device, "--user", "admin", "--profile", kxtest::CameraProfilePath(), "dump"}, kSecret,
         "--device names a device on the network; --profile"},
        {{"--device", device, "--user", "admin", "--state", dir.Path("s.json"), "dump"}, kSecret, "--device names"},
        {{"--device", device, "--user", "admin", "--adapt", "dump"}, kSecret, "--device names"},
        {{"--device", device, "--user", "admin", "--ignore", "Profile", "dump"}, kSecret, "--device names"},
        {{"--device", device, "--user", "admin", "dump"}, nullptr, "--device needs a password: set KXCONFIG_PASSWORD"},
        {{"--device", device, "--user", "admin", "dump"}, "", "--device needs a password"},
        // An inventory's device has no --device to name.
        {{"--inventory", inventory, "get", "Frame"}, nullptr,
         "line 2 (cam1): no password: set KXCONFIG_PASSWORD or name a file in the inventory's password_file column"},
        {{"--device", device, "--user", "admin", "--password-file", openFile, "dump"}, nullptr,
         "password file " + openFile + " is open to other users"},
        {{"--device", device, "--user", "admin", "--password-file", dir.Path("none"), "dump"}, nullptr,
         "password file " + dir.Path("none") + " unreadable"},
        {{"--device", device, "dump"}, kSecret, "--device needs --user NAME"},
        {{"--device", device, "--user", "", "dump"}, kSecret, "--device needs --user NAME"},
        {{"--user", "admin", "dump"}, kSecret, "--user, --password-file, --timeout, --call-timeout, --cacert, --pin and --insecure go with --device URL"},
        {{"--call-timeout", "500", "dump"}, kSecret, "go with --device URL"},
        {{"--device", device, "--user", "admin", "--insecure", "dump"}, kSecret, "go with an https:// or onvifs:// device"},
        {{"--device", "https://127.0.0.1:8443", "--user", "admin", "--cacert", dir.Path("none"), "dump"}, kSecret,
         "--cacert file " + dir.Path("none") + " unreadable"},
        {{"--device", "https://127.0.0.1:8443", "--user", "admin", "--pin", "sha256//abc", "dump"}, kSecret,
         "--pin sha256//abc: not sha256//BASE64"},
        {{"--device", "https://127.0.0.1:8443", "--user", "admin", "--pin", kPin + ";md5//x", "dump"}, kSecret,
         "not sha256//BASE64"},
        {{"--device", "https://127.0.0.1:8443", "--user", "admin", "--pin", kPin, "--insecure", "dump"}, kSecret,
         "give one of them"},
        {{"--device", device, "--user", "admin", "--timeout", "0", "dump"}, kSecret, "--timeout"},
        {{"--device", "ftp://127.0.0.1:8443", "--user", "admin", "dump"}, kSecret, "not an http, https, onvif or onvifs URL"},
        {{"--device", "HTTP2://127.0.0.1:8080", "--user", "admin", "dump"}, kSecret, "not an http, https, onvif or onvifs URL"},
        {{"--device", "http://127.0.0.1", "--user", "admin", "dump"}, kSecret, "no port"},
        {{"--device", "http://127.0.0.1:0", "--user", "admin", "dump"}, kSecret, "port must be a number from 1 to 65535"},
        {{"--device", "http://127.0.0.1:65536", "--user", "admin", "dump"}, kSecret, "from 1 to 65535"},
        {{"--device", "http://127.0.0.1:80x", "--user", "admin", "dump"}, kSecret, "from 1 to 65535"},
        {{"--device", "http://127.0.0.1:80/jsonrpc", "--user", "admin", "dump"}, kSecret, "nothing may follow the port"},
        {{"--device", "http://127.0.0.1:80?user=x", "--user", "admin", "dump"}, kSecret, "nothing may follow the port"},
        {{"--device", "http://bad_host:80", "--user", "admin", "dump"}, kSecret, "not a host name or address"},
        {{"--device", "http://[::1:80", "--user", "admin", "dump"}, kSecret, "no closing ]"},
        // A password put in the URL is refused without being repeated.
        {{"--device", std::string("http://admin:") + kSecret + "@127.0.0.1:80", "--user", "admin", "dump"}, nullptr,
         "--device: the URL may not hold a user or password"},
    };
    // clang-format on
    for (const Row& row : rows) {
        const PasswordVariable password(row.password);
        ExpectOneLine(Kxconfig(row.args), 2, row.message, kSecret);
    }
}

TEST(KxconfigNetworkFailures, HostThatDoesNotResolveIsNamed) {
    const PasswordVariable password(kSecret);
    ExpectOneLine(Kxconfig({"--device", "https://no-such-camera.invalid:443", "--user", "admin", "--call-timeout",
                            "3000", "dump"}),
                  1, "cannot resolve no-such-camera.invalid (of https://no-such-camera.invalid:443)", kSecret);
}

TEST(KxconfigNetworkFailures, UnreachableDeviceIsOneLine) {
    const PasswordVariable password(kSecret);
    const int port = ClosedPort();
    ASSERT_NE(0, port);
    for (const Args& command : {Args{"dump"}, Args{"capture", "/nonexistent/profile.json"}}) {
        Args args = {"--device", Url(port), "--user", "admin"};
        args.insert(args.end(), command.begin(), command.end());
        ExpectOneLine(Kxconfig(args), 1, "cannot reach " + Url(port) + ": connection refused", kSecret);
    }
}

// Against a device that checks digest credentials: a wrong password is
// refused at the login; a stalled device ends the run at --timeout, at the
// login or in a command; an error reply during a command names the device.
TEST(KxconfigNetworkFailures, LoginRefusedTimeoutsAndErrorReplies) {
    testsupport::ScriptedHttpServer server;
    ASSERT_TRUE(server.Start());
    server.RequireDigest("admin", kSecret);
    const std::string url = Url(server.Port());
    auto run = [&](const char* password, const Args& command, const char* user = "admin",
                   const char* limit = "--timeout") {
        const PasswordVariable variable(password);
        Args args = {"--device", url, "--user", user, limit, "300"};
        args.insert(args.end(), command.begin(), command.end());
        return Kxconfig(args);
    };

    ExpectOneLine(run("wrong-password", {"dump"}), 1, "login refused by " + url + " (wrong user name or password)",
                  "wrong-password");
    ExpectOneLine(run(kSecret, {"dump"}, "guest"), 1, "login refused by " + url, kSecret);

    testsupport::ScriptedReply error;
    error.body = R"({"id":1,"result":false,"error":{"code":405,"message":"no such channel"}})";
    server.Script("configManager.getConfig", error, -1);
    ExpectOneLine(run(kSecret, {"--channel", "7", "get", "BitRate"}), 1,
                  "reading BitRate on channel 7: " + url + " answered with an error reply", kSecret);

    // Another program on the device's port: its status says what it is.
    testsupport::ScriptedReply moved;
    moved.status = 302;
    moved.body = "<html>moved</html>";
    server.Script("configManager.getConfig", moved, -1);
    ExpectOneLine(run(kSecret, {"get", "BitRate"}), 1, url + " answered HTTP/1.1 302 Found, not with a reply", kSecret);

    testsupport::ScriptedReply stall;
    stall.delayMs = 3000;
    server.Script("configManager.getConfig", stall, -1);
    // The run's limit, and the one on each call, are named as what ended it.
    ExpectOneLine(run(kSecret, {"dump"}), 1,
                  "on channel 0: " + url + " did not answer within 300 ms, the run's --timeout (the run had taken ",
                  kSecret);
    ExpectOneLine(run(kSecret, {"get", "BitRate"}, "admin", "--call-timeout"), 1,
                  "on channel 0: " + url + " did not answer within 300 ms, the --call-timeout", kSecret);
    server.Script("system.listMethod", stall, -1);
    ExpectOneLine(run(kSecret, {"dump"}), 1, url + " did not answer within 300 ms", kSecret);
    server.Stop();
}

// The first line of the file, without its line end, is the password, and
// it takes the place of the environment's.
TEST(KxconfigNetworkOptions, PasswordFromFile) {
    testsupport::ScriptedHttpServer server;
    ASSERT_TRUE(server.Start());
    server.RequireDigest("admin", kSecret);
    testsupport::ScriptedReply error;
    error.body = R"({"id":1,"result":false,"error":{"code":403,"message":"refused"}})";
    server.Script("configManager.getConfig", error, -1);
    kxtest::TempDir dir;
    const std::string file = dir.Path("password");
    kxtest::WriteFile(file, std::string(kSecret) + "\nsecond line\n");
    chmod(file.c_str(), 0600);
    const PasswordVariable variable("wrong-password");
    const Outcome outcome =
        Kxconfig({"--device", Url(server.Port()), "--user", "admin", "--password-file", file, "get", "BitRate"});
    // Past the login: the command meets the scripted error reply.
    ExpectOneLine(outcome, 1, "answered with an error reply", kSecret);
    server.Stop();
}

}  // namespace
