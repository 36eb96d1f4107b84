// kxconfig.exe and the SDK's TLS login on Windows, against the Linux
// kxdevice: a set committed on one device, a capture, a fleet of twenty
// devices, and a pinned key checked by Schannel.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "DeviceNetSdk.h"
#include "JsonDocument.h"
#include "NetworkDevice.h"
#include "ProcessRun.h"

namespace {

using nettest::ServedDevice;
using testsupport::ReadFile;
using testsupport::TempDir;

const int kRunSeconds = 60;
const int kCallMs = 5000;

// kxconfig reads its password from the environment, never from its command
// line: the variable is set for the programs this test starts.
class PasswordVariable {
public:
    PasswordVariable() { SetEnvironmentVariableA("KXCONFIG_PASSWORD", kxtest::kPassword); }
    ~PasswordVariable() { SetEnvironmentVariableA("KXCONFIG_PASSWORD", nullptr); }
};

struct ProgramRun {
    int status = -1;
    Json::Value out;  // its one JSON document (output that is no terminal)
    std::string err;
};

ProgramRun Kxconfig(const std::vector<std::string>& args) {
    const TempDir dir;
    const PasswordVariable password;
    testsupport::WriteFile(dir.Path("in"), "");
    ProgramRun run;
    run.status =
        testsupport::RunProgram(KXCONFIG_PATH, args, dir.Path("in"), dir.Path("out"), dir.Path("err"), kRunSeconds);
    run.out = testsupport::ParseJsonDocument(testsupport::TextOutput(ReadFile(dir.Path("out"))));
    run.err = ReadFile(dir.Path("err"));
    return run;
}

std::string Url(const ServedDevice& served) { return "http://127.0.0.1:" + std::to_string(served.Port()); }

TEST(KxconfigOnWindows, SetAndCommitAreAppliedAndTheDeviceHoldsThem) {
    ServedDevice served;
    ASSERT_TRUE(served.Started());
    const ProgramRun run =
        Kxconfig({"--device", Url(served), "--user", nettest::kUser, "set", "BitRate", "2345", "commit"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out["results"][1]["channels"][0]["verify"][0]["result"].asString(), "applied")
        << testsupport::Compact(run.out);
    const nettest::Login login(served.Login(kCallMs));
    ASSERT_NE(login.Handle(), 0);
    EXPECT_EQ(nettest::DeviceTable(login.Handle(), 0)["MainFormat"][0]["Video"]["BitRate"].asInt(), 2345);
}

TEST(KxconfigOnWindows, CaptureWritesTheTablesTheDeviceHolds) {
    ServedDevice served;
    ASSERT_TRUE(served.Started());
    const TempDir dir;
    const ProgramRun run =
        Kxconfig({"--device", Url(served), "--user", nettest::kUser, "capture", dir.Path("camera.json")});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json::Value captured = testsupport::ParseJson(ReadFile(dir.Path("camera.json")));
    const nettest::Login login(served.Login(kCallMs));
    ASSERT_NE(login.Handle(), 0);
    EXPECT_EQ(captured["channels"][0]["table"], nettest::DeviceTable(login.Handle(), 0))
        << testsupport::Compact(captured);
}

TEST(KxconfigOnWindows, AFleetOfTwentyDevicesIsAppliedWhole) {
    const TempDir dir;
    ServedDevice served({"--devices", "20", "--inventory-out", dir.Path("fleet.csv")});
    ASSERT_TRUE(served.Started());
    testsupport::WriteFile(dir.Path("change.kx"), "set Frame 20\nset BitRate 2048\ncommit\n");
    const ProgramRun run = Kxconfig({"--inventory", dir.Path("fleet.csv"), "--timeout", "20000", "--report",
                                     dir.Path("report.json"), "run", dir.Path("change.kx")});
    EXPECT_EQ(run.status, 0) << run.err;
    const Json::Value report = testsupport::ParseJson(ReadFile(dir.Path("report.json")));
    EXPECT_EQ(report["summary"]["applied"].asInt(), 20) << testsupport::Compact(report["summary"]);
    ASSERT_EQ(report["devices"].size(), 20u);
    for (const Json::Value& device : report["devices"])
        EXPECT_EQ(device["status"].asString(), "applied") << testsupport::Compact(device);
}

struct TlsCase {
    const char* name;
    const char* pinFile;  // in CERTIFICATES, or null for no pin
    const char* caFile;   // in CERTIFICATES, or null for the system's authorities
    int insecure;
    int code;  // of the login
};

// A login to the device serving self.pem with each case's pin, authorities
// and checks.
void ExpectLogins(const std::vector<TlsCase>& cases) {
    const std::string certificates = CERTIFICATES;
    ServedDevice served({"--tls-cert", certificates + "/self.pem", "--tls-key", certificates + "/self.key"});
    ASSERT_TRUE(served.Started());
    for (const TlsCase& c : cases) {
        std::string pin = c.pinFile != nullptr ? ReadFile(certificates + "/" + c.pinFile) : "";
        while (!pin.empty() && (pin.back() == '\n' || pin.back() == '\r')) pin.pop_back();
        const std::string ca = c.caFile != nullptr ? certificates + "/" + c.caFile : "";
        SdkNetworkOptions options{};
        options.tls = 1;
        options.pinnedKey = pin.empty() ? nullptr : pin.c_str();
        options.caFile = ca.empty() ? nullptr : ca.c_str();
        options.insecure = c.insecure;
        options.capTimeoutMs = kCallMs;
        const nettest::Login login(
            SdkLoginNetworkWith("127.0.0.1", served.Port(), nettest::kUser, kxtest::kPassword, &options));
        EXPECT_EQ(login.Handle() != 0 ? SDK_OK : SdkGetLastError(), c.code) << c.name;
    }
}

// Schannel checks the pin itself (libcurl's CURLOPT_PINNEDPUBLICKEY), and a
// given authority file through libcurl's own chain check: a wrong one is
// refused, not let through unchecked.
TEST(TlsLoginOnWindows, PinsAndAuthorityFilesAreChecked) {
    // clang-format off
    ExpectLogins({
        {"pinned",                   "self.pin",  nullptr,     0, SDK_OK},
        {"another key pinned",       "other.pin", nullptr,     0, SDK_ERR_PIN_MISMATCH},
        {"another authority file",   nullptr,     "other.pem", 0, SDK_ERR_UNTRUSTED_CERTIFICATE},
        {"insecure",                 nullptr,     nullptr,     1, SDK_OK},
    });
    // clang-format on
}

bool UnderWine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

// The checks that Windows makes itself: without a pin or an authority file
// the certificate is checked against the system's authorities, and an
// authority file through the system's chain check with that file's
// certificates as the only roots. Wine makes neither as Windows does: its
// Schannel takes any certificate, and its chain check refuses the right
// authority file as well (never a wrong one: see above).
TEST(TlsLoginOnWindows, TheSystemChecksTheChain) {
    if (UnderWine()) GTEST_SKIP() << "Wine's Schannel and chain check do not check a certificate as Windows does";
    ExpectLogins({{"self-signed, unpinned", nullptr, nullptr, 0, SDK_ERR_UNTRUSTED_CERTIFICATE},
                  {"its own authority file", nullptr, "self.pem", 0, SDK_OK}});
}

}  // namespace
