// Digest authentication of the served device, through the built program.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "KxdeviceProcess.h"
#include "TestFiles.h"

namespace {

using namespace kxtest;

httplib::Result Post(int port, const std::string& body, const char* user, const char* password) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    if (user != nullptr) client.set_digest_auth(user, password);
    return client.Post("/jsonrpc", body, "application/json");
}

// A fresh nonce from a refused request.
std::string FreshNonce(int port) {
    const RawReply refused = RawExchange(port, PostText(GetConfigRequest()));
    const std::size_t at = refused.bytes.find("WWW-Authenticate: ");
    return at == std::string::npos
               ? ""
               : ChallengeField(refused.bytes.substr(at, refused.bytes.find("\r\n", at) - at), "nonce");
}

TEST(DigestAuth, RefusesMissingAndWrongCredentialsAndServesTheRightOnes) {
    KxdeviceProcess device({});
    ASSERT_TRUE(device.Started());
    const RawReply bare = RawExchange(device.Port(), PostText(GetConfigRequest()));
    EXPECT_EQ(bare.status, 401);
    const std::size_t sha =
        bare.bytes.find("WWW-Authenticate: Digest realm=\"kxdevice\", qop=\"auth\", algorithm=SHA-256");
    const std::size_t md5 = bare.bytes.find("WWW-Authenticate: Digest realm=\"kxdevice\", qop=\"auth\", algorithm=MD5");
    EXPECT_NE(sha, std::string::npos) << bare.bytes;
    EXPECT_NE(md5, std::string::npos) << bare.bytes;
    EXPECT_LT(sha, md5);

    // httplib's client tries a wrong password five times over; a right
    // login after each keeps the peer clear of its lock-out.
    for (const char* user : {"admin", "root"}) {
        const auto wrong =
            Post(device.Port(), GetConfigRequest(), user, user[0] == 'a' ? "not-the-password" : kPassword);
        ASSERT_TRUE(wrong);
        EXPECT_EQ(wrong->status, 401) << user;
        const auto right = Post(device.Port(), GetConfigRequest(), "admin", kPassword);
        ASSERT_TRUE(right);
        EXPECT_EQ(right->status, 200);
        EXPECT_TRUE(ParseJson(right->body)["result"].asBool()) << right->body;
    }

    // Nothing of the credentials reaches the log.
    const std::string log = device.Err();
    EXPECT_EQ(log.find(kPassword), std::string::npos) << log;
    EXPECT_EQ(log.find("Digest"), std::string::npos) << log;
    EXPECT_EQ(log.find("response="), std::string::npos) << log;
    EXPECT_NE(log.find("method=configManager.getConfig channel=0 http=200"), std::string::npos) << log;
    // A refused login names its peer.
    EXPECT_NE(log.find("http=401 device=auth-wrong"), std::string::npos) << log;
    EXPECT_NE(log.find("peer=127.0.0.1"), std::string::npos) << log;
}

TEST(DigestAuth, AnAuthorizationSentAgainIsRefusedAndCountsMustGrow) {
    KxdeviceProcess device({});
    ASSERT_TRUE(device.Started());
    for (const char* algorithm : {"SHA-256", "MD5"}) {
        const std::string nonce = FreshNonce(device.Port());
        ASSERT_FALSE(nonce.empty());
        const std::string header =
            "Authorization: " + DigestAuthorization(algorithm, "admin", kPassword, nonce, "00000001", "abc") + "\r\n";
        EXPECT_EQ(RawExchange(device.Port(), PostText(GetConfigRequest(), header)).status, 200) << algorithm;
        const RawReply replayed = RawExchange(device.Port(), PostText(GetConfigRequest(), header));
        EXPECT_EQ(replayed.status, 401) << algorithm;
        EXPECT_EQ(replayed.bytes.find("stale=true"), std::string::npos);
        const std::string next =
            "Authorization: " + DigestAuthorization(algorithm, "admin", kPassword, nonce, "00000002", "abd") + "\r\n";
        EXPECT_EQ(RawExchange(device.Port(), PostText(GetConfigRequest(), next)).status, 200) << algorithm;
    }
}

// A user name holding a quote and a backslash arrives escaped in the
// header's quoted string; an empty user name is refused at the start.
TEST(DigestAuth, AUserNameWithQuotesAndBackslashesLogsIn) {
    const std::string user = "a\"b\\c";
    KxdeviceProcess device({"--user", user});
    ASSERT_TRUE(device.Started());
    const std::string nonce = FreshNonce(device.Port());
    ASSERT_FALSE(nonce.empty());
    std::string header = DigestAuthorization("SHA-256", user, kPassword, nonce, "00000001", "abc");
    const std::string raw = "username=\"" + user + "\"";
    ASSERT_EQ(header.compare(7, raw.size(), raw), 0) << header;
    header.replace(7, raw.size(), "username=\"a\\\"b\\\\c\"");
    EXPECT_EQ(RawExchange(device.Port(), PostText(GetConfigRequest(), "Authorization: " + header + "\r\n")).status, 200)
        << header;

    const Exited empty = RunKxdevice({"--port", "0", "--user", ""}, kPassword);
    EXPECT_EQ(empty.status, 2);
    EXPECT_NE(empty.err.find("--user needs a name"), std::string::npos) << empty.err;
}

// A right answer over a nonce the device no longer knows (expired, which
// the authenticator's own tests show, or never issued) is refused as stale.
TEST(DigestAuth, AnUnknownNonceIsRefusedAsStale) {
    KxdeviceProcess device({});
    ASSERT_TRUE(device.Started());
    ASSERT_FALSE(FreshNonce(device.Port()).empty());
    const std::string nonce = "0123456789abcdef0123456789abcdef";
    const std::string header =
        "Authorization: " + DigestAuthorization("SHA-256", "admin", kPassword, nonce, "00000001", "abc") + "\r\n";
    const RawReply stale = RawExchange(device.Port(), PostText(GetConfigRequest(), header));
    EXPECT_EQ(stale.status, 401);
    EXPECT_NE(stale.bytes.find("stale=true"), std::string::npos) << stale.bytes;
    // A client that follows the new challenge gets in.
    const auto again = Post(device.Port(), GetConfigRequest(), "admin", kPassword);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
}

bool Installed(const std::string& probe) { return std::system((probe + " > /dev/null 2>&1").c_str()) == 0; }

// curl, wget and Python's two clients each log in with the account and
// POST a request, and each is refused with a wrong password. The password
// reaches them in a file or the environment, never on a command line.
TEST(DigestAuth, CommonClientsLogInAndPost) {
    KxdeviceProcess device({});
    ASSERT_TRUE(device.Started());
    TempDir dir;
    testsupport::WriteFile(dir.Path("request.json"), GetConfigRequest());
    const std::string url = "http://127.0.0.1:" + std::to_string(device.Port()) + "/jsonrpc";
    const std::string script = std::string(KXDEVICE_TEST_DIR) + "/digest_client.py";
    struct Client {
        const char* name;
        std::string probe;
        std::string command;  // prints the status; the password is in dir/curl.conf, dir/wgetrc or the environment
    } clients[] = {
        {"curl", "curl --version",
         "curl -s --max-time 10 --digest -K " + dir.Path("curl.conf") + " --data @" + dir.Path("request.json") +
             " -o /dev/null -w '%{http_code}' " + url},
        {"wget", "wget --version",
         "WGETRC=" + dir.Path("wgetrc") + " wget -q -S -O /dev/null --timeout=10 --tries=1 --post-file=" +
             dir.Path("request.json") + " " + url + " 2>&1 | awk '/^  HTTP\\//{code=$2} END{print code}'"},
        {"urllib", "python3 -c 'import urllib.request'",
         "python3 " + script + " urllib " + url + " " + dir.Path("request.json")},
        {"requests", "python3 -c 'import requests'",
         "python3 " + script + " requests " + url + " " + dir.Path("request.json")},
    };
    std::string missing;
    for (const Client& client : clients) {
        if (!Installed(client.probe)) {
            missing += std::string(" ") + client.name;
            continue;
        }
        for (const std::string& password : {std::string(kPassword), std::string("wrong")}) {
            testsupport::WriteFile(dir.Path("curl.conf"), "user = \"admin:" + password + "\"\n");
            testsupport::WriteFile(dir.Path("wgetrc"), "user = admin\npassword = " + password + "\n");
            setenv("KXTEST_PASSWORD", password.c_str(), 1);
            const std::string command = client.command + " > " + dir.Path("code");
            std::system(command.c_str());  // wget ends non-zero on a 401
            const int code = std::atoi(testsupport::ReadFile(dir.Path("code")).c_str());
            EXPECT_EQ(code, password == kPassword ? 200 : 401)
                << client.name << " with the " << (password == kPassword ? "right" : "wrong") << " password";
            // A right login clears the peer's run of wrong ones.
            EXPECT_EQ(Post(device.Port(), GetConfigRequest(), "admin", kPassword)->status, 200);
        }
    }
    unsetenv("KXTEST_PASSWORD");
    const std::string log = device.Err();
    EXPECT_EQ(log.find(kPassword), std::string::npos) << log;
    if (!missing.empty()) GTEST_SKIP() << "not installed:" << missing;
}

}  // namespace
