// What a network login refuses before it sends anything, and what it does
// with a device that floods it: endless headers or an endless body end the
// call with their code as soon as the cap is passed, long before the flood
// would end, so that the memory a call holds stays within its caps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DeviceNetSdk.h"
#include "HostileHttpServer.h"
#include "ScriptedHttpServer.h"

namespace {

using testsupport::HostileHttpServer;
using Flood = testsupport::HostileHttpServer::Flood;

const char* const kGetConfig = R"({"id":7,"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}})";
// A pin of the right form (the hash of no key here).
const char* const kPin = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
// The flood a client that stops at its caps lets through: the caps and what
// the sockets' buffers took, far below the flood's end.
const std::size_t kMostFlood = HostileHttpServer::kMaxBytes / 8;

TEST(NetworkFlood, FloodedAnswerEndsTheCallWithItsCodeLongBeforeTheFloodEnds) {
    const struct {
        const char* name;
        Flood flood;
        int error;
    } cases[] = {
        {"header lines without end", Flood::HeaderLines, SDK_ERR_BAD_REPLY},
        {"a header line without end", Flood::HeaderLine, SDK_ERR_BAD_REPLY},
        {"a chunked body without end", Flood::Body, SDK_ERR_REPLY_TOO_LARGE},
        {"a body of 256 MiB", Flood::LongBody, SDK_ERR_REPLY_TOO_LARGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostileHttpServer server(c.flood);
        ASSERT_TRUE(server.Start());
        const long handle = SdkLoginNetwork("127.0.0.1", server.Port(), "admin", "pass", 0);
        ASSERT_NE(handle, 0) << "error " << SdkGetLastError();
        char reply[4096];
        const int ok = SdkTransmitJson(handle, kGetConfig, static_cast<int>(std::strlen(kGetConfig)), reply,
                                       sizeof reply, nullptr, 20000);
        EXPECT_EQ(ok ? SDK_OK : SdkGetLastError(), c.error);
        EXPECT_EQ(server.Floods(), 1);
        EXPECT_LT(server.FloodBytes(), kMostFlood);
        SdkLogout(handle);
        server.Stop();
    }
}

// A support query names no buffer: its reply is capped all the same.
TEST(NetworkFlood, FloodedLoginCheckFailsTheLogin) {
    const struct {
        Flood flood;
        int error;
    } cases[] = {{Flood::HeaderLines, SDK_ERR_BAD_REPLY}, {Flood::Body, SDK_ERR_REPLY_TOO_LARGE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flood));
        HostileHttpServer server(c.flood, true);
        ASSERT_TRUE(server.Start());
        SdkNetworkOptions options{};
        options.capTimeoutMs = 20000;
        EXPECT_EQ(SdkLoginNetworkWith("127.0.0.1", server.Port(), "admin", "pass", &options), 0);
        EXPECT_EQ(SdkGetLastError(), c.error);
        EXPECT_LT(server.FloodBytes(), kMostFlood);
        server.Stop();
    }
}

TEST(NetworkLoginOptions, RefusesOptionsThatMakeNoWayToTheDevice) {
    testsupport::ScriptedHttpServer server;
    ASSERT_TRUE(server.Start());
    const struct {
        const char* name;
        int tls;
        const char* pin;
        const char* caFile;
        const char* host;
    } cases[] = {
        {"a pin without its hash's name", 1, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", nullptr, "127.0.0.1"},
        {"a pin of another hash", 1, "sha1//AAAAAAAAAAAAAAAAAAAAAAAAAAA=", nullptr, "127.0.0.1"},
        {"a pin too short", 1, "sha256//AAAA", nullptr, "127.0.0.1"},
        {"a pin that is no Base64", 1, "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA*A=", nullptr, "127.0.0.1"},
        {"a key file in place of a pin", 1, "/etc/ssl/certs/key.pem", nullptr, "127.0.0.1"},
        {"an empty pin in a list", 1, "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=;", nullptr, "127.0.0.1"},
        {"a pin without TLS", 0, kPin, nullptr, "127.0.0.1"},
        {"authorities without TLS", 0, nullptr, "/etc/ssl/certs/ca-certificates.crt", "127.0.0.1"},
        {"a host with a path", 0, nullptr, nullptr, "127.0.0.1/x?"},
        {"a host with a user", 0, nullptr, nullptr, "user@127.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SdkNetworkOptions options{};
        options.tls = c.tls;
        options.pinnedKey = c.pin;
        options.caFile = c.caFile;
        EXPECT_EQ(SdkLoginNetworkWith(c.host, server.Port(), "admin", "pass", &options), 0);
        EXPECT_EQ(SdkGetLastError(), SDK_ERR_INVALID_ARGUMENT);
    }
    // Nothing was sent for any of them.
    EXPECT_TRUE(server.Requests().empty());
    server.Stop();
}

}  // namespace
