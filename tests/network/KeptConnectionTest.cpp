// A login into kxdevice keeps its digest nonce and its connection: the
// device's request log shows one exchange for each call after the login,
// and the test's own sockets show one connection while the device keeps it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "DeviceNetSdk.h"
#include "NetworkDevice.h"

namespace {

using namespace nettest;

const char* const kGetConfig = R"({"id":7,"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}})";

// Requests the device logged ("POST /jsonrpc ..." lines), challenges
// included.
int LoggedExchanges(const kxtest::KxdeviceProcess& device) {
    const std::string log = device.Err();
    int count = 0;
    for (std::size_t at = log.find("POST /jsonrpc "); at != std::string::npos; at = log.find("POST /jsonrpc ", at + 1))
        ++count;
    return count;
}

int LoggedChallenges(const kxtest::KxdeviceProcess& device) {
    const std::string log = device.Err();
    int count = 0;
    for (std::size_t at = log.find(" http=401 "); at != std::string::npos; at = log.find(" http=401 ", at + 1)) ++count;
    return count;
}

// The local ports of this machine's established TCP connections to
// 127.0.0.1:port (IPv4), from /proc/net/tcp: this process's connections to
// the device, since nothing else connects to it.
std::set<int> ConnectionsTo(int port) {
    std::set<int> ports;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        char local[64] = {0};
        char remote[64] = {0};
        char state[8] = {0};
        if (std::sscanf(line.c_str(), " %*d: %63s %63s %7s", local, remote, state) != 3) continue;
        const std::string localText = local;
        const std::string remoteText = remote;
        const int remotePort =
            static_cast<int>(std::strtol(remoteText.substr(remoteText.find(':') + 1).c_str(), nullptr, 16));
        if (remotePort == port && std::string(state) == "01")
            ports.insert(static_cast<int>(std::strtol(localText.substr(localText.find(':') + 1).c_str(), nullptr, 16)));
    }
    return ports;
}

int Call(long handle) {
    char reply[8192];
    const int ok = SdkTransmitJson(handle, kGetConfig, static_cast<int>(std::string(kGetConfig).size()), reply,
                                   sizeof reply, nullptr, 3000);
    return ok ? SDK_OK : SdkGetLastError();
}

TEST(KeptConnection, CallsAfterTheLoginCostOneExchangeEachOnTheLoginsConnection) {
    kxtest::KxdeviceProcess device({});
    ASSERT_TRUE(device.Started());
    const Login login(SdkLoginNetwork("127.0.0.1", device.Port(), kUser, kxtest::kPassword, 3000));
    ASSERT_NE(login.Handle(), 0) << "error " << SdkGetLastError();
    const int atLogin = LoggedExchanges(device);
    const std::set<int> first = ConnectionsTo(device.Port());
    ASSERT_EQ(first.size(), 1u);
    // Few enough calls that the connection stays open on a server that
    // closes one after its fifth request (the login's challenge and check,
    // then these).
    const int calls = 2;
    for (int i = 0; i < calls; ++i) {
        ASSERT_EQ(Call(login.Handle()), SDK_OK) << "call " << i;
        EXPECT_EQ(ConnectionsTo(device.Port()), first) << "call " << i;
    }
    EXPECT_LE(LoggedExchanges(device) - atLogin, calls + 1);
    EXPECT_GE(LoggedExchanges(device) - atLogin, calls);
}

// Over many calls the device closes connections now and then: the login
// opens a new one without the caller seeing it, and the nonce outlives the
// connection, so there is still no challenge after the login's.
TEST(KeptConnection, NonceOutlivesTheConnectionsTheDeviceCloses) {
    kxtest::KxdeviceProcess device({});
    ASSERT_TRUE(device.Started());
    const Login login(SdkLoginNetwork("127.0.0.1", device.Port(), kUser, kxtest::kPassword, 3000));
    ASSERT_NE(login.Handle(), 0) << "error " << SdkGetLastError();
    const int atLogin = LoggedExchanges(device);
    const int challenges = LoggedChallenges(device);
    EXPECT_EQ(challenges, 1);
    const int calls = 40;
    for (int i = 0; i < calls; ++i) ASSERT_EQ(Call(login.Handle()), SDK_OK) << "call " << i;
    EXPECT_LE(LoggedExchanges(device) - atLogin, calls + 1);
    EXPECT_LE(LoggedChallenges(device) - challenges, 1);
}

}  // namespace
